#include "CheckRunner.h"

#include "runner/PipeRunner.h"

namespace talvix::check {

namespace {
// A cancelled run ends within milliseconds; only a shell start that hangs takes longer.
constexpr uint32_t ABANDONED_RUN_GRACE_MS = 5000;
} // namespace

std::optional<std::string>& savedDocument() {
    static std::optional<std::string> document;
    return document;
}

void awaitAbandonedRuns() {
#ifdef _WIN32
    runner::awaitWorkers(ABANDONED_RUN_GRACE_MS);
#endif
}

} // namespace talvix::check

void talvix::runner::RunCommand(const std::string& exename, std::string& output, int32_t timelimit,
                                int32_t waittimer) {
    output.clear();
    if (const auto& doc = check::savedDocument()) {
        // As the plugin's run: a limit of 0 is past before the core could answer, a negative
        // one before it starts.
        RunOutcome outcome;
        if (timelimit > 0 && doc->size() > MAX_OUTPUT_BYTES) {
            // What the plugin's runner would refuse, it is refused here.
            outcome.kind = RunOutcome::flooded;
            outcome.connected = true;
        } else if (timelimit > 0) {
            output = *doc;
            outcome.kind = RunOutcome::finished;
            outcome.end = {ProgramEnd::exited, 0, {}};
            outcome.connected = true;
        }
        setLastRunOutcome(outcome);
        return;
    }
    RunWithNamedPipe(exename, output, timelimit, waittimer);
}
