// Where the system's own text encoding is UTF-8 (the Linux edition), the "ANSI" bytes are
// UTF-8: decoding only replaces invalid sequences, and the round trip is the identity.
#include "Ansi.h"
#include "Utf8.h"

namespace talvix::support {

std::string ansiToUtf8(std::string_view bytes) {
    return sanitizeUtf8(bytes);
}

std::string encodeAnsi(std::string_view utf8, bool& substituted) {
    substituted = false;
    return sanitizeUtf8(utf8);
}

const char* ansiEncodingName() {
    return "UTF-8";
}

} // namespace talvix::support
