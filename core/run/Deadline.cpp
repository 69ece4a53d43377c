#include "run/Deadline.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace kyr {

namespace {

// The threads of queries that missed their deadline, kept until the process ends. They are
// never detached: the Windows build's thread library (winpthreads) recycles the record of a
// detached thread that ended quickly while that thread is still on its way out, and a thread
// started next then runs with another thread's argument or is lost. Nor are they joined: a
// query that does not answer may never end.
void keepToTheEnd(std::thread thread) {
    static std::mutex mutex;
    static auto* const kept = new std::vector<std::thread>; // never destroyed: they may run on
    std::lock_guard lock(mutex);
    kept->push_back(std::move(thread));
}

enum class State { Waiting, Running, Done };

// Owned by the caller and by every worker, so that a late query writes into what is still there
// after the caller returned.
struct Shared {
    std::mutex mutex;
    std::condition_variable done;
    std::vector<std::function<Json()>> tasks;
    std::vector<Answer> answers;
    std::vector<State> states;
    size_t next = 0;
    size_t pending = 0;
    // No task starts after the deadline, or once the caller has taken the answers.
    std::chrono::steady_clock::time_point deadline;
    bool closed = false;
    // Per worker: it has left its loop, and only its own end is left.
    std::vector<bool> idle;
};

void work(const std::shared_ptr<Shared>& shared, size_t worker) {
    std::unique_lock lock(shared->mutex);
    while (!shared->closed && shared->next < shared->tasks.size() &&
           std::chrono::steady_clock::now() < shared->deadline) {
        const size_t i = shared->next++;
        auto task = std::move(shared->tasks[i]);
        shared->states[i] = State::Running;
        lock.unlock();
        Answer answer;
        try {
            answer.value = task();
        } catch (...) {
            answer.missing = Missing::Failed;
        }
        task = nullptr; // what it holds goes before the lock is taken again
        lock.lock();
        shared->answers[i] = std::move(answer);
        shared->states[i] = State::Done;
        --shared->pending;
        shared->done.notify_all();
    }
    shared->idle[worker] = true;
}

} // namespace

const char* missingText(Missing why) {
    switch (why) {
    case Missing::None:
        return "";
    case Missing::Late:
        return "no answer within the core's time";
    case Missing::NoThread:
        return "not read: the system let the core make no thread for it";
    case Missing::Failed:
        return "not read: its query failed";
    }
    return "";
}

std::vector<Answer> runWithDeadline(std::vector<std::function<Json()>> tasks,
                                    std::chrono::steady_clock::time_point deadline) {
    auto shared = std::make_shared<Shared>();
    const size_t count = tasks.size();
    shared->tasks = std::move(tasks);
    shared->answers.resize(count);
    shared->states.assign(count, State::Waiting);
    shared->pending = count;
    shared->deadline = deadline;
    const size_t wanted = std::min(count, MAX_QUERY_THREADS);
    shared->idle.assign(wanted, false);
    std::vector<std::thread> workers;
    workers.reserve(wanted);
    // A thread the system refuses (no address space for its stack, a process limit) leaves its
    // share of the work to the others.
    for (size_t w = 0; w < wanted; ++w) {
        try {
            workers.emplace_back([shared, w] { work(shared, w); });
        } catch (const std::system_error&) {
            break;
        }
    }
    std::vector<Answer> answers;
    std::vector<bool> idle;
    {
        std::unique_lock lock(shared->mutex);
        if (!workers.empty())
            shared->done.wait_until(lock, deadline, [&] { return shared->pending == 0; });
        shared->closed = true;
        answers = std::move(shared->answers);
        shared->answers.assign(count, Answer());
        for (size_t i = 0; i < count; ++i) {
            if (shared->states[i] == State::Done) continue;
            answers[i] = Answer();
            answers[i].missing = workers.empty() ? Missing::NoThread : Missing::Late;
        }
        idle = shared->idle;
    }
    // A worker that left its loop has only its own end left, so the join is short.
    for (size_t w = 0; w < workers.size(); ++w) {
        if (idle[w])
            workers[w].join();
        else
            keepToTheEnd(std::move(workers[w]));
    }
    return answers;
}

} // namespace kyr
