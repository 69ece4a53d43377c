// The core program's platform-free half, which each platform's entry point calls.
#pragma once

#include <string>
#include <vector>

namespace kyr {

// The whole run: the arguments after the program's name, in UTF-8; returns the exit code.
int run(const std::vector<std::string>& args);

// Writes the text to standard output and flushes it: one write, or a few for a long text.
void printOut(const std::string& text);

// Flushes the standard streams and ends the process at once, with code. Queries that did not
// answer in time may still be running: no destructor and no DLL detach handler may run under
// them. Each platform's entry point supplies it.
[[noreturn]] void endProcess(int code);

} // namespace kyr
