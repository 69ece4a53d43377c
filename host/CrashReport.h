// A crash of the process (an exception nobody handles, such as a floating-point trap) prints
// its exception code (Windows) or signal (Linux) before the process ends with that code (on
// Linux: 128 and the signal).
#pragma once

namespace talvix::host {

void reportCrashes();

} // namespace talvix::host
