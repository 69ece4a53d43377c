// POSIX only, inside the runner: the core program as our child, started without a shell, its end
// seen through a pidfd (or, on kernels without, through a pipe of its own), signalled and reaped
// only while it is surely ours (see PipeRunner_posix.cpp).
#pragma once

#include "RunOutcome.h"

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace talvix::runner {

struct ChildProgram {
    pid_t child = -1;  // started and not yet reaped
    int childEnd = -1; // readable once the child has ended: its pidfd, or the end pipe
    bool endIsPidfd = false;

    // Starts the program with the words "PIPE" and name; 0, or the error number of what failed.
    int start(const std::string& exename, std::string name);
    // Whether our child has ended, at once and without reaping it, and how.
    bool ended(ProgramEnd& end) const;
    // Whether our child has ended, without reaping it (an id no longer ours counts as ended).
    bool exited() const;
    // True once the child has ended (it is then reaped), waiting up to ms.
    bool childEnded(uint32_t ms);
    // Ends our child, only where it cannot be another process.
    void kill();
    // Reaps our child once it has ended, and never another process.
    void reap();
};

} // namespace talvix::runner
