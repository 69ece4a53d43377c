#include "NumberFormat.h"

#include <clocale>
#include <langinfo.h>

namespace talvix::support {

// The user's LC_NUMERIC from the environment, read into a locale object of our own: the host's
// global locale is neither consulted nor changed.
void loadDefaultNumberFormat() {
    const locale_t user = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
    if (user == static_cast<locale_t>(nullptr)) return;
    const char* separator = nl_langinfo_l(RADIXCHAR, user);
    if (separator != nullptr && separator[0] != '\0') setDefaultNumberFormat({separator});
    freelocale(user);
}

} // namespace talvix::support
