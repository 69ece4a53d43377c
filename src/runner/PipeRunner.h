// Running the core program once and collecting what it writes into its channel (a named pipe
// on Windows, a Unix-domain socket on Linux).
#pragma once

#include "RunOutcome.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace talvix::runner {

// Runs exename (UTF-8 path) once; output becomes the UTF-8 text the program wrote into the
// channel, or the empty text when it could not be started, did not connect, wrote nothing,
// flooded the channel or did not end within timelimit ms (waittimer: the polling interval).
// How the run ended is then the calling thread's lastRunOutcome() (RunOutcome.h).
// The product links the real runner; the unit tests link a test double.
void RunCommand(const std::string& exename, std::string& output, int32_t timelimit,
                int32_t waittimer);

// The real runner behind RunCommand, for programs that put their own RunCommand in front of
// it (the configuration doctor).
void RunWithNamedPipe(const std::string& exename, std::string& output, int32_t timelimit,
                      int32_t waittimer);

// For a program that ends right after a run: waits up to ms for the workers of the runs it
// gave up on to finish, so that none is still at work while the program tears itself down
// (its static objects, the runtime). True when none is left. The plugin never calls it: the
// host's thread must not wait for a cancelled run.
bool awaitWorkers(uint32_t ms);

// The channel's short name, which the program gets on its command line: "kyr_" and the
// process id in upper-case hexadecimal (3054 gives kyr_BEE).
std::string shortChannelName(uint32_t processId);

// What the runner may hold of a run's text before it gives up on the run.
constexpr size_t MAX_OUTPUT_BYTES = 64u << 20;

} // namespace talvix::runner
