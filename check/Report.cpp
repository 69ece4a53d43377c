#include "Report.h"

#include <cstdio>

namespace talvix::check {

void Report::line(const std::string& text, int indent) {
    lines_.push_back(std::string(static_cast<size_t>(indent) * 2, ' ') + text);
}

void Report::problem(const std::string& text) {
    ++problems_;
    line("- " + text, 1);
}

void Report::print() const {
    for (const auto& l : lines_) {
        std::fwrite(l.data(), 1, l.size(), stdout);
        std::fputc('\n', stdout);
    }
    std::fflush(stdout);
}

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

} // namespace talvix::check
