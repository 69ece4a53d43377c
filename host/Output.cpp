/*
 * Writes the line's bytes and a newline, then flushes so that the text appears at once.
 */
#include "Output.h"

#include <cstdio>

namespace talvix::host {

void print(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace talvix::host
