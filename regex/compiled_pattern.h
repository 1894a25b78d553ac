// A compiled pattern as the pattern cache keeps it: the facility's, and beside it the lazy automaton that answers
// yes-or-no questions about it without the facility (regex/lazy_dfa.h), which grows as calls use it.
#pragma once

#include "regex/facility_hooks.h"
#include "regex/lazy_dfa.h"

namespace regex {

template <class C>
class CompiledPattern : public BasicRegex<C> {
public:
    template <class It>
    CompiledPattern(It first, It last, std::regex_constants::syntax_option_type syntax)
        : BasicRegex<C>(first, last, syntax), dfa_(*this)
    {
    }

    const LazyDfa<C>& dfa() const { return dfa_; }

private:
    LazyDfa<C> dfa_;
};

}  // namespace regex
