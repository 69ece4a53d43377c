// The core program's platform-free half: its command line and the document it reports.
#pragma once

#include "Deadline.h"

#include <string>
#include <vector>

namespace kyr {

// The whole run: the arguments after the program's name, in UTF-8; returns the exit code.
int run(const std::vector<std::string>& args);

// The document as the plugin receives it: compact, every string valid UTF-8.
std::string documentText(const Json& document);

} // namespace kyr
