// The system's own words for an error code, one function per platform: no closing full stop,
// "error N" where the system has none. Callers adapt the case to their sentence.
#pragma once

#include <string>

namespace talvix::support {

#ifdef _WIN32
// A GetLastError code; a "%1" in the system's words names `file`.
std::string systemErrorWords(unsigned long error, const wchar_t* file = L"the file");
#else
// An errno value, as strerror words it (thread-safe).
std::string systemErrorWords(int error);
#endif

} // namespace talvix::support
