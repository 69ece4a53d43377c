// Windows only: threads that keep this module loaded while they run, so that unloading the
// plugin can never leave a thread running freed code.
#pragma once

#include <windows.h>

#include <functional>

namespace talvix::support {

// Runs body on a new thread that holds a reference to this module and gives it back as its
// very last act. Returns the thread's handle (the caller closes it), or null when no thread
// could be started.
HANDLE startModuleThread(std::function<void()> body);

} // namespace talvix::support
