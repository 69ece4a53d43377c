// What the Linux core reads from the system. Each reader takes the root under which it finds
// /proc, /sys, /dev and /etc ("" on a real run, a fixture tree in the tests). Each value is
// present only when the system showed it.
#pragma once

#include "Deadline.h"

#include <string>

namespace kyr {

// What uname() tells; passed in so that the tests choose it.
struct SystemName {
    std::string hostName;
    std::string kernel;
    std::string machine;
};

SystemName systemName();
Json computerInfo(const std::string& root, const SystemName& system);

} // namespace kyr
