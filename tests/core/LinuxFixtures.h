// What the tests of the Linux core's readers share: the recorded trees of /proc and /sys, the
// documents compared without regard to member order, and a folder whose space is known.
#pragma once

#include "linux/Readers.h"

#include <nlohmann/json.hpp>

#include <string>

namespace kyr::test {

inline std::string fixture(const std::string& name) {
    return std::string(TALVIX_SOURCE_DIR) + "/tests/fixtures/linux/" + name;
}

inline nlohmann::json plain(const Json& j) {
    return nlohmann::json::parse(j.dump());
}

inline Probe folderWithSpace(const std::string&) {
    return {true, Space{1000, 250, 200}};
}

} // namespace kyr::test
