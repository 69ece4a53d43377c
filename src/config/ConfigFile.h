// Where the configuration lies. A package ships only the sample, so that unpacking a new version
// over an old one never replaces the file a user has edited; the first use makes that file.
#pragma once

#include <string>

namespace talvix::config {

inline constexpr char CONFIG_FILE[] = "talvix.json";
inline constexpr char SAMPLE_FILE[] = "talvix.sample.json";
// The core program beside them, as the module runs it and the doctor looks for it.
#ifdef _WIN32
inline constexpr char CORE_PROGRAM[] = "core\\kyr.exe";
#else
inline constexpr char CORE_PROGRAM[] = "core/kyr";
#endif

// The configuration file in `dir` (ending in a path separator). When there is none and the
// sample lies beside it, the sample is copied to it first, once; the copy never replaces a
// file, and when it fails the configuration is simply missing.
std::string prepareConfiguration(const std::string& dir);

// Why the configuration file at `config` gives no configuration, in words for the user who
// sees an empty drive: what is missing, in which folder, and what to do. Empty when it gives
// one. Made after prepareConfiguration, so that a sample beside a missing file means the copy
// was refused.
std::string whyNoConfiguration(const std::string& config);

} // namespace talvix::config
