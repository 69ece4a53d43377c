/*
 * Joins lines into one text, byte by byte: UTF-8 multi-byte characters never contain the replaced
 * bytes.
 */
#include "MemoText.h"

#include "HostConventions.h"

namespace talvix::plugin {

std::string memoText(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        for (const char c : line)
            text += c == '\0' || c == '\r' || c == '\n' ? ' ' : c;
        text += LINE_END;
    }
    return text;
}

} // namespace talvix::plugin
