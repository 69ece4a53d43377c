// Tests only: points in a run where a test can step in to force an interleaving. The product
// never sets a hook.
#pragma once

#include <cstdint>
#include <functional>

namespace talvix::runner {

enum class RunPoint {
    beforeStart,        // the channel is open; the program is about to be started
    awaitingConnection, // the program was started; the wait for its connection begins
    reading,            // connected; the next read is about to be made
};

struct RunProbe {
    // True once the caller has given up on the run, waiting up to ms for that.
    std::function<bool(uint32_t ms)> waitForCancel;
};

// Called by the worker at each point. Returning false makes that step fail as if the system
// had refused it.
using RunHook = std::function<bool(RunPoint, const RunProbe&)>;

// Takes effect from the next run on; an empty hook removes it.
void setRunHook(RunHook hook);

} // namespace talvix::runner
