// A crash of the process (an exception nobody handles, such as a floating-point trap) prints
// its exception code and address before the process ends with that code.
#pragma once

namespace talvix::host {

void reportCrashes();

} // namespace talvix::host
