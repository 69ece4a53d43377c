// UTF-8 inside, UTF-16 at the host's boundary. The host's 16-bit text unit is wchar_t on
// Windows and char16_t elsewhere (wchar_t has 32 bits there).
#pragma once

#include <string>
#include <string_view>

namespace talvix::support {

#ifdef _WIN32
using WideChar = wchar_t;
#else
using WideChar = char16_t;
#endif
using WideString = std::basic_string<WideChar>;
using WideStringView = std::basic_string_view<WideChar>;

// Invalid sequences become U+FFFD.
WideString widen(std::string_view utf8);
std::string narrow(WideStringView utf16);
// A zero-terminated text from the host; null reads as the empty text.
std::string narrow(const WideChar* utf16);

} // namespace talvix::support
