// Natively, the runner is this double: it records each run and answers with what the test
// set. Linked in place of the real runner.
#pragma once

#include "runner/RunOutcome.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace talvix::test {

struct RunnerCall {
    std::string exename;
    int32_t timelimit;
    int32_t waittimer;
};

struct RunnerDouble {
    // The output of a run; none set: the empty text.
    std::function<std::string(const RunnerCall&)> respond;
    // How each run ended; none set: a clean end where it wrote, no answer in time where not.
    std::optional<runner::RunOutcome> outcome;
    std::vector<RunnerCall> calls;

    void reset() { *this = RunnerDouble{}; }
    // Every run answers with this text.
    void always(std::string output) {
        respond = [output = std::move(output)](const RunnerCall&) { return output; };
    }
};

RunnerDouble& runnerDouble();

} // namespace talvix::test
