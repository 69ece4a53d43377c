// Conversions between a Windows code page and UTF-16, for the UTF-8 and the ANSI texts alike.
#pragma once

#include <string>
#include <string_view>

namespace talvix::support {

std::wstring toUtf16(unsigned codePage, std::string_view bytes);
std::string fromUtf16(unsigned codePage, std::wstring_view utf16);

} // namespace talvix::support
