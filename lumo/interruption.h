// Esc during a call. Excel learns of the key between formulas; a call that
// runs long must ask for itself whether a break is pending, and only from
// the thread Excel called. The call's Interruption does that: the calling
// thread polls Excel on a clock, at most once a poll period, wherever the
// work consults it (every few thousand matching steps, every chunk of cells,
// and while the caller waits for its workers); the add-in's own workers only
// read its stop flag. A break is asked for without clearing it, so that the
// rest of the recalculation stops too.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <exception>
#include <string>
#include <utility>

#include "lumo/thread_slot.h"
#include "lumo/utility/worker_pool.h"

namespace lumo {

// The failure of work that stopped because its call was interrupted.
class call_stopped : public std::exception {
public:
    const char* what() const noexcept override { return "Esc stopped this call."; }
};

// Whether Excel has a break pending (xlAbort without an argument, which leaves it pending).
bool excel_break_pending() noexcept;

class Interruption {
public:
    // The calling thread asks for a break at least this often while it works.
    static constexpr std::chrono::milliseconds poll_period{20};

    // The interruption of the call on this thread, which becomes its current one until it ends.
    // Inline, as every call makes one.
    explicit Interruption(bool (*break_pending)() = excel_break_pending) noexcept
        : break_pending_(break_pending), caller_(&thread_slot()), saved_(std::exchange(caller_->call, this))
    {
    }
    ~Interruption() { caller_->call = saved_; }
    Interruption(const Interruption&) = delete;
    Interruption& operator=(const Interruption&) = delete;

    // The interruption of the call this thread works for; none outside a call.
    static Interruption* current() noexcept;

    // Whether the call is to stop: on the calling thread, after asking Excel when a poll period has passed.
    bool stopping() noexcept;
    // Whether the stop flag is raised, without asking anyone.
    bool stopped() const noexcept { return stop_.load(std::memory_order_relaxed); }
    void stop() noexcept { stop_.store(true, std::memory_order_relaxed); }

    // Throws call_stopped when the current call, if any, is to stop.
    static void check_current();

    // Makes an interruption current on a worker's thread while the worker works for its call.
    class On {
    public:
        explicit On(Interruption* call) noexcept;
        ~On();
        On(const On&) = delete;
        On& operator=(const On&) = delete;

    private:
        ThreadSlot* slot_;
        Interruption* saved_;
    };

    // What the calling thread does while it waits for its workers: it keeps polling.
    Waiting waiting() noexcept;

private:
    // The poll period's clock starts at the call's first check, not when the call begins: most calls end before
    // they check at all, and reading the clock takes as long as reading a short call's arguments (under Wine it is a
    // system call). The first check of a caller waiting for its workers comes a poll period into the wait, and polls.
    static constexpr std::chrono::steady_clock::time_point not_started{};

    bool (*break_pending_)();
    std::chrono::steady_clock::time_point next_poll_ = not_started;
    std::atomic<bool> stop_{false};
    // The calling thread's slot, found once; it also tells the calling thread from the others, as no two threads
    // that run at once have the same one.
    ThreadSlot* caller_;
    Interruption* saved_;
};

// What work answers, run on a worker of the pool for the current call: the worker sees the call's stop flag, and
// the caller polls while it waits.
template <class Work>
auto run_for_call(WorkerPool& pool, Work work)
{
    Interruption* call = Interruption::current();
    return pool.run(
        [&] {
            Interruption::On on(call);
            return work();
        },
        call ? call->waiting() : Waiting{});
}

// The warning shown when Esc stopped a call with cells not calculated, e.g. "Esc stopped this call: 4,321 of
// 10,000 cells were not calculated."
std::string stopped_text(std::size_t not_calculated, std::size_t cells);

// A count with a comma between thousands.
std::string with_thousands(std::size_t count);

}  // namespace lumo
