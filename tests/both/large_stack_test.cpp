// The large-stack workers: work runs there and answers or throws on the
// caller's thread; a worker is kept for the next piece of work and ends
// after its idle time.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "lumo/utility/large_stack.h"

namespace {

// Recurses through depth kilobytes of stack.
int descend(int depth)
{
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    return depth == 0 ? frame[0] : descend(depth - 1) + 1;
}

TEST(LargeStacks, WorkAnswersOrThrowsOnTheCallersThread)
{
    lumo::LargeStacks stacks(std::size_t{32} << 20);
    const auto caller = std::this_thread::get_id();
    EXPECT_NE(stacks.run([&] { return std::this_thread::get_id(); }), caller);
    EXPECT_EQ(stacks.run([] { return descend(16 * 1024); }), 16 * 1024) << "16 MB deep";
    EXPECT_THROW(stacks.run([]() -> int { throw std::length_error("too long"); }), std::length_error);
}

TEST(LargeStacks, AWorkerServesOneCallAfterAnotherThenEnds)
{
    lumo::LargeStacks stacks(std::size_t{1} << 20, std::chrono::milliseconds(50));
    const auto first = stacks.run([] { return std::this_thread::get_id(); });
    EXPECT_EQ(stacks.run([] { return std::this_thread::get_id(); }), first);
    EXPECT_EQ(stacks.workers(), 1u);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (stacks.workers() != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(stacks.workers(), 0u) << "an idle worker ends";
    EXPECT_NE(stacks.run([] { return std::this_thread::get_id(); }), std::thread::id());
}

TEST(LargeStacks, CallersAtOnceEachGetAWorker)
{
    lumo::LargeStacks stacks(std::size_t{1} << 20, std::chrono::milliseconds(50));
    std::vector<std::thread> callers;
    std::vector<int> answers(8);
    for (int t = 0; t < 8; ++t)
        callers.emplace_back([&, t] { answers[t] = stacks.run([t] { return descend(64) + t; }); });
    for (std::thread& c : callers)
        c.join();
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ(answers[t], 64 + t);
    EXPECT_LE(stacks.workers(), 8u);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (stacks.workers() != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// Shared work runs on the caller and on the helpers at the same time: each
// waits until all have begun, which only work running at once can do. The
// helpers are kept, so a second share reuses them.
TEST(LargeStacks, SharedWorkRunsOnTheCallerAndTheHelpersAtOnce)
{
    constexpr std::size_t helpers = 3;
    lumo::LargeStacks stacks(std::size_t{1} << 20);
    for (int round = 0; round < 2; ++round) {
        std::atomic<std::size_t> begun{0};
        std::atomic<std::size_t> all_seen{0};
        std::mutex lock;
        std::set<std::thread::id> threads;
        auto work = [&] {
            ++begun;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (begun.load() < helpers + 1 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            all_seen += begun.load() == helpers + 1;
            std::lock_guard guard(lock);
            threads.insert(std::this_thread::get_id());
        };
        stacks.share(helpers, work);
        EXPECT_EQ(begun.load(), helpers + 1) << "the work has returned everywhere when share returns";
        EXPECT_EQ(all_seen.load(), helpers + 1) << "every one saw the others begin";
        EXPECT_EQ(threads.size(), helpers + 1);
        EXPECT_TRUE(threads.count(std::this_thread::get_id())) << "the caller among them";
        EXPECT_EQ(stacks.workers(), helpers) << "round " << round;
    }
}

}  // namespace
