// Work that needs more stack than its caller may have: the matcher recurses
// once per state it passes, so a long text needs megabytes, and nobody
// documents how much stack Excel gives its calculation threads. Such work is
// handed to a worker thread of the add-in's own, with a large reserved
// stack, while the caller waits. The workers are kept for the next piece of
// work, since a fresh stack costs a page fault for every page the work
// touches (milliseconds for a long text), and end after a few idle seconds.
// Work done there must never call back into Excel: Excel answers only its
// own threads.
#pragma once

#include <chrono>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <type_traits>
#include <vector>

#include "lumo/utility/shared_mutex.h"

namespace lumo {

// Starts a thread with a stack that reserves stack_bytes, running
// entry(argument); the thread ends when entry returns. In the Windows build
// the thread holds the module loaded until then, so that no thread runs the
// module's code after it is unloaded. Throws std::runtime_error when no
// thread could be started.
void start_thread(std::size_t stack_bytes, void (*entry)(void*), void* argument);

class LargeStacks {
public:
    explicit LargeStacks(std::size_t stack_bytes, std::chrono::milliseconds idle = std::chrono::seconds(3))
        : stack_bytes_(stack_bytes), idle_(idle)
    {
    }
    // Ends the idle workers and waits for them; no work may be running.
    ~LargeStacks();
    LargeStacks(const LargeStacks&) = delete;
    LargeStacks& operator=(const LargeStacks&) = delete;

    // Answers what work answers, run on a worker; what it throws is thrown
    // again here, on the caller's thread.
    template <class Work>
    std::invoke_result_t<Work&> run(Work work)
    {
        using Result = std::invoke_result_t<Work&>;
        struct Outcome {
            Work& work;
            std::optional<Result> result;
            std::exception_ptr failure;
        } outcome{work, std::nullopt, nullptr};
        Job job{[](void* o) {
                    Outcome& out = *static_cast<Outcome*>(o);
                    try {
                        out.result.emplace(out.work());
                    }
                    catch (...) {
                        out.failure = std::current_exception();
                    }
                },
                &outcome};
        hand_over(job);
        if (outcome.failure)
            std::rethrow_exception(outcome.failure);
        return std::move(*outcome.result);
    }

    // Runs work on the caller and at the same time on up to helpers
    // workers, and returns when it has returned everywhere. Workers that
    // cannot be had leave the work to those that run. work must not throw.
    template <class Work>
    void share(std::size_t helpers, Work& work)
    {
        share(helpers, [](void* w) { (*static_cast<Work*>(w))(); }, &work);
    }

    // Workers alive, busy or idle.
    std::size_t workers() const;

private:
    struct Job {
        void (*procedure)(void*);
        void* argument;
        bool done = false;
        ConditionVariable finished{};
    };

    struct Worker {
        LargeStacks* stacks;
        Job* job = nullptr;
        ConditionVariable wake{};
    };

    void share(std::size_t helpers, void (*procedure)(void*), void* argument);
    void hand_over(Job& job);
    void begin(Job& job);
    static void work(void* worker);
    void serve(Worker& worker);

    std::size_t stack_bytes_;
    std::chrono::milliseconds idle_;
    mutable SharedMutex lock_;
    std::vector<Worker*> idle_workers_;
    std::size_t workers_ = 0;
    bool closing_ = false;
    ConditionVariable all_ended_;
};

}  // namespace lumo
