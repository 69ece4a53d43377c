// The system's ANSI code page. On Windows the real conversion; natively a code page 1252
// stand-in, so that the portable units behave as on a western Windows machine.
#pragma once

#include <string>
#include <string_view>

namespace talvix::support {

// Decodes bytes in the ANSI code page into UTF-8.
std::string ansiToUtf8(std::string_view bytes);
// Encodes UTF-8 text in the ANSI code page. What it cannot hold becomes a readable ASCII form
// where there is one ("\xE2\x86\x92" becomes "->"), else the system's substitute.
std::string utf8ToAnsi(std::string_view utf8);
// The system's own conversion, with whether any character came out other than itself (by
// best fit or as the substitute; each platform's).
std::string encodeAnsi(std::string_view utf8, bool& substituted);
// The round trip through the code page: what it cannot represent comes back replaced.
// ASCII text, which every ANSI code page holds as it is, comes back without conversion.
std::string ansiRoundTrip(std::string_view utf8);

bool isAscii(std::string_view text);

// What those bytes are, in words for the user: "ANSI code page", or "UTF-8" where the system's
// own text encoding is UTF-8.
const char* ansiEncodingName();

} // namespace talvix::support
