// Bounded matching. The facility backtracks, so one pattern can take
// exponential time on a short text, and it recurses once per state it passes,
// so one pattern can exhaust the stack. It walks the subject through
// counting_iterator, which spends one step of a StepBudget on every operation:
// moving, comparing, reading or storing a position. A call that spends its
// whole budget, or whose stack has grown past the budget's depth, fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#if defined(_MSC_VER)
#include <intrin.h>
#endif

namespace regex {

// The failure of a call that ran out of steps or of stack.
class budget_exhausted : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class StepBudget {
public:
    // Ordinary patterns spend a few thousand steps on a 255-character subject,
    // a failing search with a quadratic pattern some 300,000; a step costs
    // 3 to 7 ns, so a call that spends the whole budget gives up within about
    // 0.15 s (BENCHMARKS.md, bench/regex_limits.cpp).
    static constexpr std::uint64_t default_steps = 20'000'000;
    // Stack bytes the facility may use below the budget's own frame. Ordinary
    // patterns need up to 64 KB on a 255-character subject in the 32-bit
    // add-in (93 KB in a 64-bit build); Excel's main thread has 1 MB for
    // everything.
    static constexpr std::ptrdiff_t default_depth = 256 * 1024;

    explicit StepBudget(std::uint64_t steps = default_steps, std::ptrdiff_t depth = default_depth)
        : steps_(steps), left_(steps), depth_(depth), base_(stack_position())
    {
    }

    StepBudget(const StepBudget&) = delete;
    StepBudget& operator=(const StepBudget&) = delete;

    void spend()
    {
        if (--left_ == 0)
            out_of_steps();
        if (base_ - stack_position() > depth_)
            out_of_stack();
    }

    std::uint64_t spent() const { return steps_ - left_; }

private:
    // Where the stack is now; it grows down on every platform the add-in is
    // built for.
    static std::intptr_t stack_position()
    {
#if defined(_MSC_VER)
        return reinterpret_cast<std::intptr_t>(_AddressOfReturnAddress());
#else
        return reinterpret_cast<std::intptr_t>(__builtin_frame_address(0));
#endif
    }

    [[noreturn]] void out_of_steps() const;
    [[noreturn]] void out_of_stack() const;

    std::uint64_t steps_;
    std::uint64_t left_;
    std::ptrdiff_t depth_;
    std::intptr_t base_;
};

// A random-access iterator over the characters of a subject that spends a step
// of its budget on every operation. Distances are free, so that the length of
// a match costs nothing.
class counting_iterator {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    counting_iterator() = default;
    counting_iterator(const char* p, StepBudget& budget) : p_(p), budget_(&budget) {}

    counting_iterator(const counting_iterator&) = default;
    counting_iterator& operator=(const counting_iterator& o)
    {
        p_ = o.p_;
        budget_ = o.budget_;
        spend();
        return *this;
    }

    reference operator*() const
    {
        spend();
        return *p_;
    }
    reference operator[](difference_type n) const
    {
        spend();
        return p_[n];
    }

    counting_iterator& operator++()
    {
        spend();
        ++p_;
        return *this;
    }
    counting_iterator operator++(int)
    {
        counting_iterator old = *this;
        ++*this;
        return old;
    }
    counting_iterator& operator--()
    {
        spend();
        --p_;
        return *this;
    }
    counting_iterator operator--(int)
    {
        counting_iterator old = *this;
        --*this;
        return old;
    }
    counting_iterator& operator+=(difference_type n)
    {
        spend();
        p_ += n;
        return *this;
    }
    counting_iterator& operator-=(difference_type n) { return *this += -n; }
    friend counting_iterator operator+(counting_iterator i, difference_type n) { return i += n; }
    friend counting_iterator operator+(difference_type n, counting_iterator i) { return i += n; }
    friend counting_iterator operator-(counting_iterator i, difference_type n) { return i -= n; }
    friend difference_type operator-(const counting_iterator& a, const counting_iterator& b) { return a.p_ - b.p_; }

    friend bool operator==(const counting_iterator& a, const counting_iterator& b)
    {
        a.spend();
        return a.p_ == b.p_;
    }
    friend auto operator<=>(const counting_iterator& a, const counting_iterator& b)
    {
        a.spend();
        return a.p_ <=> b.p_;
    }

    const char* base() const { return p_; }

private:
    void spend() const
    {
        if (budget_)
            budget_->spend();
    }

    const char* p_ = nullptr;
    StepBudget* budget_ = nullptr;
};

}  // namespace regex
