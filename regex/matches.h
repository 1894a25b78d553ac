// Every match of a pattern in a subject, in order, as Perl and PCRE2's own
// demonstration program find them: after an empty match the next is sought
// from the same place, but not empty there, so that it may still be a longer
// match at that place or any match further on. PCRE2 steps over a whole
// character (a surrogate pair in UTF-16) to get further on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "regex/match_state.h"

namespace regex {

// Calls each(ovector) for every match until it answers false.
template <class C, class Each>
void for_each_match(MatchState<C>& state, const Pcre2Pattern<C>& pattern, std::basic_string_view<C> subject,
                    Each each)
{
    std::size_t start = 0;
    std::uint32_t options = 0;
    // Unlike the demonstration's anchored retry, the unanchored one finds the
    // same matches and keeps to the JIT, which takes no anchoring at match time.
    while (start <= subject.size() && state.found(pattern, subject, start, options)) {
        const std::size_t* ovector = state.ovector();
        if (!each(ovector))
            return;
        options = ovector[0] == ovector[1] ? PCRE2_NOTEMPTY_ATSTART : 0;
        start = ovector[1];
    }
}

}  // namespace regex
