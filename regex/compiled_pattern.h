// A compiled pattern as the pattern cache keeps it: the facility's, and beside it the lazy automaton that answers
// yes-or-no questions about it without the facility (regex/lazy_dfa.h), made when a call first asks one of a
// regular pattern, and grown as calls use it. The facility's search with this pattern asks the automaton whether a
// match begins at a position before it tries its matcher there (regex/facility_hooks.h): the compiled automaton's
// traits name the pattern that keeps them, and a search asks only when the pattern it was given is that one, not a
// copy that shares the automaton.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>

#include "regex/attempt_depth.h"
#include "regex/facility_hooks.h"
#include "regex/lazy_dfa.h"

namespace regex {

template <class C>
class CompiledPattern : public BasicRegex<C> {
public:
    template <class It>
    CompiledPattern(It first, It last, std::regex_constants::syntax_option_type syntax)
        : BasicRegex<C>(first, last, syntax),
          regular_(is_regular(*this)),
          deepest_attempt_(regex::deepest_attempt(*this))
    {
        automaton_of(*this)._M_traits.compiled = this;
    }
    ~CompiledPattern() { delete dfa_.load(std::memory_order_relaxed); }
    CompiledPattern(const CompiledPattern&) = delete;
    CompiledPattern& operator=(const CompiledPattern&) = delete;

    // The automaton, or none for a pattern that is not regular.
    const LazyDfa<C>* dfa() const
    {
        if (!regular_)
            return nullptr;
        if (const LazyDfa<C>* made = dfa_.load(std::memory_order_acquire))
            return made;
        auto fresh = std::make_unique<LazyDfa<C>>(*this);
        LazyDfa<C>* expected = nullptr;
        if (dfa_.compare_exchange_strong(expected, fresh.get(), std::memory_order_acq_rel))
            return fresh.release();
        return expected;
    }

    // The most states one attempt of the matcher passes, when no path loops (regex/attempt_depth.h).
    std::optional<std::size_t> deepest_attempt() const { return deepest_attempt_; }

private:
    bool regular_;
    std::optional<std::size_t> deepest_attempt_;
    mutable std::atomic<LazyDfa<C>*> dfa_{nullptr};
};

}  // namespace regex
