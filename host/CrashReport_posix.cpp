#include "CrashReport.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <unistd.h>

namespace talvix::host {

namespace {

// Only async-signal-safe calls: the line is made by hand and written with write(2).
void report(int signal) {
    char line[64] = "crash: signal ";
    size_t n = std::strlen(line);
    char digits[8];
    size_t d = 0;
    for (int s = signal; s > 0 && d < sizeof digits; s /= 10)
        digits[d++] = static_cast<char>('0' + s % 10);
    while (d > 0)
        line[n++] = digits[--d];
    line[n++] = '\n';
    (void)!write(STDOUT_FILENO, line, n);
    _exit(128 + signal);
}

} // namespace

void reportCrashes() {
    for (const int s : {SIGFPE, SIGSEGV, SIGILL, SIGBUS})
        std::signal(s, report);
}

} // namespace talvix::host
