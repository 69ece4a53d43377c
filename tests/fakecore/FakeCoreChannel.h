// The fake core's platform part: its own folder, the channel it writes into, and starting a
// copy of itself.
#pragma once

#include <string>
#include <vector>

namespace talvix::fakecore {

// The folder holding this program, with a trailing separator.
std::string selfDirectory();
// Opens the runner's channel of this short name for writing.
bool connectChannel(const std::string& shortName);
// One message (on a stream socket: these bytes, joined with the rest by the reader).
bool writeMessage(const std::string& bytes);
void closeChannel();
// What this program got from the one that started it (see the inherited step).
std::string inheritedReport(const std::string& argument);
// Closes every descriptor it got but the standard ones and the channel (POSIX; on Windows the
// runner waits on the process itself, and nothing is closed).
void closeInherited();
unsigned long ownProcessId();
// Ends this program as a crash does: on Linux by SIGSEGV, on Windows by an access violation
// (0xC0000005) that no handler takes, with no error box or debugger.
[[noreturn]] void crash();
// Runs this program again with these arguments and waits for it to end.
bool runCopy(const std::vector<std::string>& arguments);

// The shared program: arguments without the program's own name.
int fakeCoreMain(const std::vector<std::string>& arguments);

} // namespace talvix::fakecore
