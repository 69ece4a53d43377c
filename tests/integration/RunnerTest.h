// What the runner's tests share.
#pragma once

#include "CoreFolder.h"

#include "runner/PipeRunner.h"

#include <chrono>
#include <string>

namespace talvix::test {

struct RunResult {
    std::string output;
    unsigned ms;
};

RunResult run(const CoreFolder& folder, int32_t timelimit, int32_t waittimer);

} // namespace talvix::test
