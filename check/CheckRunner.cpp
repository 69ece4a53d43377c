#include "CheckRunner.h"

#include "runner/PipeRunner.h"
#ifdef _WIN32
#include "runner/PipeRunner_win.h"
#endif

namespace talvix::check {

std::optional<std::string>& savedDocument() {
    static std::optional<std::string> document;
    return document;
}

} // namespace talvix::check

void talvix::runner::RunCommand(const std::string& exename, std::string& output, int32_t timelimit,
                                int32_t waittimer) {
    output.clear();
    if (const auto& doc = check::savedDocument()) {
        output = *doc;
        return;
    }
#ifdef _WIN32
    RunWithNamedPipe(exename, output, timelimit, waittimer);
#else
    (void)exename, (void)timelimit, (void)waittimer;
#endif
}
