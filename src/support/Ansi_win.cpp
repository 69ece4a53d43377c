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
    std::string out = fromUtf16(CP_ACP, wide);
    // A system whose ANSI code page is UTF-8 holds everything (and refuses the question).
    if (GetACP() == CP_UTF8) return out;
    // Held exactly, not by best fit ("\xE2\x89\xA4" would become "="), nor by the default "?".
    BOOL usedDefault = FALSE;
    if (WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(),
                            static_cast<int>(wide.size()), nullptr, 0, nullptr, &usedDefault) > 0)
        substituted = usedDefault != FALSE;
    return out;
}

const char* ansiEncodingName() {
    return "ANSI code page";
}

} // namespace talvix::support
