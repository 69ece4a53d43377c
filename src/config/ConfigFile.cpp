/*
 * Makes the configuration file from the sample on first use and, when there is still no usable
 * configuration, puts the reason into words. prepareConfiguration returns the path whether or not
 * the copy worked; the caller learns of a failure by reading the file or from whyNoConfiguration.
 */
#include "ConfigFile.h"
#include "ConfigTypes.h"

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

std::string whyNoConfiguration(const std::string& config) {
    // Takes the last separator of either kind and keeps it in `dir`: "/opt/t/talvix.json" gives
    // "/opt/t/" and "talvix.json". Without a separator `dir` is empty and the name is the whole
    // text.
    const size_t slash = config.find_last_of("\\/");
    const std::string dir =
        slash == std::string::npos ? std::string() : config.substr(0, slash + 1);
    const std::string name = config.substr(dir.size());
    // Existence is asked before reading, so that a file that is there but locked or forbidden is
    // not reported as missing.
    if (support::fileExists(config)) {
        if (!support::readFileShared(config)) return name + " in " + dir + " cannot be read.";
        if (TcfDataList::cfReadDataLists(config)) return {};
        return name + " in " + dir + " holds no data lists the plugin can read; talvix-check " +
               "tells why.";
    }
    if (support::readFileShared(dir + SAMPLE_FILE))
        return name + " is missing in " + dir + " and cannot be made there from " + SAMPLE_FILE +
               ": the folder may not be written to. Copy " + SAMPLE_FILE + " to " + name +
               " there, or install the plugin in a folder you may write to.";
    return name + " is missing in " + dir + ", and no " + SAMPLE_FILE +
           " lies there to make it from. Put a configuration there.";
}

} // namespace talvix::config
