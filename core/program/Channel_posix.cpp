/*
 * Turns the socket client's two yes-or-no answers into a Delivery; document() runs only after
 * connect() has succeeded.
 */
#include "program/Channel.h"

#include "channel/ChannelClient.h"

namespace kyr {

Delivery deliver(const std::string& shortName, const std::function<std::string()>& document) {
    talvix::runner::ChannelClient channel;
    if (!channel.connect(shortName)) return Delivery::CannotOpen;
    return channel.write(document()) ? Delivery::Written : Delivery::CannotWrite;
}

} // namespace kyr
