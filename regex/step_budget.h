// Bounded matching. The facility backtracks, so one pattern can take
// exponential time on a short text, and it recurses once per state it passes,
// so one pattern can exhaust the stack. Two things spend the StepBudget of a
// call, which its counting iterators carry: the facility's matcher, one step
// for every state it visits (and, for a lookahead, one per state of the
// sub-search it sets up; for a wide bracket expression, more by the ranges and
// classes it tests), through a hook (regex/facility_hooks.h), and
// counting_iterator, one step whenever the facility compares a position or
// copies one. States bound the paths that touch no text, such as empty
// alternatives ending at a back-reference to a group that never matched;
// positions bound the work inside one state, such as comparing a
// back-reference with the text. Moves are free, and so are the facility's
// resets of its results by assignment, which are most of its copying. A call
// that spends its whole budget, or whose stack has grown past the budget's
// depth, fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <stdexcept>

namespace regex {

// The failure of a call that ran out of steps or of stack.
class budget_exhausted : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The failure of a call whose stack grew past the budget's depth: on a stack
// of its own with more room, the same call may succeed.
class stack_exhausted : public budget_exhausted {
public:
    using budget_exhausted::budget_exhausted;
};

class StepBudget {
public:
    // On a 255-character subject ordinary patterns spend a few thousand
    // steps, a failing search with a quadratic pattern some 230,000 and one
    // with an anchored cubic pattern 2.8 million. A step costs 2 to 13 ns, so
    // a call that spends the whole budget gives up within an eighth of a
    // second (BENCHMARKS.md, bench/regex_limits.cpp).
    static constexpr std::int64_t default_steps = 10'000'000;
    // Stack bytes the facility may use below the budget's own frame. Ordinary
    // patterns need up to 69 KB on a 255-character subject in the 32-bit
    // add-in; Excel's main thread has 1 MB for everything.
    static constexpr std::ptrdiff_t default_depth = 256 * 1024;

    // The stack is measured from where the budget is constructed, on the
    // thread that spends it.
    explicit StepBudget(std::int64_t steps = default_steps, std::ptrdiff_t depth = default_depth)
        : steps_(steps), left_(steps), depth_(depth), base_(stack_position())
    {
    }

    StepBudget(const StepBudget&) = delete;
    StepBudget& operator=(const StepBudget&) = delete;

    // The steps left and the stack are checked every check_interval steps:
    // every state visited spends one, so between two checks the stack grows
    // by at most 16 of the matcher's frames.
    void spend()
    {
        if ((--left_ & (check_interval - 1)) == 0)
            check();
    }

    // Spends many steps at once, checking at once; fails, as a single step
    // does, when they reach the end of the budget, spending only what is left.
    void spend(std::int64_t steps)
    {
        if (steps >= left_) {
            left_ = 0;
            out_of_steps();
        }
        left_ -= steps;
        check();
    }

    std::int64_t spent() const { return steps_ - left_; }

private:
    static constexpr std::int64_t check_interval = 16;

    // Where the stack is now; it grows down on every platform the add-in is
    // built for. A local's address, not the frame's: asking for the frame
    // address gives every function this is inlined into a frame pointer, and
    // in the 64-bit Windows build GCC describes the XMM registers saved by a
    // function whose frame pointer is set before a large frame at places
    // the unwinder does not read them from, so the function that catches a
    // failure thrown through the matcher went on with those registers
    // changed.
    static std::intptr_t stack_position()
    {
        std::intptr_t here = 0;
        here = reinterpret_cast<std::intptr_t>(&here);
        return here;
    }

    void check()
    {
        if (left_ <= 0)
            out_of_steps();
        if (base_ - stack_position() > depth_)
            out_of_stack();
        if (--checks_before_poll_ == 0)
            poll();
    }

    // Every this many checks, some 4,096 steps or a few microseconds, the budget asks whether its call is to stop
    // (Esc): often enough to stop within a poll period, seldom enough to cost nothing.
    static constexpr int poll_checks = 256;
    void poll();

    [[noreturn]] void out_of_steps() const;
    [[noreturn]] void out_of_stack() const;

    std::int64_t steps_;
    std::int64_t left_;
    std::ptrdiff_t depth_;
    std::intptr_t base_;
    int checks_before_poll_ = poll_checks;
};

// A random-access iterator over the characters of a subject that spends a step
// of its budget on every comparison and copy; the budget must outlive it.
// Each iterator carries its call's budget, so calls on many threads at once
// spend their own without a lookup. An iterator without a budget
// (default-constructed, as the facility copies when it sizes its results)
// spends nothing.
template <class C>
class basic_counting_iterator {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = C;
    using difference_type = std::ptrdiff_t;
    using pointer = const C*;
    using reference = const C&;

    basic_counting_iterator() = default;
    basic_counting_iterator(const C* p, StepBudget& budget) : p_(p), budget_(&budget) {}

    basic_counting_iterator(const basic_counting_iterator& o) : p_(o.p_), budget_(o.budget_) { spend(); }
    basic_counting_iterator& operator=(const basic_counting_iterator&) = default;

    reference operator*() const { return *p_; }
    reference operator[](difference_type n) const { return p_[n]; }

    basic_counting_iterator& operator++()
    {
        ++p_;
        return *this;
    }
    basic_counting_iterator operator++(int)
    {
        basic_counting_iterator old = *this;
        ++*this;
        return old;
    }
    basic_counting_iterator& operator--()
    {
        --p_;
        return *this;
    }
    basic_counting_iterator operator--(int)
    {
        basic_counting_iterator old = *this;
        --*this;
        return old;
    }
    basic_counting_iterator& operator+=(difference_type n)
    {
        p_ += n;
        return *this;
    }
    basic_counting_iterator& operator-=(difference_type n) { return *this += -n; }
    friend basic_counting_iterator operator+(basic_counting_iterator i, difference_type n) { return i += n; }
    friend basic_counting_iterator operator+(difference_type n, basic_counting_iterator i) { return i += n; }
    friend basic_counting_iterator operator-(basic_counting_iterator i, difference_type n) { return i -= n; }
    friend difference_type operator-(const basic_counting_iterator& a, const basic_counting_iterator& b)
    {
        return a.p_ - b.p_;
    }

    friend bool operator==(const basic_counting_iterator& a, const basic_counting_iterator& b)
    {
        a.spend();
        return a.p_ == b.p_;
    }
    friend auto operator<=>(const basic_counting_iterator& a, const basic_counting_iterator& b)
    {
        a.spend();
        return a.p_ <=> b.p_;
    }

    const C* base() const { return p_; }
    StepBudget* budget() const { return budget_; }

private:
    void spend() const
    {
        if (budget_)
            budget_->spend();
    }

    const C* p_ = nullptr;
    StepBudget* budget_ = nullptr;
};

using counting_iterator = basic_counting_iterator<char>;

}  // namespace regex
