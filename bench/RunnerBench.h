// The runner bench: the runner's overhead over the core's own time. The platform parts give
// the clock, the folders, a bare reader of the channel and a run of the core on its own.
#pragma once

#include <string>

namespace talvix::bench {

double nowMs();
// The folder of this program, with a trailing separator (UTF-8).
std::string binDirectory();
const char* fakeCoreFile();
const char* coreFile();
unsigned long processId();
// The program's own time: from its start to its end while a bare reader drains the channel.
double bareRun(const std::string& core);
// The real core on its own: `kyr --print`, its output thrown away.
double printRun(const std::string& core);

int benchMain(int runs);

} // namespace talvix::bench
