// How a run of the core program ended, beside the text it wrote: RunCommand's signature is the
// plugin's contract, so the outcome goes up through a record of the calling thread, which the
// real runner fills and a test double can set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace talvix::runner {

// How the program itself ended, where that was seen before the run was handed up.
struct ProgramEnd {
    enum Kind {
        unknown,   // still running, or its end could not be learnt (a host that reaps children)
        exited,    // ended by itself: code is its exit code
        signalled, // killed by a signal: code is its number, words its name ("SIGSEGV")
        crashed,   // ended by a crash: code is the status, words what it is ("access violation")
    };
    Kind kind = unknown;
    uint32_t code = 0;
    std::string words;
};

struct RunOutcome {
    enum Kind {
        finished,      // the channel was read to its end (output: what was written, maybe nothing)
        notStarted,    // the system refused to start the program: reason
        channelFailed, // the channel could not be made or read: reason
        flooded,       // it wrote past MAX_OUTPUT_BYTES
        timedOut,      // no answer within the time limit: we gave up and stopped it
    };
    Kind kind = timedOut;
    ProgramEnd end;         // with finished
    bool connected = false; // with finished, timedOut: it connected to the channel
    std::string reason;     // with notStarted, channelFailed: the system's words
};

// The outcome of the last run the calling thread made (the system's words cut to a few hundred
// bytes).
RunOutcome lastRunOutcome();
void setLastRunOutcome(const RunOutcome& outcome);

} // namespace talvix::runner
