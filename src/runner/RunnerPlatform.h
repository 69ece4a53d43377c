// What the shared run logic (PipeRunner.cpp) needs from the platform: signals that a thread
// can wait on together with I/O, a tick counter, a worker thread, and the channel to the core
// program. PipeRunner_win.cpp implements it with a named pipe and ShellExecuteExW; on Linux,
// Waits_posix.cpp has the waits and threads, Program_posix.cpp the program as our child (fork
// and exec, its pidfd), PipeRunner_posix.cpp the Unix-domain socket.
#pragma once

#include "RunOutcome.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace talvix::runner {

constexpr uint32_t WAIT_FOREVER = 0xFFFFFFFF;

// A manual-reset signal that stays set once set.
class Signal {
  public:
    Signal();
    ~Signal();
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    void set();
    bool isSet() const;
    // True when the signal is set within ms milliseconds (WAIT_FOREVER: no limit).
    bool wait(uint32_t ms) const;
    // Waits until a or b is set; returns 0 for a (a wins when both are), 1 for b.
    static int waitFirst(const Signal& a, const Signal& b);

    struct Native;
    const Native& native() const { return *native_; }

  private:
    std::unique_ptr<Native> native_;
};

// Milliseconds since construction on the platform's tick counter.
class Stopwatch {
  public:
    Stopwatch();
    uint64_t elapsedMs() const;

  private:
    uint64_t start_;
};

// Runs body on a new thread that keeps this module loaded while it runs; false when no
// thread could be started (body is then not run).
bool startWorker(std::function<void()> body);

enum class Step {
    done,         // the operation completed (a read: with data, possibly none)
    cancelled,    // the run's cancel signal was set
    processEnded, // the program ended first
    endOfData,    // the program closed its end: everything was read
    wouldWait,    // a read found the channel empty and was told not to wait
    failed,
};

// The channel to the core program and the program itself, for one run. Every wait also ends
// when the cancel signal is set, and cancel wins over anything that completed with it. The
// destructor disconnects and closes (and removes) the channel whatever state it is in, so
// that the next run can create it again at once, and ends the program if it still runs.
class Channel {
  public:
    explicit Channel(const Signal& cancel);
    ~Channel();
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    bool open();
    bool start(const std::string& exename);
    Step awaitConnection();
    // Whether the connected client can be told apart from others before it has written
    // (where the system names it at once); otherwise it is checked at its first message.
    bool peerKnownAtConnection() const;
    // Whether the connected client is the program we started; false whenever that cannot be
    // established.
    bool peerIsOurProgram();
    // Drops the connected client, so that awaitConnection can take the next one.
    bool dropPeer();

    struct Read {
        Step step;
        std::string_view data; // with done: the bytes read, valid until the next read
    };
    // Reads the next bytes. mayWait false: an empty channel gives wouldWait at once.
    Read read(bool mayWait);

    // The system's words for why open, start, a wait or a read failed last ("" when it gave
    // none).
    const std::string& failure() const;
    // Whether the program has ended, at once, without reaping it; end says how, where that can
    // be learnt.
    bool programEnded(ProgramEnd& end);
    // Waits for the program's end: processEnded, cancelled, or failed where its end cannot be
    // seen.
    Step awaitProgramEnd();

    // Closes (and removes) the channel; the program, if any, is kept.
    void close();
    // Ends the program, if it still runs, without waiting for it to go. Only the program this
    // channel started is touched.
    void stopProgram();
    // Gives the program up to ms (WAIT_FOREVER: no limit) to end, then ends it; either way it
    // is reaped and its handle closed.
    void finishProgram(uint32_t ms);

    struct State;

  private:
    std::unique_ptr<State> state_;
};

} // namespace talvix::runner
