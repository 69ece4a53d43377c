/*
 * Converts the wide command-line arguments to narrow strings, leaving out the program name, and
 * hands them to wfxhostMain.
 */
#include "support/WideText.h"

#include <string>
#include <vector>

int wfxhostMain(const std::vector<std::string>& args);

int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(talvix::support::narrow(argv[i]));
    return wfxhostMain(args);
}
