#include "LateBound.h"
#include "NumberFormat.h"
#include "WideText.h"

#include <windows.h>

namespace talvix::support {

void loadDefaultNumberFormat() {
    // The locale-name form exists from Windows 6 on; older ones answer for the user's LCID.
    static const auto getLocaleInfoEx =
        lateBound<decltype(&GetLocaleInfoEx)>(L"kernel32.dll", "GetLocaleInfoEx");
    wchar_t separator[8] = {};
    const int n = getLocaleInfoEx != nullptr
                      ? getLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8)
                      : GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8);
    if (n > 1) setDefaultNumberFormat({narrow(separator)});
}

} // namespace talvix::support
