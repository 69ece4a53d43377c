/*
 * Converts through the Windows API, for a code page the caller names or, in widen and narrow, for
 * UTF-8. Each direction calls the API twice: once to count, once to fill.
 */
#include "CodePage_win.h"
#include "WideText.h"

#include <windows.h>

namespace talvix::support {

std::wstring toUtf16(unsigned codePage, std::string_view bytes) {
    // The API treats a length of zero as an error, so empty text returns early.
    if (bytes.empty()) return {};
    const int n =
        MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    // The length is passed explicitly, so n includes no terminator; a failed count is 0 and gives
    // empty text.
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
    return out;
}

std::string fromUtf16(unsigned codePage, std::wstring_view utf16) {
    if (utf16.empty()) return {};
    const int n = WideCharToMultiByte(codePage, 0, utf16.data(), static_cast<int>(utf16.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(codePage, 0, utf16.data(), static_cast<int>(utf16.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

std::wstring widen(std::string_view utf8) {
    return toUtf16(CP_UTF8, utf8);
}

std::string narrow(std::wstring_view utf16) {
    return fromUtf16(CP_UTF8, utf16);
}

} // namespace talvix::support
