// Running the core program once and collecting what it writes into its named pipe.
#pragma once

#include <cstdint>
#include <string>

namespace talvix::runner {

// Runs exename (UTF-8 path) once; output becomes the UTF-8 text the program wrote into the
// pipe, or the empty text when it could not be started, did not connect, wrote nothing,
// flooded the pipe or did not end within timelimit ms (waittimer: the polling interval).
// On Windows the real runner; native builds link a test double.
void RunCommand(const std::string& exename, std::string& output, int32_t timelimit,
                int32_t waittimer);

// What the runner may collect before it gives up on a run.
constexpr size_t MAX_OUTPUT_BYTES = 64u << 20;

} // namespace talvix::runner
