#include "Deadline.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace kyr {

std::vector<std::optional<Json>> runWithDeadline(std::vector<std::function<Json()>> tasks,
                                                 std::chrono::steady_clock::time_point deadline) {
    struct Shared {
        std::mutex mutex;
        std::condition_variable done;
        std::vector<std::optional<Json>> results;
        size_t pending = 0;
    };
    auto shared = std::make_shared<Shared>();
    shared->results.resize(tasks.size());
    shared->pending = tasks.size();
    for (size_t i = 0; i < tasks.size(); ++i) {
        std::thread([shared, i, task = std::move(tasks[i])] {
            std::optional<Json> result;
            try {
                result = task();
            } catch (...) {
            }
            std::lock_guard lock(shared->mutex);
            shared->results[i] = std::move(result);
            --shared->pending;
            shared->done.notify_all();
        }).detach();
    }
    std::unique_lock lock(shared->mutex);
    shared->done.wait_until(lock, deadline, [&] { return shared->pending == 0; });
    return shared->results;
}

} // namespace kyr
