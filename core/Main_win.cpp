#include "Core.h"

#include "support/WideText.h"

#include <windows.h>

#include <cstdio>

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
    std::fflush(stdout);
    std::fflush(stderr);
    // Queries that did not answer in time may still be running: end them with the process,
    // without the DLL detach handlers (which free the C runtime's state) running under them.
    // ExitProcess would run those handlers while the other threads are still being stopped.
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
    return code;
}
