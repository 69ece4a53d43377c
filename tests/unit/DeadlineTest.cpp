#include "Deadline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using kyr::Json;
using kyr::runWithDeadline;

namespace {

constexpr auto GENEROUS = std::chrono::seconds(30);

std::vector<std::function<Json()>> quickTasks(size_t count) {
    std::vector<std::function<Json()>> tasks;
    for (size_t i = 0; i < count; ++i)
        tasks.emplace_back([i] { return Json(i); });
    return tasks;
}

} // namespace

// Most queries end at once (a disk index with no disk): their threads end while the next ones
// are still being started, which is when a thread library that recycles thread records can hand
// one thread's record to another that is still running.
TEST(RunWithDeadline, ManyRoundsOfQuickTasksAllAnswer) {
    for (int round = 0; round < 200; ++round) {
        const auto results =
            runWithDeadline(quickTasks(33), std::chrono::steady_clock::now() + GENEROUS);
        ASSERT_EQ(results.size(), 33u);
        for (size_t i = 0; i < results.size(); ++i) {
            ASSERT_TRUE(results[i].value.has_value()) << "round " << round << ", task " << i;
            EXPECT_EQ(*results[i].value, Json(i));
        }
    }
}

// A query that has not answered at the deadline is left out, and goes on running safely after
// the call returned: what it uses is its own.
TEST(RunWithDeadline, ATaskThatOutlivesTheDeadlineIsLeftOutAndEndsSafely) {
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto finished = std::make_shared<std::atomic<bool>>(false);
    auto tasks = quickTasks(4);
    tasks.insert(tasks.begin() + 2, [release, finished] {
        while (!release->load())
            std::this_thread::yield();
        Json big = Json::array();
        for (int i = 0; i < 1000; ++i)
            big.push_back(std::string(100, 'x'));
        finished->store(true);
        return big;
    });
    const auto results = runWithDeadline(std::move(tasks), std::chrono::steady_clock::now());
    ASSERT_EQ(results.size(), 5u);
    EXPECT_FALSE(results[2].value.has_value());
    EXPECT_EQ(results[2].missing, kyr::Missing::Late);

    release->store(true);
    while (!finished->load())
        std::this_thread::yield();
    // Quick tasks and the late one's record both survive more rounds.
    const auto again = runWithDeadline(quickTasks(8), std::chrono::steady_clock::now() + GENEROUS);
    for (const auto& result : again)
        EXPECT_TRUE(result.value.has_value());
}
