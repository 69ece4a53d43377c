#include "IconProbe.h"

namespace talvix::host {

bool extractIcon(Plugin&, const support::WideString&, bool, IconAnswer&) {
    return false; // Double Commander 1.x asks for no icons; the Linux module has none
}

} // namespace talvix::host
