// What each thread keeps for itself: its slot and the pointers in it are its own, on threads that call in from
// outside (as Excel's do) and on the add-in's own workers alike; the current call's interruption follows a call to
// its workers, and only the calling thread asks Excel for a break.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "lumo/interruption.h"
#include "lumo/thread_slot.h"
#include "lumo/utility/worker_pool.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

constinit lumo::ThreadPointer<int> first_pointer;
constinit lumo::ThreadPointer<int> second_pointer;

// What a thread saw of its slot.
struct Seen {
    lumo::ThreadSlot* slot = nullptr;
    int* before = nullptr;
    int* after = nullptr;
};

// Sets the first pointer to value on the calling thread and reads it back.
Seen set_and_read(int* value)
{
    Seen seen;
    seen.slot = &lumo::thread_slot();
    seen.before = first_pointer.get();
    first_pointer.set(value);
    seen.after = first_pointer.get();
    return seen;
}

TEST(ThreadSlot, TwoPointersOnOneThreadHoldTheirOwnValues)
{
    int a = 0;
    int b = 0;
    first_pointer.set(&a);
    second_pointer.set(&b);
    EXPECT_EQ(first_pointer.get(), &a);
    EXPECT_EQ(second_pointer.get(), &b);
    EXPECT_EQ(first_pointer.exchange(nullptr), &a);
    EXPECT_EQ(first_pointer.get(), nullptr);
    EXPECT_EQ(second_pointer.exchange(nullptr), &b);
}

// Threads that run at once, each with a value of its own set before any of them reads it back, and the calling
// thread's value set before they start and read after they end.
TEST(ThreadSlot, ThreadsCallingInAtOnceEachSeeTheirOwn)
{
    constexpr int threads = 8;
    int mine = 0;
    first_pointer.set(&mine);
    std::vector<int> values(threads);
    std::vector<Seen> seen(threads);
    std::atomic<int> set{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < threads; ++t)
        callers.emplace_back([&, t] {
            seen[t].slot = &lumo::thread_slot();
            seen[t].before = first_pointer.get();
            first_pointer.set(&values[t]);
            set.fetch_add(1);
            while (set.load() < threads)
                std::this_thread::yield();
            seen[t].after = first_pointer.get();
        });
    for (std::thread& c : callers)
        c.join();
    std::set<lumo::ThreadSlot*> slots{&lumo::thread_slot()};
    for (int t = 0; t < threads; ++t) {
        EXPECT_EQ(seen[t].before, nullptr) << "a new thread's pointer, thread " << t;
        EXPECT_EQ(seen[t].after, &values[t]) << "thread " << t;
        slots.insert(seen[t].slot);
    }
    EXPECT_EQ(slots.size(), std::size_t{threads + 1}) << "a slot each";
    EXPECT_EQ(first_pointer.exchange(nullptr), &mine) << "the calling thread's, after the others set theirs";
}

TEST(ThreadSlot, TheAddInsWorkersSeeTheirOwn)
{
    lumo::WorkerPool pool(std::size_t{1} << 20, std::chrono::milliseconds(50));
    int mine = 0;
    int workers_value = 0;
    first_pointer.set(&mine);
    const Seen seen = pool.run([&] { return set_and_read(&workers_value); });
    EXPECT_NE(seen.slot, &lumo::thread_slot());
    EXPECT_EQ(seen.before, nullptr) << "a new worker's pointer";
    EXPECT_EQ(seen.after, &workers_value);
    EXPECT_EQ(first_pointer.get(), &mine);
    EXPECT_EQ(pool.run([] { return first_pointer.exchange(nullptr); }), &workers_value) << "kept for its next job";

    // Shared out, the caller and each helper at once.
    constexpr std::size_t helpers = 3;
    std::vector<int> values(helpers + 1);
    std::vector<Seen> shared(helpers + 1);
    auto work = [&](std::size_t index) { shared[index] = set_and_read(&values[index]); };
    pool.share(helpers, work);
    std::set<lumo::ThreadSlot*> slots;
    for (std::size_t k = 0; k <= helpers; ++k) {
        EXPECT_EQ(shared[k].after, &values[k]) << "index " << k;
        slots.insert(shared[k].slot);
    }
    EXPECT_EQ(slots.size(), helpers + 1);
    EXPECT_EQ(first_pointer.exchange(nullptr), &values[0]) << "the caller's own, index 0";
}

std::atomic<int> break_asked{0};

bool count_break_asked()
{
    break_asked.fetch_add(1);
    return false;
}

// Whether the call is stopping, asked twice a poll period apart: the first check starts the clock, the second polls
// on the calling thread.
bool stopping_after_a_poll_period(lumo::Interruption& call)
{
    const bool first = call.stopping();
    std::this_thread::sleep_for(lumo::Interruption::poll_period + std::chrono::milliseconds(5));
    return first || call.stopping();
}

TEST(ThreadSlot, ACallsInterruptionFollowsItToItsWorkersWhichNeverAskForABreak)
{
    lumo::WorkerPool pool(std::size_t{1} << 20, std::chrono::milliseconds(50));
    EXPECT_EQ(lumo::Interruption::current(), nullptr) << "outside a call";
    {
        lumo::Interruption call(count_break_asked);
        EXPECT_EQ(lumo::Interruption::current(), &call);
        break_asked = 0;
        EXPECT_EQ(lumo::run_for_call(pool, [&] { return lumo::Interruption::current(); }), &call);
        EXPECT_FALSE(pool.run([&] {
            lumo::Interruption::On on(&call);
            return stopping_after_a_poll_period(call);
        }));
        EXPECT_EQ(break_asked.load(), 0) << "a worker only reads the stop flag";
        EXPECT_EQ(pool.run([] { return lumo::Interruption::current(); }), nullptr) << "work not for the call";
        {
            lumo::Interruption nested(count_break_asked);
            EXPECT_EQ(lumo::Interruption::current(), &nested);
        }
        EXPECT_EQ(lumo::Interruption::current(), &call) << "after a nested call";
        EXPECT_FALSE(stopping_after_a_poll_period(call));
        EXPECT_EQ(break_asked.load(), 1) << "the calling thread asks";
        call.stop();
        EXPECT_TRUE(lumo::run_for_call(pool, [&] { return call.stopping(); })) << "the worker sees the flag";
    }
    EXPECT_EQ(lumo::Interruption::current(), nullptr) << "after the call";
}

#ifdef _WIN32
// A thread's first look at its slot and a later one, between a failed call and the reading of its error.
DWORD WINAPI read_slot_between_a_failure_and_its_error(void* errors)
{
    auto* seen = static_cast<DWORD*>(errors);
    SetLastError(ERROR_FILE_NOT_FOUND);
    first_pointer.get();
    seen[0] = GetLastError();
    SetLastError(ERROR_ACCESS_DENIED);
    first_pointer.get();
    seen[1] = GetLastError();
    return 0;
}

TEST(ThreadSlot, ReadingTheSlotLeavesTheLastErrorAlone)
{
    DWORD seen[2] = {};
    HANDLE thread = CreateThread(nullptr, 0, read_slot_between_a_failure_and_its_error, seen, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    EXPECT_EQ(seen[0], static_cast<DWORD>(ERROR_FILE_NOT_FOUND)) << "the thread's first look";
    EXPECT_EQ(seen[1], static_cast<DWORD>(ERROR_ACCESS_DENIED)) << "a later one";
}
#endif

}  // namespace
