// What a compiled pattern can never match, found once, when the pattern
// compiles (regex/facility_hooks.h keeps it in the compiled pattern's traits,
// so that the pattern caches keep it with the pattern): where a match can
// start (regex/start_positions.h) and a character every match holds. The
// analysis walks the facility's own automaton and asks its own matchers, so
// it holds for the syntax the pattern was compiled with; where it cannot
// tell (a back-reference first, a pattern that may match the empty text, a
// case-insensitive literal) it claims nothing.
#pragma once

#include "regex/facility_hooks.h"
#include "regex/start_positions.h"

namespace regex {

template <class C>
StartPositions<C> analysed(const std::__detail::_NFA<traits<C>>& automaton);

// What the analysis found for a compiled pattern.
template <class C>
const StartPositions<C>& start_positions(const BasicRegex<C>& pattern)
{
    return automaton_of(pattern)._M_traits.starts;
}

}  // namespace regex
