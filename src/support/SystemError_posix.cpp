#include "support/SystemError.h"

#include <cstring>

namespace talvix::support {

std::string systemErrorWords(int error) {
    char buffer[256] = {};
#if defined(__GLIBC__) && defined(_GNU_SOURCE)
    // The GNU form returns its text, which may or may not be the buffer.
    const char* text = strerror_r(error, buffer, sizeof buffer);
#else
    const char* text = strerror_r(error, buffer, sizeof buffer) == 0 ? buffer : nullptr;
#endif
    return text != nullptr && text[0] != '\0' ? text : "error " + std::to_string(error);
}

} // namespace talvix::support
