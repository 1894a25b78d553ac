// A pool of worker threads of the add-in's own, each with a stack that
// reserves as much as the pool was made with. Callers hand them work in two
// ways: work that needs more stack than its caller may have (the matcher
// recurses once per state it passes, so a long text needs megabytes, and
// nobody documents how much stack Excel gives its calculation threads) runs
// on one worker while the caller waits; work shared out (the cells of a call
// over many) runs on the caller and on several workers at once. The workers
// are kept for the next piece of work, since a fresh thread costs its start
// and a page fault for every page of stack the work touches (milliseconds
// for a long text), and end after a few idle seconds. A pool may be capped:
// work handed over beyond the cap waits for a worker, and a share takes the
// workers it can have. Work on a worker that hands work to its own pool runs
// it in place, so no worker ever waits for the pool it serves. Work done
// there must never call back into Excel: Excel answers only its own threads.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <exception>
#include <limits>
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

// What a caller does while it waits for its workers: tick(argument) once a
// period, for a caller that must stay responsive. Nothing by default.
struct Waiting {
    void (*tick)(void*) = nullptr;
    void* argument = nullptr;
    std::chrono::milliseconds period{0};
};

// Whether the calling thread is a worker of some pool.
bool on_worker() noexcept;

// Has release() run on the calling worker once its current job has
// returned, for what the work keeps for the length of the job only; a few
// may be pending at once. Answers false, doing nothing, on a thread that is
// no worker or has as many pending as it holds.
bool at_job_end(void (*release)()) noexcept;

class WorkerPool {
public:
    static constexpr std::size_t uncapped = std::numeric_limits<std::size_t>::max();

    // At most cap workers at once, each with a stack that reserves
    // stack_bytes.
    explicit WorkerPool(std::size_t stack_bytes, std::chrono::milliseconds idle = std::chrono::seconds(3),
                        std::size_t cap = uncapped)
        : stack_bytes_(stack_bytes), idle_(idle), cap_(cap)
    {
    }
    // Ends the idle workers and waits for them; no work may be running.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Answers what work answers, run on a worker, waiting for one while the
    // pool is at its cap; what it throws is thrown again here, on the
    // caller's thread. On a worker of this pool the work runs in place.
    template <class Work>
    std::invoke_result_t<Work&> run(Work work, Waiting waiting = {})
    {
        if (serves_caller())
            return work();
        using Result = std::invoke_result_t<Work&>;
        struct Outcome {
            Work& work;
            std::optional<Result> result;
            std::exception_ptr failure;
        } outcome{work, std::nullopt, nullptr};
        Job job{[](void* o, std::size_t) {
                    Outcome& out = *static_cast<Outcome*>(o);
                    try {
                        out.result.emplace(out.work());
                    }
                    catch (...) {
                        out.failure = std::current_exception();
                    }
                },
                &outcome};
        hand_over(job, waiting);
        if (outcome.failure)
            std::rethrow_exception(outcome.failure);
        return std::move(*outcome.result);
    }

    // Runs work(index) on the caller, index 0, and at the same time on up to
    // helpers workers, as many as the cap leaves, each with an index of its own from 1 to helpers, and
    // returns when it has returned everywhere. Workers that cannot be had
    // leave the work to those that run, and their indexes unused, so that a
    // caller may keep what each index makes in a slot of its own. work must
    // not throw.
    template <class Work>
    void share(std::size_t helpers, Work& work, Waiting waiting = {})
    {
        share(
            helpers, [](void* w, std::size_t index) { (*static_cast<Work*>(w))(index); }, &work, waiting);
    }

    // Has an idle worker run work() after each half of its idle time, so
    // that what the work gives back when idle goes even when nobody calls;
    // work must not throw.
    void when_idle(void (*work)());

    // Workers alive, busy or idle.
    std::size_t workers() const;
    // The most workers that were ever busy at once.
    std::size_t most_busy() const;

private:
    // A job's procedure is given its argument and the index of its share.
    struct Job {
        void (*procedure)(void*, std::size_t);
        void* argument;
        std::size_t index = 0;
        bool done = false;
        ConditionVariable finished{};
    };

    struct Worker {
        WorkerPool* pool;
        Job* job = nullptr;
        ConditionVariable wake{};
    };

    void share(std::size_t helpers, void (*procedure)(void*, std::size_t), void* argument, Waiting waiting);
    void hand_over(Job& job, Waiting waiting);
    static void wait(std::unique_lock<SharedMutex>& lock, Job& job, Waiting waiting);
    // Under the lock: whether the job went to a worker; throws when none
    // could be started.
    bool begin(Job& job);
    void note_busy();
    bool serves_caller() const noexcept;
    static void work(void* worker);
    void serve(Worker& worker);

    std::size_t stack_bytes_;
    std::chrono::milliseconds idle_;
    std::size_t cap_;
    void (*idle_work_)() = nullptr;
    mutable SharedMutex lock_;
    std::vector<Worker*> idle_workers_;
    // Work handed over while the pool was at its cap, first come first served.
    std::deque<Job*> waiting_;
    std::size_t workers_ = 0;
    std::size_t busy_ = 0;
    std::size_t most_busy_ = 0;
    bool closing_ = false;
    ConditionVariable all_ended_;
};

}  // namespace lumo
