// The core runner's shared logic: the caller's time limit, the order of one run in the worker
// thread, and what is kept of the output. The platform files give the channel and the waits.
//
// A worker thread owns the channel and the program; the caller only waits on the worker with
// its time limit. At the deadline the caller sets the run's cancel signal and returns at once;
// the worker then releases the channel, and the next run's worker waits for that release
// before it creates the channel of the same name.
#include "PipeRunner.h"

#include "OutputBuffer.h"
#include "RunnerHooks.h"
#include "RunnerPlatform.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

namespace talvix::runner {

namespace {

std::mutex hookMutex;
RunHook installedHook;

RunHook currentHook() {
    const std::lock_guard lock(hookMutex);
    return installedHook;
}

} // namespace

void setRunHook(RunHook hook) {
    const std::lock_guard lock(hookMutex);
    installedHook = std::move(hook);
}

std::string shortChannelName(uint32_t processId) {
    char name[16];
    std::snprintf(name, sizeof name, "kyr_%lX", static_cast<unsigned long>(processId));
    return name;
}

// One run of the core program; shared by the caller and the worker thread.
class TUpdateThread {
  public:
    std::string exename;                     // set before the worker starts
    Signal cancel;                           // set by the caller when the time limit is exceeded
    Signal released;                         // set by the worker once the channel is closed
    Signal ended;                            // set by the worker once output is final
    std::atomic<bool> connected{false};      // set by the worker once our program connected
    std::shared_ptr<TUpdateThread> previous; // its channel must be gone before ours is made
    Stopwatch clock;                         // started with the caller's clock
    uint32_t limitMs = WAIT_FOREVER;         // how long the program may live (from clock)

    void Execute() {
        std::string text;
        RunOutcome outcome;
        try {
            text = RunWithPipe(exename, outcome);
        } catch (...) {
            text.clear();
            outcome = {};
            outcome.kind = RunOutcome::channelFailed;
        }
        // Given up while the previous run still held the channel: ours counts as released only
        // once theirs is, or the run after ours would make the channel while theirs is there.
        if (previous) previous->released.wait(WAIT_FOREVER);
        previous.reset();
        // A program whose run was given up is ended before the channel goes, so that it can
        // never reach the next run's channel; it need not be gone yet (one stuck in a driver
        // may take a while), as it runs no more of its code.
        if (cancel.isSet()) stopProgram();
        closeChannel();
        released.set();
        {
            const std::lock_guard lock(outputMutex_);
            output_ = std::move(text);
            outcome_ = std::move(outcome);
        }
        ended.set();
        // It has until the run's deadline to end by itself, and is reaped.
        endProgram(msLeft());
        channel_.reset();
    }

    std::string takeOutput(RunOutcome& outcome) {
        const std::lock_guard lock(outputMutex_);
        outcome = std::move(outcome_);
        return std::move(output_);
    }

  private:
    std::mutex outputMutex_;
    std::string output_;
    RunOutcome outcome_;
    std::unique_ptr<Channel> channel_;

    void closeChannel() {
        if (channel_) channel_->close();
    }
    void stopProgram() {
        if (channel_) channel_->stopProgram();
    }
    void endProgram(uint32_t ms) {
        if (channel_) channel_->finishProgram(ms);
    }

    uint32_t msLeft() const {
        if (limitMs == WAIT_FOREVER) return WAIT_FOREVER;
        const uint64_t spent = clock.elapsedMs();
        // The limit is exceeded once more than limitMs have passed.
        return spent > limitMs ? 0 : static_cast<uint32_t>(limitMs - spent + 1);
    }

    std::string RunWithPipe(const std::string& program, RunOutcome& outcome);
};

namespace {

// What a run that failed at a step says: the step's kind, and the system's words for it.
std::string failedAt(RunOutcome& outcome, RunOutcome::Kind kind, const Channel& channel) {
    outcome.kind = kind;
    outcome.reason = channel.failure();
    return {};
}

// A channel read to its end: how the program ended, where that is known. One that wrote
// nothing is waited for (up to the deadline, when the caller gives up): its end is then the
// only answer it gave. One that wrote is not: its text is the answer.
std::string finished(RunOutcome& outcome, Channel& channel, bool connected, std::string text) {
    outcome.kind = RunOutcome::finished;
    outcome.connected = connected;
    if (channel.programEnded(outcome.end) || !text.empty()) return text;
    const Step step = channel.awaitProgramEnd();
    if (step == Step::processEnded)
        channel.programEnded(outcome.end);
    else if (step == Step::cancelled)
        outcome.kind = RunOutcome::timedOut;
    return text;
}

} // namespace

std::string TUpdateThread::RunWithPipe(const std::string& program, RunOutcome& outcome) {
    const RunHook hook = currentHook();
    const RunProbe probe{[this](uint32_t ms) { return cancel.wait(ms); }};
    const auto pass = [&](RunPoint point) { return !hook || hook(point, probe); };

    // Given up on unless a step says otherwise.
    outcome.kind = RunOutcome::timedOut;
    if (previous) {
        if (Signal::waitFirst(cancel, previous->released) == 0) return {};
        previous.reset();
    }
    channel_ = std::make_unique<Channel>(cancel);
    Channel& channel = *channel_;
    if (!channel.open())
        return cancel.isSet() ? std::string()
                              : failedAt(outcome, RunOutcome::channelFailed, channel);
    if (!pass(RunPoint::beforeStart)) return failedAt(outcome, RunOutcome::notStarted, channel);
    // A run the caller has given up on starts nothing.
    if (cancel.isSet()) return {};
    if (!channel.start(program)) return failedAt(outcome, RunOutcome::notStarted, channel);

    // One pass per client. A client that is not the program we started (one left from an
    // earlier run, or a stranger) is dropped, and the run waits on for its own program.
    for (;;) {
        if (!pass(RunPoint::awaitingConnection))
            return failedAt(outcome, RunOutcome::channelFailed, channel);
        switch (channel.awaitConnection()) {
        case Step::done:
            break;
        case Step::processEnded: // it ended without connecting
            return finished(outcome, channel, false, {});
        case Step::cancelled:
            return {};
        default:
            return failedAt(outcome, RunOutcome::channelFailed, channel);
        }
        bool peerChecked = channel.peerKnownAtConnection();
        if (peerChecked && !channel.peerIsOurProgram()) {
            if (!channel.dropPeer()) return failedAt(outcome, RunOutcome::channelFailed, channel);
            continue;
        }
        if (peerChecked) connected = true;
        OutputBuffer output(MAX_OUTPUT_BYTES);
        bool processEnded = false;
        for (;;) {
            // Every wait sees the cancel signal too; this sees it while data keeps flowing.
            if (cancel.isSet()) return {};
            if (!pass(RunPoint::reading))
                return failedAt(outcome, RunOutcome::channelFailed, channel);
            const Channel::Read read = channel.read(!processEnded);
            switch (read.step) {
            case Step::done:
                if (!peerChecked) {
                    if (!channel.peerIsOurProgram()) break;
                    peerChecked = true;
                    connected = true;
                }
                if (!output.append(read.data)) {
                    outcome.kind = RunOutcome::flooded;
                    return {};
                }
                continue;
            case Step::processEnded: // what it wrote before it ended is still read
                processEnded = true;
                continue;
            case Step::endOfData:
            case Step::wouldWait:
                return finished(outcome, channel, true, output.finish());
            case Step::cancelled:
                return {};
            case Step::failed:
                return failedAt(outcome, RunOutcome::channelFailed, channel);
            }
            break; // a stranger's first message: drop it and take the next client
        }
        // Our program may still connect, or may have connected and ended behind the stranger.
        if (!channel.dropPeer()) return failedAt(outcome, RunOutcome::channelFailed, channel);
    }
}

namespace {

// The workers still at work. Never destroyed: a worker may finish while the program's static
// objects are being destroyed.
struct Workers {
    std::mutex mutex;
    std::condition_variable none;
    size_t running = 0;

    void begin() {
        const std::lock_guard lock(mutex);
        ++running;
    }
    void end() {
        const std::lock_guard lock(mutex);
        if (--running == 0) none.notify_all();
    }
};

Workers& workers() {
    static Workers* const all = new Workers;
    return *all;
}

std::shared_ptr<TUpdateThread>& lastRun() {
    static std::shared_ptr<TUpdateThread> run;
    return run;
}

void runOnce(const std::string& exename, std::string& output, int32_t timelimit, int32_t waittimer,
             RunOutcome& outcome) {
    outcome.kind = RunOutcome::timedOut;
    if (timelimit < 0) {
        // Exceeded before it begins: nothing is started. The caller's one wait remains.
        if (waittimer > 0) std::this_thread::sleep_for(std::chrono::milliseconds(waittimer));
        return;
    }
    auto run = std::make_shared<TUpdateThread>();
    run->exename = exename;
    // waittimer -1 waits for the run without bound; every other run ends by its limit.
    const bool unbounded = waittimer == -1;
    if (!unbounded) run->limitMs = static_cast<uint32_t>(timelimit);
    run->previous = lastRun();
    lastRun() = run;
    workers().begin();
    const Stopwatch& clock = run->clock;
    // The worker's share of the run is gone before it counts itself out.
    if (!startWorker([run]() mutable {
            run->Execute();
            run.reset();
            workers().end();
        })) {
        workers().end();
        run->previous.reset();
        run->released.set();
        outcome.kind = RunOutcome::channelFailed;
        outcome.reason = "no thread could be started for the run";
        return;
    }
    // One wait on the worker's end, up to the deadline: no wait ends after it, none polls.
    for (;;) {
        const uint64_t spent = clock.elapsedMs();
        if (spent > static_cast<uint64_t>(timelimit)) {
            run->cancel.set();
            outcome.connected = run->connected;
            return;
        }
        const uint32_t left =
            unbounded ? WAIT_FOREVER : static_cast<uint32_t>(timelimit - spent + 1);
        if (run->ended.wait(left)) {
            output = run->takeOutput(outcome);
            return;
        }
    }
}

} // namespace

bool awaitWorkers(uint32_t ms) {
    Workers& all = workers();
    std::unique_lock lock(all.mutex);
    return all.none.wait_for(lock, std::chrono::milliseconds(ms), [&] { return all.running == 0; });
}

void RunWithNamedPipe(const std::string& exename, std::string& output, int32_t timelimit,
                      int32_t waittimer) {
    output.clear();
    RunOutcome outcome;
    try {
        runOnce(exename, output, timelimit, waittimer, outcome);
    } catch (...) {
        output.clear();
        outcome = {};
        outcome.kind = RunOutcome::channelFailed;
    }
    setLastRunOutcome(outcome);
}

} // namespace talvix::runner
