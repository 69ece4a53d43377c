/*
 * Builds one comma-separated line, quoting an item only where its characters call for it: the
 * items a b and c"d become "a b","c""d".
 */
#include "CommaText.h"

namespace talvix::support {

namespace {

bool needsQuotes(const std::string& item) {
    for (unsigned char c : item)
        if (c <= ' ' || c == ',' || c == '"') return true;
    return false;
}

} // namespace

std::string commaText(const std::vector<std::string>& items) {
    // Without this, a list of one empty item would give the same text as an empty list.
    if (items.size() == 1 && items[0].empty()) return "\"\"";
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += ',';
        const std::string& item = items[i];
        if (!needsQuotes(item)) {
            out += item;
            continue;
        }
        out += '"';
        for (char c : item) {
            if (c == '"') out += '"';
            out += c;
        }
        out += '"';
    }
    return out;
}

} // namespace talvix::support
