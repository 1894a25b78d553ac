// The user's Esc key. Pressed at a scripted moment, it makes a break pending,
// which the add-in sees through xlAbort and which stops a batch before its
// next cell, as Esc stops Excel's recalculation. The key is watched only once
// a press is scripted, so that a run without one pays an atomic load per call.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>

namespace host {

class Escape {
public:
    using clock = std::chrono::steady_clock;

    struct Report {
        bool pressed = false;
        bool pending = false;
        // From the start of the first call to the press; none when the key
        // was pressed before any call.
        std::optional<clock::duration> pressed_after_first_call;
        // From the press to the return of the last call that was running
        // then; none when no call was.
        std::optional<clock::duration> time_to_return;
        std::size_t polls = 0;          // xlAbort calls
        std::size_t polls_pending = 0;  // of them, those answered with a break pending
    };

    // Esc is pressed that long after the next call of a worksheet function
    // begins, or at the given xlAbort call (1 for the next one): once, at
    // whichever scripted moment comes first, unless it was pressed before.
    // Or it is pressed right away, again if need be. The report is the last
    // press's.
    void press_after(clock::duration delay);
    void press_at_poll(std::size_t poll);
    void press();

    // xlAbort, one more poll: whether a break is pending; with clear, the
    // break ends after the answer.
    bool poll(bool clear);

    // Whether a break is pending, without counting a poll.
    bool pending();

    // Around each call of a worksheet function, so that the first one starts
    // the clock of press_after and the ones running at the press time their return.
    clock::time_point call_began();
    void call_returned(clock::time_point began);

    Report report();

    // Nothing scripted, pressed or counted.
    void reset();

private:
    // Presses the key when its scripted moment has come; under the lock.
    void settle(clock::time_point now);
    void press_at(clock::time_point moment);

    std::atomic<bool> watched_{false};
    std::atomic<bool> pending_{false};
    std::mutex mutex_;
    std::optional<clock::duration> delay_;
    std::optional<std::size_t> press_poll_;
    std::optional<clock::time_point> first_call_;
    std::optional<clock::time_point> pressed_;
    std::optional<clock::duration> time_to_return_;
    std::size_t polls_ = 0;
    std::size_t polls_pending_ = 0;
};

}  // namespace host
