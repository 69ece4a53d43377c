#include "run/SystemText.h"

#include "support/Utf8.h"
#include "support/WideText.h"

namespace kyr {

std::string utf8(const std::wstring& text) {
    // Older Windows converts lone surrogates into bytes that are not UTF-8.
    return talvix::support::sanitizeUtf8(talvix::support::narrow(text));
}

} // namespace kyr
