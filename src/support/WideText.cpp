/*
 * Handles null first, because a view cannot be built from it.
 */
#include "WideText.h"

namespace talvix::support {

std::string narrow(const WideChar* utf16) {
    return utf16 == nullptr ? std::string() : narrow(WideStringView(utf16));
}

} // namespace talvix::support
