// A pool of worker threads of the add-in's own, each with a stack that
// reserves as much as the pool was made with. Callers hand them work in two
// ways: work that needs more stack than its caller may have (the matcher
// recurses once per state it passes, so a long text needs megabytes, and
// nobody documents how much stack Excel gives its calculation threads) runs
// on one worker while the caller waits; work shared out (the cells of a call
// over many) runs on the caller and on several workers at once. The workers
// are kept for the next piece of work, since a fresh thread costs its start
// and a page fault for every page of stack the work touches (milliseconds
// for a long text), and end after a few idle seconds. Work done there must
// never call back into Excel: Excel answers only its own threads.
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

// What a caller does while it waits for its workers: tick(argument) once a
// period, for a caller that must stay responsive. Nothing by default.
struct Waiting {
    void (*tick)(void*) = nullptr;
    void* argument = nullptr;
    std::chrono::milliseconds period{0};
};

class WorkerPool {
public:
    explicit WorkerPool(std::size_t stack_bytes, std::chrono::milliseconds idle = std::chrono::seconds(3))
        : stack_bytes_(stack_bytes), idle_(idle)
    {
    }
    // Ends the idle workers and waits for them; no work may be running.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Answers what work answers, run on a worker; what it throws is thrown
    // again here, on the caller's thread.
    template <class Work>
    std::invoke_result_t<Work&> run(Work work, Waiting waiting = {})
    {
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
    // helpers workers, each with an index of its own from 1 to helpers, and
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

    // Workers alive, busy or idle.
    std::size_t workers() const;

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
