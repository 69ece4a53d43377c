#include "Ansi.h"
#include "CodePage_win.h"
#include "WideText.h"

#include <windows.h>

namespace talvix::support {

std::string ansiToUtf8(std::string_view bytes) {
    return narrow(toUtf16(CP_ACP, bytes));
}

std::string encodeAnsi(std::string_view utf8, bool& substituted) {
    substituted = false;
    const std::wstring wide = widen(utf8);
    if (wide.empty()) return {};
    // A system whose ANSI code page is UTF-8 holds everything (and refuses the question).
    if (GetACP() == CP_UTF8) return fromUtf16(CP_ACP, wide);
    BOOL usedDefault = FALSE;
    const int size = static_cast<int>(wide.size());
    const int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    if (WideCharToMultiByte(CP_ACP, 0, wide.data(), size, out.data(), n, nullptr, &usedDefault) !=
        n)
        return fromUtf16(CP_ACP, wide); // a code page that cannot say: as it converts
    substituted = usedDefault != FALSE;
    return out;
}

const char* ansiEncodingName() {
    return "ANSI code page";
}

} // namespace talvix::support
