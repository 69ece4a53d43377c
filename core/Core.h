// The core program's platform-free half, which each platform's entry point calls.
#pragma once

#include <string>
#include <vector>

namespace kyr {

// The whole run: the arguments after the program's name, in UTF-8; returns the exit code.
int run(const std::vector<std::string>& args);

} // namespace kyr
