/*
 * Keeps the default number format in one function-local static, built at first use.
 */
#include "NumberFormat.h"

namespace talvix::support {

namespace {
NumberFormat& current() {
    static NumberFormat format;
    return format;
}
} // namespace

const NumberFormat& defaultNumberFormat() {
    return current();
}

void setDefaultNumberFormat(NumberFormat format) {
    // Without a separator 1.5 would be written as 15.
    if (format.decimalSeparator.empty()) format.decimalSeparator.push_back('.');
    current() = std::move(format);
}

} // namespace talvix::support
