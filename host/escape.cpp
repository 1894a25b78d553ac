/*
 * Tracks scripted presses of Esc and the break each one leaves pending. No timer runs: a delayed
 * press is worked out from the clock whenever a poll, a query, a returning call or a report comes
 * by. The mutex guards the state, while two atomics let the frequent checks return early without
 * it.
 */
#include "host/escape.h"

#include <algorithm>

namespace host {

void Escape::press_after(clock::duration delay)
{
    std::lock_guard lock(mutex_);
    delay_ = delay;
    // The delay counts from the next call to begin, not from one seen earlier.
    first_call_.reset();
    watched_ = true;
}

void Escape::press_at_poll(std::size_t poll)
{
    std::lock_guard lock(mutex_);
    // After 3 polls, a poll of 1 sets the press for the 4th.
    press_poll_ = polls_ + poll;
    watched_ = true;
}

void Escape::press()
{
    std::lock_guard lock(mutex_);
    watched_ = true;
    press_at(clock::now());
}

bool Escape::poll(bool clear)
{
    std::lock_guard lock(mutex_);
    const clock::time_point now = clock::now();
    ++polls_;
    if (!pressed_ && press_poll_ == polls_)
        press_at(now);
    settle(now);
    const bool was_pending = pending_;
    polls_pending_ += was_pending ? 1 : 0;
    if (clear)
        pending_ = false;
    return was_pending;
}

bool Escape::pending()
{
    if (!watched_)
        return false;
    if (pending_)
        return true;
    std::lock_guard lock(mutex_);
    settle(clock::now());
    return pending_;
}

Escape::clock::time_point Escape::call_began()
{
    if (!watched_)
        return {};
    const clock::time_point now = clock::now();
    std::lock_guard lock(mutex_);
    if (!first_call_)
        first_call_ = now;
    return now;
}

void Escape::call_returned(clock::time_point began)
{
    if (!watched_)
        return;
    const clock::time_point now = clock::now();
    std::lock_guard lock(mutex_);
    settle(now);
    // The longest wait is kept: calls returning 2 and 5 seconds after the press leave 5.
    if (pressed_ && began <= *pressed_ && *pressed_ <= now)
        time_to_return_ = std::max(time_to_return_.value_or(clock::duration::zero()), now - *pressed_);
}

Escape::Report Escape::report()
{
    std::lock_guard lock(mutex_);
    settle(clock::now());
    Report r;
    r.pressed = pressed_.has_value();
    r.pending = pending_;
    if (pressed_ && first_call_ && *first_call_ <= *pressed_)
        r.pressed_after_first_call = *pressed_ - *first_call_;
    r.time_to_return = time_to_return_;
    r.polls = polls_;
    r.polls_pending = polls_pending_;
    return r;
}

void Escape::reset()
{
    std::lock_guard lock(mutex_);
    watched_ = false;
    pending_ = false;
    delay_.reset();
    press_poll_.reset();
    first_call_.reset();
    pressed_.reset();
    time_to_return_.reset();
    polls_ = 0;
    polls_pending_ = 0;
}

void Escape::settle(clock::time_point now)
{
    // The press is dated to its scripted moment, not to its discovery: a first call at 10 s with a
    // delay of 2 s, settled at 15 s, was pressed at 12 s.
    if (!pressed_ && delay_ && first_call_ && now >= *first_call_ + *delay_)
        press_at(*first_call_ + *delay_);
}

void Escape::press_at(clock::time_point moment)
{
    pressed_ = moment;
    pending_ = true;
    time_to_return_.reset();
}

}  // namespace host
