// The channel to the plugin: on Windows the named pipe the plugin created, elsewhere its
// Unix-domain socket. The core is its one client and only writes.
#pragma once

#include <functional>
#include <string>

namespace kyr {

enum class Delivery { Written, CannotOpen, CannotWrite };

// Opens the channel called shortName ("kyr_" and upper-case hex digits), then writes what
// document() returns and closes it. The channel is opened first, so that a run that nobody
// waits for ends at once.
Delivery deliver(const std::string& shortName, const std::function<std::string()>& document);

} // namespace kyr
