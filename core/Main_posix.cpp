#include "Core.h"

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    int code = 1;
    try {
        code = kyr::run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (...) {
        std::fprintf(stderr, "kyr: internal error\n");
    }
    std::fflush(stdout);
    std::fflush(stderr);
    // Queries that did not answer in time (a dead network mount) may still be running: end
    // them with the process, without running destructors under their feet.
    _exit(code);
}
