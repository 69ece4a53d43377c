#include "CheckRunner.h"

#include "runner/PipeRunner.h"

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
    RunWithNamedPipe(exename, output, timelimit, waittimer);
}
