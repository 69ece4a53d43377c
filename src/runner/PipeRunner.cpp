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
    std::shared_ptr<TUpdateThread> previous; // its channel must be gone before ours is made

    void Execute() {
        std::string text;
        try {
            text = RunWithPipe(exename);
        } catch (...) {
            text.clear();
        }
        released.set();
        {
            const std::lock_guard lock(outputMutex_);
            output_ = std::move(text);
        }
        ended.set();
    }

    std::string takeOutput() {
        const std::lock_guard lock(outputMutex_);
        return std::move(output_);
    }

  private:
    std::mutex outputMutex_;
    std::string output_;

    std::string RunWithPipe(const std::string& program);
};

std::string TUpdateThread::RunWithPipe(const std::string& program) {
    const RunHook hook = currentHook();
    const RunProbe probe{[this](uint32_t ms) { return cancel.wait(ms); }};
    const auto pass = [&](RunPoint point) { return !hook || hook(point, probe); };

    if (previous) {
        const int first = Signal::waitFirst(cancel, previous->released);
        previous.reset();
        if (first == 0) return {};
    }
    Channel channel(cancel);
    if (!channel.open()) return {};
    // A run the caller has given up on starts nothing.
    if (!pass(RunPoint::beforeStart) || cancel.isSet()) return {};
    if (!channel.start(program)) return {};
    if (!pass(RunPoint::awaitingConnection) || channel.awaitConnection() != Step::done) return {};

    OutputBuffer output(MAX_OUTPUT_BYTES);
    bool peerChecked = false;
    bool processEnded = false;
    for (;;) {
        // Every wait sees the cancel signal too; this sees it while data keeps flowing.
        if (cancel.isSet() || !pass(RunPoint::reading)) return {};
        const Channel::Read read = channel.read(!processEnded);
        switch (read.step) {
        case Step::done:
            // Only the program we started may deliver the document.
            if (!peerChecked && !(peerChecked = channel.peerIsOurProgram())) return {};
            if (!output.append(read.data)) return {}; // a flood
            break;
        case Step::processEnded: // what it wrote before it ended is still read
            processEnded = true;
            break;
        case Step::endOfData:
        case Step::wouldWait:
            return output.finish();
        case Step::cancelled:
        case Step::failed:
            return {};
        }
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

void runOnce(const std::string& exename, std::string& output, int32_t timelimit,
             int32_t waittimer) {
    if (timelimit < 0) {
        // Exceeded before it begins: nothing is started. The caller's one wait remains.
        if (waittimer > 0) std::this_thread::sleep_for(std::chrono::milliseconds(waittimer));
        return;
    }
    auto run = std::make_shared<TUpdateThread>();
    run->exename = exename;
    run->previous = lastRun();
    lastRun() = run;
    workers().begin();
    // The worker's share of the run is gone before it counts itself out.
    if (!startWorker([run]() mutable {
            run->Execute();
            run.reset();
            workers().end();
        })) {
        workers().end();
        run->previous.reset();
        run->released.set();
        return;
    }
    const Stopwatch clock;
    for (;;) {
        const bool exceeded = clock.elapsedMs() > static_cast<uint64_t>(timelimit);
        const bool ended = run->ended.wait(static_cast<uint32_t>(waittimer));
        if (exceeded) {
            run->cancel.set();
            return;
        }
        if (ended) {
            output = run->takeOutput();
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
    try {
        runOnce(exename, output, timelimit, waittimer);
    } catch (...) {
        output.clear();
    }
}

} // namespace talvix::runner
