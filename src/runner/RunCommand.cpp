/*
 * Forwards a run unchanged to RunWithNamedPipe; how it ended is read through lastRunOutcome.
 */
#include "PipeRunner.h"

namespace talvix::runner {

void RunCommand(const std::string& exename, std::string& output, int32_t timelimit,
                int32_t waittimer) {
    RunWithNamedPipe(exename, output, timelimit, waittimer);
}

} // namespace talvix::runner
