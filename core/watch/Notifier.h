// How a notice reaches the user: the desktop's notification service. Each platform supplies it.
#pragma once

#include "watch/Notices.h"

#include <chrono>
#include <memory>

namespace kyr {

class Notifier {
  public:
    virtual ~Notifier() = default;
    // Whether the notice was shown; false where no service took it by the deadline.
    virtual bool show(const Notice& notice, std::chrono::steady_clock::time_point deadline) = 0;
};

// The user's desktop: on Linux the notification service on the session bus, on Windows a
// notice in the notification area. None where there is none to reach.
std::unique_ptr<Notifier> desktopNotifier();

} // namespace kyr
