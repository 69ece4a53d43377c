// Name comparison that folds only the letters a to z: other characters match exactly.
#pragma once

#include <string_view>

namespace talvix::support {

constexpr char foldAZ(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

constexpr bool equalsFoldAZ(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (foldAZ(a[i]) != foldAZ(b[i])) return false;
    return true;
}

} // namespace talvix::support
