#include "Barrier.h"
#include "Load.h"

#include "support/ModulePath.h"

using namespace talvix::plugin;

namespace {

// No unload hook: the module is linked to stay loaded until the process ends, when the static
// objects that hold its state are destroyed in their own order.
__attribute__((constructor)) void loaded() {
    barrier([] { onLoad(talvix::support::ownModuleDirectory()); });
}

} // namespace
