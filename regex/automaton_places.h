// Every match, and REGEX.REPLACE, of a pattern without groups by the matches that its lazy automaton places
// (LazyDfa::first_match): the facility's own searches one after another (for_every_match's, and regex_replace's
// over its iterator of matches, each written out by the match's format) without the facility's matcher or its
// recursion. The iterators' searches are the facility's, written out below, and so are the format's rules
// (regex/match_format.h).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "regex/flags.h"
#include "regex/lazy_dfa.h"
#include "regex/operations.h"

namespace regex {

// Every match of the subject, in order, as for_every_match finds them: each search from where the last match ended,
// one character further after an empty match, under match_prev_avail past the first. None when the automaton does
// not answer.
template <class C>
std::optional<std::vector<std::basic_string_view<C>>> every_place(const LazyDfa<C>& dfa, text_view<C> subject,
                                                                  std::int32_t flags)
{
    namespace rc = std::regex_constants;
    if (!dfa.knows_ends())
        return std::nullopt;
    const auto first_flags = facility_flags(flags);
    const auto later_flags = first_flags | rc::match_prev_avail;
    const C* const first = subject.data();
    const C* const last = first + subject.size();
    StepBudget budget;
    std::vector<std::basic_string_view<C>> places;
    for (const C* from = first;;) {
        const auto found = dfa.first_match(from, last, from == first ? first_flags : later_flags, budget);
        if (!found)
            return std::nullopt;
        if (!found->begin)
            return places;
        places.emplace_back(found->begin, static_cast<std::size_t>(found->end - found->begin));
        if (found->end != found->begin)
            from = found->end;
        else if (found->end != last)
            from = found->end + 1;
        else
            return places;
    }
}

// The subject with its matches replaced, appended to text up to one character past limit, as replace_into does with
// the facility; false, with text to be discarded, when the automaton does not answer (its bounds, or a format left
// to the facility). Each search of the iterator is one of its own from where it starts, as the facility's iterator
// makes it: under match_prev_avail past the first, and after an empty match first one for a non-empty match there.
template <class C>
bool replaced_by_automaton(std::basic_string<C>& text, std::size_t limit, const LazyDfa<C>& dfa,
                           text_view<C> subject, text_view<C> format, std::int32_t flags)
{
    namespace rc = std::regex_constants;
    auto facility = facility_flags(flags);
    const bool sed = (facility & rc::format_sed) != 0;
    if (!dfa.knows_ends() || !plain_format(format, sed))
        return false;
    const bool copies = !(facility & rc::format_no_copy);
    const C* const first = subject.data();
    const C* const last = first + subject.size();
    StepBudget budget;
    const auto search = [&](const C* from, rc::match_flag_type under) {
        return dfa.first_match(from, last, under, budget);
    };
    auto found = search(first, facility);
    if (!found)
        return false;
    const C* prefix_first = first;
    const C* rest = first;
    while (found->begin) {
        const auto match = *found;
        if (copies)
            append_capped(text, limit, prefix_first, match.begin);
        // The match is group 0; a pattern without groups has no other.
        write_formatted(
            format, sed,
            [&](std::size_t n) {
                return n == 0 ? std::basic_string_view<C>(match.begin, static_cast<std::size_t>(match.end - match.begin))
                              : std::basic_string_view<C>();
            },
            std::basic_string_view<C>(prefix_first, static_cast<std::size_t>(match.begin - prefix_first)),
            std::basic_string_view<C>(match.end, static_cast<std::size_t>(last - match.end)),
            capped_appender(text, limit));
        rest = match.end;
        if (facility & rc::format_first_only)
            break;
        prefix_first = match.end;
        const C* from = match.end;
        if (match.begin == match.end) {
            if (from == last)
                break;
            if (!(found = search(from, facility | rc::match_not_null | rc::match_continuous)))
                return false;
            if (found->begin)
                continue;
            ++from;
        }
        facility |= rc::match_prev_avail;
        if (!(found = search(from, facility)))
            return false;
    }
    if (copies)
        append_capped(text, limit, rest, last);
    return true;
}

}  // namespace regex
