// The worker pool: work handed to one worker runs there and answers or
// throws on the caller's thread; work shared out runs on the caller and on
// the helpers at once, each with an index of its own; a worker is kept for
// the next piece of work and ends after its idle time.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "lumo/utility/worker_pool.h"

namespace {

// Recurses through depth kilobytes of stack.
int descend(int depth)
{
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    return depth == 0 ? frame[0] : descend(depth - 1) + 1;
}

TEST(WorkerPool, WorkAnswersOrThrowsOnTheCallersThread)
{
    lumo::WorkerPool pool(std::size_t{32} << 20);
    const auto caller = std::this_thread::get_id();
    EXPECT_NE(pool.run([&] { return std::this_thread::get_id(); }), caller);
    EXPECT_EQ(pool.run([] { return descend(16 * 1024); }), 16 * 1024) << "16 MB deep";
    EXPECT_THROW(pool.run([]() -> int { throw std::length_error("too long"); }), std::length_error);
}

TEST(WorkerPool, AWorkerServesOneCallAfterAnotherThenEnds)
{
    lumo::WorkerPool pool(std::size_t{1} << 20, std::chrono::milliseconds(50));
    const auto first = pool.run([] { return std::this_thread::get_id(); });
    EXPECT_EQ(pool.run([] { return std::this_thread::get_id(); }), first);
    EXPECT_EQ(pool.workers(), 1u);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (pool.workers() != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(pool.workers(), 0u) << "an idle worker ends";
    EXPECT_NE(pool.run([] { return std::this_thread::get_id(); }), std::thread::id());
}

TEST(WorkerPool, CallersAtOnceEachGetAWorker)
{
    lumo::WorkerPool pool(std::size_t{1} << 20, std::chrono::milliseconds(50));
    std::vector<std::thread> callers;
    std::vector<int> answers(8);
    for (int t = 0; t < 8; ++t)
        callers.emplace_back([&, t] { answers[t] = pool.run([t] { return descend(64) + t; }); });
    for (std::thread& c : callers)
        c.join();
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ(answers[t], 64 + t);
    EXPECT_LE(pool.workers(), 8u);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (pool.workers() != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// Shared work runs on the caller and on the helpers at the same time: each
// waits until all have begun, which only work running at once can do. Each
// has an index of its own, the caller 0, the helpers 1 to their number. The
// helpers are kept, so a second share reuses them.
TEST(WorkerPool, SharedWorkRunsOnTheCallerAndTheHelpersAtOnce)
{
    constexpr std::size_t helpers = 3;
    lumo::WorkerPool pool(std::size_t{1} << 20);
    const auto caller = std::this_thread::get_id();
    for (int round = 0; round < 2; ++round) {
        std::atomic<std::size_t> begun{0};
        std::atomic<std::size_t> all_seen{0};
        std::mutex lock;
        std::set<std::thread::id> threads;
        std::set<std::size_t> indexes;
        std::size_t callers_index = helpers + 1;
        auto work = [&](std::size_t index) {
            ++begun;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (begun.load() < helpers + 1 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            all_seen += begun.load() == helpers + 1;
            std::lock_guard guard(lock);
            threads.insert(std::this_thread::get_id());
            indexes.insert(index);
            if (std::this_thread::get_id() == caller)
                callers_index = index;
        };
        pool.share(helpers, work);
        EXPECT_EQ(begun.load(), helpers + 1) << "the work has returned everywhere when share returns";
        EXPECT_EQ(all_seen.load(), helpers + 1) << "every one saw the others begin";
        EXPECT_EQ(threads.size(), helpers + 1);
        EXPECT_TRUE(threads.count(caller)) << "the caller among them";
        EXPECT_EQ(indexes, (std::set<std::size_t>{0, 1, 2, 3})) << "an index each";
        EXPECT_EQ(callers_index, 0u);
        EXPECT_EQ(pool.workers(), helpers) << "round " << round;
    }
}

// Callers at once beyond the cap: no more workers run at once than it allows, the others wait for them, and every
// call answers. A share asking for more helpers than the cap leaves runs on those it can have.
TEST(WorkerPool, NeverRunsMoreThanItsCapAndCallsBeyondItWait)
{
    constexpr std::size_t cap = 2;
    lumo::WorkerPool pool(std::size_t{1} << 20, std::chrono::milliseconds(50), cap);
    std::atomic<std::size_t> running{0};
    std::atomic<std::size_t> most{0};
    auto busy = [&] {
        const std::size_t now = ++running;
        for (std::size_t seen = most.load(); seen < now && !most.compare_exchange_weak(seen, now);) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        --running;
    };
    std::vector<std::thread> callers;
    std::vector<int> answers(8);
    for (int t = 0; t < 8; ++t)
        callers.emplace_back([&, t] {
            answers[t] = pool.run([&, t] {
                busy();
                return t;
            });
        });
    for (std::thread& c : callers)
        c.join();
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ(answers[t], t);
    EXPECT_EQ(most.load(), cap) << "the callers came at once, and only two ran at once";
    EXPECT_EQ(pool.most_busy(), cap);
    EXPECT_LE(pool.workers(), cap);

    std::mutex lock;
    std::set<std::size_t> indexes;
    auto work = [&](std::size_t index) {
        std::lock_guard guard(lock);
        indexes.insert(index);
    };
    pool.share(5, work);
    EXPECT_LE(indexes.size(), cap + 1);
    EXPECT_TRUE(indexes.count(0)) << "the caller";
    EXPECT_EQ(pool.most_busy(), cap);
}

// A worker handing work to its own pool runs it in place: at the cap, with every worker busy, it would otherwise
// wait for itself.
TEST(WorkerPool, AWorkerHandingWorkToItsOwnPoolRunsItInPlace)
{
    lumo::WorkerPool pool(std::size_t{1} << 20, std::chrono::milliseconds(50), 1);
    const auto [outer, inner] = pool.run([&] {
        return std::pair(std::this_thread::get_id(), pool.run([] { return std::this_thread::get_id(); }));
    });
    EXPECT_EQ(inner, outer);
    std::atomic<int> nested{0};
    auto work = [&](std::size_t) { nested += pool.run([] { return 1; }); };
    pool.share(3, work);
    EXPECT_EQ(nested.load(), 2) << "the caller's waited for the one worker, which ran its own in place";
    EXPECT_TRUE(lumo::on_worker() == false);
}

}  // namespace
