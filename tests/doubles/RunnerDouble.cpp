/*
 * Answers RunCommand from one process-wide object: the call is logged first, respond then supplies
 * the output, and the outcome is published last.
 */
#include "RunnerDouble.h"

#include "runner/PipeRunner.h"

namespace talvix::test {

RunnerDouble& runnerDouble() {
    static RunnerDouble d;
    return d;
}

} // namespace talvix::test

void talvix::runner::RunCommand(const std::string& exename, std::string& output, int32_t timelimit,
                                int32_t waittimer) {
    auto& d = test::runnerDouble();
    d.calls.push_back({exename, timelimit, waittimer});
    output = d.respond ? d.respond(d.calls.back()) : std::string();
    runner::RunOutcome outcome;
    if (d.outcome) {
        outcome = *d.outcome;
    } else if (!output.empty()) {
        // With no outcome set, "{}" counts as finished, while an empty output keeps RunOutcome's
        // defaults.
        outcome.kind = runner::RunOutcome::finished;
        outcome.end = {runner::ProgramEnd::exited, 0, {}};
        outcome.connected = true;
    }
    runner::setLastRunOutcome(outcome);
}
