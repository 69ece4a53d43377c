#include "Barrier.h"
#include "Load.h"

#include "support/ModulePath.h"

using namespace talvix::plugin;

namespace {

__attribute__((constructor)) void loaded() {
    barrier([] { onLoad(talvix::support::ownModuleDirectory()); });
}

__attribute__((destructor)) void unloaded() {
    barrier([] { onUnload(); });
}

} // namespace
