#include "program/Core.h"

#include <cstdio>
#include <malloc.h>
#include <unistd.h>

namespace kyr {

void printOut(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void endProcess(int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(code);
}

} // namespace kyr

int main(int argc, char** argv) {
    // One heap for all the query threads: they allocate little, and each heap of its own would
    // map and reserve 64 MiB of address space for it.
    mallopt(M_ARENA_MAX, 1);
    int code = 1;
    try {
        code = kyr::run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (...) {
        std::fprintf(stderr, "kyr: internal error\n");
    }
    // Queries that did not answer in time (a dead network mount) may still be running.
    kyr::endProcess(code);
}
