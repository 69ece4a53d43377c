#include "ConfigFile.h"

#include "support/FileCreate.h"
#include "support/FileRead.h"

namespace talvix::config {

std::string prepareConfiguration(const std::string& dir) {
    std::string config = dir + CONFIG_FILE;
    // The create itself refuses an existing file; the sample is read first so that a missing
    // sample leaves nothing behind.
    if (const auto sample = support::readFileShared(dir + SAMPLE_FILE))
        support::createNewFile(config, *sample);
    return config;
}

} // namespace talvix::config
