#include "run/Deadline.h"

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
    auto started = std::make_shared<std::atomic<bool>>(false);
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto finished = std::make_shared<std::atomic<bool>>(false);
    auto tasks = quickTasks(4);
    tasks.insert(tasks.begin() + 2, [started, release, finished] {
        started->store(true);
        while (!release->load())
            std::this_thread::yield();
        Json big = Json::array();
        for (int i = 0; i < 1000; ++i)
            big.push_back(std::string(100, 'x'));
        finished->store(true);
        return big;
    });
    // Time enough for it to start, on a loaded machine too.
    const auto results = runWithDeadline(std::move(tasks), std::chrono::steady_clock::now() +
                                                               std::chrono::seconds(1));
    ASSERT_EQ(results.size(), 5u);
    EXPECT_FALSE(results[2].value.has_value());
    EXPECT_EQ(results[2].missing, kyr::Missing::Late);

    release->store(true);
    // One that had not started by the deadline never starts.
    while (started->load() && !finished->load())
        std::this_thread::yield();
    // Quick tasks and the late one's record both survive more rounds.
    const auto again = runWithDeadline(quickTasks(8), std::chrono::steady_clock::now() + GENEROUS);
    for (const auto& result : again)
        EXPECT_TRUE(result.value.has_value());
}

// Past its deadline, no query starts: what is left is decided, not a race with the threads.
TEST(RunWithDeadline, PastTheDeadlineNoQueryStarts) {
    auto ran = std::make_shared<std::atomic<int>>(0);
    std::vector<std::function<Json()>> tasks;
    for (int i = 0; i < 50; ++i)
        tasks.emplace_back([ran] { return Json(++*ran); });
    const auto results = runWithDeadline(std::move(tasks), std::chrono::steady_clock::now());
    for (const auto& result : results) {
        EXPECT_FALSE(result.value.has_value());
        EXPECT_EQ(result.missing, kyr::Missing::Late);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(ran->load(), 0);
}

// Hundreds of disks must not mean hundreds of threads: the core would run out of address
// space for their stacks. The queries wait their turn, in order, and all answer.
TEST(RunWithDeadline, NoMoreThreadsThanTheBoundRunAtOnce) {
    auto running = std::make_shared<std::atomic<size_t>>(0);
    auto most = std::make_shared<std::atomic<size_t>>(0);
    std::vector<std::function<Json()>> tasks;
    for (size_t i = 0; i < 300; ++i)
        tasks.emplace_back([running, most, i] {
            const size_t now = ++*running;
            for (size_t seen = most->load(); now > seen && !most->compare_exchange_weak(seen, now);)
                ;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            --*running;
            return Json(i);
        });
    const auto results =
        runWithDeadline(std::move(tasks), std::chrono::steady_clock::now() + GENEROUS);
    EXPECT_LE(most->load(), kyr::MAX_QUERY_THREADS);
    ASSERT_EQ(results.size(), 300u);
    for (size_t i = 0; i < results.size(); ++i)
        EXPECT_EQ(results[i].value, Json(i)) << i;
}

// A query that throws (out of memory, say) costs its own answer, and says why.
TEST(RunWithDeadline, AFailedQueryCostsItsOwnAnswer) {
    auto tasks = quickTasks(3);
    tasks[1] = []() -> Json { throw std::bad_alloc(); };
    const auto results =
        runWithDeadline(std::move(tasks), std::chrono::steady_clock::now() + GENEROUS);
    EXPECT_EQ(results[0].value, Json(0));
    EXPECT_FALSE(results[1].value.has_value());
    EXPECT_EQ(results[1].missing, kyr::Missing::Failed);
    EXPECT_EQ(results[2].value, Json(2));
}
