/*
 * Decides when a running call must stop. Workers and the calling thread both read the stop flag,
 * but only the calling thread goes on to ask Excel, and a break it finds raises the flag for all.
 */
#include "lumo/interruption.h"

namespace lumo {

Interruption* Interruption::current() noexcept
{
    return thread_slot().call;
}

bool Interruption::stopping() noexcept
{
    if (stopped())
        return true;
    if (&thread_slot() != caller_)
        return false;
    const auto now = std::chrono::steady_clock::now();
    // The first check only starts the clock. If that is at 0 ms, a check at 15 ms asks nothing;
    // one at 25 ms polls and moves the next poll to 45 ms.
    if (next_poll_ == not_started) {
        next_poll_ = now + poll_period;
        return false;
    }
    if (now < next_poll_)
        return false;
    next_poll_ = now + poll_period;
    if (break_pending_())
        stop();
    return stopped();
}

void Interruption::check_current()
{
    Interruption* call = current();
    if (call && call->stopping())
        throw call_stopped();
}

Interruption::On::On(Interruption* call) noexcept : slot_(&thread_slot()), saved_(std::exchange(slot_->call, call)) {}

Interruption::On::~On()
{
    slot_->call = saved_;
}

// A tick comes after a poll period of waiting, so at least that long after the call began: the first one polls.
Waiting Interruption::waiting() noexcept
{
    return {[](void* argument) {
                auto* call = static_cast<Interruption*>(argument);
                // The earliest time point differs from not_started and lies before now, so
                // stopping() polls on this tick instead of starting the clock.
                if (call->next_poll_ == not_started)
                    call->next_poll_ = std::chrono::steady_clock::time_point::min();
                call->stopping();
            },
            this, poll_period};
}

std::string with_thousands(std::size_t count)
{
    const std::string digits = std::to_string(count);
    std::string text;
    for (std::size_t k = 0; k < digits.size(); ++k) {
        // For 4321 the comma falls at k = 1, where three digits remain.
        if (k > 0 && (digits.size() - k) % 3 == 0)
            text += ',';
        text += digits[k];
    }
    return text;
}

std::string stopped_text(std::size_t not_calculated, std::size_t cells)
{
    return "Esc stopped this call: " + with_thousands(not_calculated) + " of " + with_thousands(cells) +
           " cells were not calculated.";
}

}  // namespace lumo
