// The default number format: the user's regional decimal separator, read once at load.
#pragma once

#include <string>

namespace talvix::support {

struct NumberFormat {
    std::string decimalSeparator = "."; // UTF-8
};

const NumberFormat& defaultNumberFormat();
// Tests, and the module at load, set it.
void setDefaultNumberFormat(NumberFormat format);
// Reads the user's regional settings (Windows) or LC_NUMERIC (elsewhere) into the default
// number format.
void loadDefaultNumberFormat();

} // namespace talvix::support
