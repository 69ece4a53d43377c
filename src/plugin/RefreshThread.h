// The delayed request to the host to re-read its panel after a refresh.
#pragma once

#include <cstdint>

namespace talvix::plugin {

class TUpdateThread {
  public:
    int32_t delay = 1500; // milliseconds

    // Starts the thread: it sleeps delay ms, sends the host's main window the command to
    // re-read the source panel (waiting a few seconds at most: a hung host is given up on),
    // and ends. It keeps the module loaded while it lives.
    void Start() const;
    void Execute() const;
};

} // namespace talvix::plugin
