// Windows only: the system's UTF-16 texts in the document's UTF-8.
#pragma once

#include <string>

namespace kyr {

// What is no character (a lone surrogate) becomes U+FFFD.
std::string utf8(const std::wstring& text);

} // namespace kyr
