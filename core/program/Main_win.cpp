#include "program/Core.h"

#include "support/WideText.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace kyr {

void endProcess(int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    // ExitProcess would run the C runtime's detach handlers while the other threads are still
    // being stopped.
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
    std::abort(); // not reached
}

} // namespace kyr

int wmain(int argc, wchar_t** argv) {
    int code = 1;
    try {
        std::vector<std::string> args;
        for (int i = 1; i < argc; ++i)
            args.push_back(talvix::support::narrow(argv[i]));
        code = kyr::run(args);
    } catch (...) {
        std::fprintf(stderr, "kyr: internal error\n");
    }
    kyr::endProcess(code);
}
