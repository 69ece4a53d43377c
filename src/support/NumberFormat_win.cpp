#include "NumberFormat.h"
#include "WideText.h"

#include <windows.h>

namespace talvix::support {

void loadDefaultNumberFormat() {
    wchar_t separator[8] = {};
    if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8) > 1)
        setDefaultNumberFormat({narrow(separator)});
}

} // namespace talvix::support
