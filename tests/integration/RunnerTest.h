// What the runner's tests share.
#pragma once

#include "CoreFolder.h"

#include "runner/PipeRunner.h"

#include <chrono>
#include <string>
#include <vector>

namespace talvix::test {

struct RunResult {
    std::string output;
    unsigned ms;
};

RunResult run(const CoreFolder& folder, int32_t timelimit, int32_t waittimer);

// The process ids the fake core logged, in order of its starts.
std::vector<unsigned long> corePids(const CoreFolder& folder);

// The platform's part: whether a process of this id is still there (on Linux: also as a
// zombie, so that an unreaped child counts), and the CPU time this process has used.
bool processExists(unsigned long pid);
double cpuMs();

} // namespace talvix::test
