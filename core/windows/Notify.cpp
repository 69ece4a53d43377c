// Notices on Windows. A notice in the notification area is not made yet: every notice is kept
// for the disk's properties ("Notices") instead.
#include "watch/Notifier.h"

namespace kyr {

std::unique_ptr<Notifier> desktopNotifier() {
    return nullptr;
}

} // namespace kyr
