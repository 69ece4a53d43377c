/*
 * Fetches Windows' message for an error code, trims its end, fills in the file name and returns
 * UTF-8.
 */
#include "support/SystemError.h"

#include "support/WideText.h"

#include <windows.h>

#include <cwctype>

namespace talvix::support {

std::string systemErrorWords(unsigned long error, const wchar_t* file) {
    wchar_t* text = nullptr;
    // Inserts stay unexpanded because no arguments are passed; the "%1" left in the text is filled
    // in below.
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring words = n > 0 && text != nullptr ? std::wstring(text, n) : std::wstring();
    if (text != nullptr) LocalFree(text);
    while (!words.empty() && (words.back() == L'.' || iswspace(words.back())))
        words.pop_back();
    const std::wstring name = file;
    // The search resumes after the inserted name, so a name that itself contains "%1" cannot loop
    // forever.
    for (size_t at = words.find(L"%1"); at != std::wstring::npos;
         at = words.find(L"%1", at + name.size()))
        words.replace(at, 2, name);
    if (words.empty()) return "error " + std::to_string(error);
    return narrow(words);
}

} // namespace talvix::support
