#include "Deadline.h"

#include <condition_variable>
#include <memory>
#include <mutex>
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

} // namespace

std::vector<std::optional<Json>> runWithDeadline(std::vector<std::function<Json()>> tasks,
                                                 std::chrono::steady_clock::time_point deadline) {
    // Owned by the caller and by every thread, so that a late query writes into what is still
    // there after the caller returned.
    struct Shared {
        std::mutex mutex;
        std::condition_variable done;
        std::vector<std::optional<Json>> results;
        std::vector<bool> finished;
        size_t pending = 0;
    };
    auto shared = std::make_shared<Shared>();
    shared->results.resize(tasks.size());
    shared->finished.resize(tasks.size());
    shared->pending = tasks.size();
    std::vector<std::thread> threads;
    threads.reserve(tasks.size());
    for (size_t i = 0; i < tasks.size(); ++i) {
        threads.emplace_back([shared, i, task = std::move(tasks[i])] {
            std::optional<Json> result;
            try {
                result = task();
            } catch (...) {
            }
            std::lock_guard lock(shared->mutex);
            shared->results[i] = std::move(result);
            shared->finished[i] = true;
            --shared->pending;
            shared->done.notify_all();
        });
    }
    std::vector<std::optional<Json>> results;
    std::vector<bool> finished;
    {
        std::unique_lock lock(shared->mutex);
        shared->done.wait_until(lock, deadline, [&] { return shared->pending == 0; });
        results = shared->results;
        finished = shared->finished;
    }
    // A finished thread has only its own end left, so the join is short.
    for (size_t i = 0; i < threads.size(); ++i) {
        if (finished[i])
            threads[i].join();
        else
            keepToTheEnd(std::move(threads[i]));
    }
    return results;
}

} // namespace kyr
