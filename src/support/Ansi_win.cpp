/*
 * Converts by way of UTF-16, with the system's active code page on one side and UTF-8 on the
 * other.
 */
#include "Ansi.h"
#include "CodePage_win.h"
#include "WideText.h"

#include <windows.h>

namespace talvix::support {

std::string ansiToUtf8(std::string_view bytes) {
    return narrow(toUtf16(CP_ACP, bytes));
}

std::string utf8ToAnsi(std::string_view utf8) {
    return fromUtf16(CP_ACP, widen(utf8));
}

const char* ansiEncodingName() {
    return "ANSI code page";
}

} // namespace talvix::support
