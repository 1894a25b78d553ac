// Work that needs more stack than its caller may have: the matcher recurses
// once per state it passes, so a long text needs megabytes, and nobody
// documents how much stack Excel gives its calculation threads. The work runs
// on a thread of its own, started for it with a large reserved stack, while
// the caller waits; nothing of it outlives the call. Such work must never call
// back into Excel: Excel answers only its own threads.
#pragma once

#include <cstddef>
#include <exception>
#include <optional>
#include <type_traits>

namespace lumo {

// Runs procedure(argument) on a new thread whose stack reserves stack_bytes
// and returns when it has ended; throws std::runtime_error when no thread
// could be started.
void run_on_new_thread(std::size_t stack_bytes, void (*procedure)(void*), void* argument);

// Answers what work answers, run on a new thread with stack_bytes of stack;
// what it throws is thrown again here, on the caller's thread.
template <class Work>
std::invoke_result_t<Work&> on_large_stack(std::size_t stack_bytes, Work work)
{
    using Result = std::invoke_result_t<Work&>;
    struct Job {
        Work& work;
        std::optional<Result> result;
        std::exception_ptr failure;
    } job{work, std::nullopt, nullptr};
    run_on_new_thread(
        stack_bytes,
        [](void* argument) {
            Job& j = *static_cast<Job*>(argument);
            try {
                j.result.emplace(j.work());
            }
            catch (...) {
                j.failure = std::current_exception();
            }
        },
        &job);
    if (job.failure)
        std::rethrow_exception(job.failure);
    return std::move(*job.result);
}

}  // namespace lumo
