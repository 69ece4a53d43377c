/*
 * Gathers report lines in memory and writes them to standard output only when print is called, so
 * a run that ends before that call shows none of them.
 */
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
    // Control characters written as JSON writes them, so that the report shows what they are.
    std::string out = "\"";
    for (char c : text) {
        // Unsigned, because a plain char may be negative: bytes from 0x80 up, as in UTF-8 text,
        // would otherwise pass for control characters.
        const auto u = static_cast<unsigned char>(c);
        if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (u < 0x20 || u == 0x7F) {
            // A backslash, the u, four hex digits and the closing zero take 7 bytes.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", u);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

} // namespace talvix::check
