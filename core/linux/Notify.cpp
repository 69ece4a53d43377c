// Notices on the Linux desktop: the freedesktop notification service on the user's session bus,
// through the same sd-bus client that reads udisks2.
#include "linux/DBus.h"
#include "watch/Notifier.h"

#include <cstdint>

namespace kyr {

namespace {

class DesktopNotifications : public Notifier {
  public:
    explicit DesktopNotifications(std::string address) : address_(std::move(address)) {}

    bool show(const Notice& notice, std::chrono::steady_clock::time_point deadline) override {
        if (!client_) client_ = DBusClient::connect(address_);
        if (!client_) return false;
        // Urgency 2 (critical) keeps a bad disk's notice up until it is read; others go away by
        // themselves (an expiry of -1: the service's own time).
        const std::uint8_t urgency = notice.urgent ? 2 : 1;
        const auto reply = client_->callWith(
            {"org.freedesktop.Notifications", "/org/freedesktop/Notifications",
             "org.freedesktop.Notifications", "Notify"},
            true, deadline, "susssasa{sv}i", "Talvix", 0u, "drive-harddisk", notice.title.c_str(),
            notice.body.c_str(), 0, 1, "urgency", "y", urgency, -1);
        return reply.has_value();
    }

  private:
    const std::string address_;
    std::unique_ptr<DBusClient> client_;
};

} // namespace

std::unique_ptr<Notifier> desktopNotifier() {
    const std::string address = sessionBusAddress();
    if (address.empty()) return nullptr;
    return std::make_unique<DesktopNotifications>(address);
}

} // namespace kyr
