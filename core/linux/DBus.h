// A client of one D-Bus bus, through sd-bus from libsystemd. The library is loaded when first
// needed, so that the core runs on where it is missing, without what the bus would tell.
#pragma once

#include "run/Json.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

struct sd_bus;

namespace kyr {

// The user's session bus: DBUS_SESSION_BUS_ADDRESS where it is set, else the user's bus socket
// in XDG_RUNTIME_DIR (or /run/user/UID) where there is one; empty where there is none.
std::string sessionBusAddress();

// The system bus's address: DBUS_SYSTEM_BUS_ADDRESS where it is set, as every D-Bus client
// honours it, else the system bus's standard socket.
std::string systemBusAddress();

class DBusClient {
  public:
    // None when libsystemd is missing or the address names no bus we may connect to. The
    // handshake happens with the first call.
    static std::unique_ptr<DBusClient> connect(const std::string& address);
    ~DBusClient();
    DBusClient(const DBusClient&) = delete;
    DBusClient& operator=(const DBusClient&) = delete;

    struct Method {
        const char* destination;
        std::string path;
        const char* interface;
        const char* member;
    };
    // The reply's values in an array, or none on an error reply, a time-out at the deadline
    // or a lost connection. A call never starts a service that is not running. withOptions
    // passes one empty a{sv}, the options argument that udisks2's methods take.
    //
    // How D-Bus values come out: numbers and booleans as they are, strings and object paths as
    // texts, byte arrays as texts (udisks2 keeps paths in them, with a trailing NUL, which is
    // dropped), dictionaries as objects keyed by the key's text, other arrays and structures
    // as arrays, variants as their content, file descriptors as null.
    std::optional<Json> call(const Method& method, bool withOptions,
                             std::chrono::steady_clock::time_point deadline);
    // The same with the arguments that `types` (sd-bus's signature of them) names, and where
    // `startService` the bus may start the service: a desktop's notification service is often
    // started at its first call.
    std::optional<Json> callWith(const Method& method, bool startService,
                                 std::chrono::steady_clock::time_point deadline, const char* types,
                                 ...);

  private:
    explicit DBusClient(sd_bus* bus) : bus_(bus) {}
    sd_bus* bus_;
};

} // namespace kyr
