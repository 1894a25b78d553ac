// The bodies of the three worksheet functions over the character type, which
// the procedures of both widths share: each compiles its pattern through the
// cache of its character type and matches within a fresh step budget.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "lumo/array_call.h"
#include "lumo/interruption.h"
#include "lumo/oper.h"
#include "lumo/utility/worker_pool.h"
#include "regex/automaton_places.h"
#include "regex/lazy_dfa.h"
#include "regex/operations.h"
#include "regex/pattern_cache.h"

namespace regex {

// Where a call may match. A narrow call, whose subject has at most 255
// characters, matches on its caller's stack within the budget's depth. A wide
// call, whose subject may have 32,767, moves to a stack of its own (the
// matcher needs some 300 to 730 bytes of stack a character, by pattern and
// build: BENCHMARKS.md, "Workers and memory"): at once when what its
// matcher may read on one path (matched_length) is longer than the caller's
// stack would hold for most patterns, since finding out costs more than the
// move (unwinding a stack-deep failure takes a millisecond); otherwise when
// the caller's stack runs out.
enum class Stack { caller, may_move };

inline constexpr std::size_t caller_stack_characters = 768;
inline constexpr std::ptrdiff_t large_stack_depth = lumo::worker_stack_bytes - (std::size_t{1} << 20);

// The large stacks are the add-in's workers', which share out calls' cells:
// a cell on one of them matches where it is.
inline lumo::WorkerPool& matching_stacks()
{
    return lumo::cell_workers();
}

template <class Step>
auto on_large_stack(Step& step)
{
    return lumo::run_for_call(matching_stacks(), [&] {
        Bounded walk(StepBudget::default_steps, large_stack_depth);
        return step(walk);
    });
}

template <class Step>
auto bounded(Stack stack, std::size_t length, Step step)
{
    if (stack == Stack::may_move && length > caller_stack_characters)
        return on_large_stack(step);
    try {
        Bounded walk;
        return step(walk);
    }
    catch (const stack_exhausted&) {
        if (stack == Stack::caller)
            throw;
    }
    return on_large_stack(step);
}

// The pattern compiled under the syntax bits of flags, for the length of the call: from a view, or from a text that
// ends at its first null character.
template <class C, class Pattern>
[[gnu::always_inline]] inline typename PatternCache<C>::Borrowed compiled(Pattern pattern, std::int32_t flags)
{
    return pattern_cache<C>(flags).borrowed(pattern);
}

// The facility's answer to a yes-or-no question, when the pattern's lazy automaton can give it: a walk that needs
// no recursion, so that it stays on the caller's stack whatever the subject's length. The subject is a view, or a
// text that ends at its first null character.
template <class C, class Subject>
[[gnu::always_inline]] inline std::optional<bool> known_answer(const CompiledPattern<C>& regex, Question question,
                                                               Subject subject, std::int32_t flags)
{
    const LazyDfa<C>* dfa = regex.dfa();
    if (!dfa)
        return std::nullopt;
    StepBudget budget;
    return dfa->answer(question, subject, facility_flags(flags), budget);
}

// The facility's first match, when the pattern's lazy automaton tells where it begins and where it ends: walks that
// need neither the facility's matcher nor its recursion.
template <class C>
std::optional<typename LazyDfa<C>::Place> known_first_match(const CompiledPattern<C>& regex, text_view<C> subject,
                                                            std::int32_t flags)
{
    const LazyDfa<C>* dfa = regex.dfa();
    if (!dfa)
        return std::nullopt;
    StepBudget budget;
    return dfa->first_match(subject.data(), subject.data() + subject.size(), facility_flags(flags), budget);
}

// The most characters that the automaton walks to measure the facility's paths through a subject, before matching
// it on the caller's stack rather than moving it to a large one: the walk costs a few nanoseconds a character, the
// move tens of microseconds.
inline constexpr std::ptrdiff_t measured_characters = 8192;

// How much of the subject the facility's matcher may read on one path, as far as its stack goes: its length, the
// most states one attempt passes when no path loops (a state costs no more stack than a character read), or for a
// regular pattern how far the longest path goes, as the automaton tells when its walk reads at most
// measured_characters.
template <class C>
std::size_t matched_length(const CompiledPattern<C>& regex, text_view<C> subject, std::int32_t flags, Stack stack)
{
    if (stack != Stack::may_move || subject.size() <= caller_stack_characters)
        return subject.size();
    if (const auto deepest = regex.deepest_attempt())
        return std::min(subject.size(), *deepest);
    const LazyDfa<C>* dfa = regex.dfa();
    if (!dfa)
        return subject.size();
    StepBudget budget;
    return dfa->longest_path(subject, facility_flags(flags), measured_characters, budget).value_or(subject.size());
}

// Whether the whole subject matches, for subject and pattern both views or both texts that end at their first null
// character, as the narrow procedure has them: down a column the automaton answers reading those no further than
// the front's comparison and its walk need, where a view would first be measured.
template <class C, class Text>
bool matched(Text subject, Text pattern, std::int32_t flags, Stack stack)
{
    auto regex = compiled<C>(pattern, flags);
    if (const auto known = known_answer(*regex, Question::whole, subject, flags))
        return *known;
    const text_view<C> whole(subject);
    return bounded(stack, matched_length(*regex, whole, flags, stack),
                   [&](Bounded& walk) { return matches(walk, whole, *regex, flags); });
}

template <class C>
bool match(text_view<C> subject, text_view<C> pattern, std::int32_t flags, Stack stack)
{
    return matched<C>(subject, pattern, flags, stack);
}

template <class C>
bool match(const C* subject, const C* pattern, std::int32_t flags, Stack stack)
{
    return matched<C>(subject, pattern, flags, stack);
}

// The replaced text, up to one character past limit, in result: for a pattern without groups by the matches its
// automaton places where it can, else by the facility.
template <class C>
void replace(std::basic_string<C>& result, std::size_t limit, text_view<C> subject, text_view<C> pattern,
             text_view<C> format, std::int32_t flags, Stack stack)
{
    auto regex = compiled<C>(pattern, flags);
    if (const LazyDfa<C>* dfa = regex->dfa(); dfa && regex->mark_count() == 0) {
        result.clear();
        if (replaced_by_automaton(result, limit, *dfa, subject, format, flags))
            return;
    }
    if (known_answer(*regex, Question::any, subject, flags) == false) {
        // Without a match the facility copies the subject, unless told to copy nothing.
        result.assign(subject.substr(0, flags & REGEX_FORMAT_NO_COPY ? 0 : limit + 1));
        return;
    }
    bounded(stack, matched_length(*regex, subject, flags, stack), [&](Bounded& walk) {
        result.clear();
        replace_into(result, limit, walk, subject, *regex, format, flags);
        return true;
    });
}

// Refuses an answer of more rows than an array of the width holds.
template <class X>
void ensure_rows(std::size_t rows)
{
    if (rows > lumo::limits<X>::maxrows)
        throw std::length_error("The answer would have " + std::to_string(rows) + " rows, more than an array holds.");
}

// Rows of width texts each; #NULL! when there are none.
template <class X, class C>
XOPER<X> match_rows(const std::vector<std::basic_string_view<C>>& texts, std::size_t width)
{
    if (texts.empty())
        return XOPER<X>(lumo::xlerr{xlerrNull});
    ensure_rows<X>(texts.size() / width);
    XOPER<X> rows(texts.size() / width, width);
    for (std::size_t k = 0; k < texts.size(); ++k)
        rows[k] = XOPER<X>(texts[k]);
    return rows;
}

// Every match of the subject (for_every_match), a row each: the match when
// the pattern has no groups, else its groups along the row; #NULL! when
// nothing matches.
template <class X, class C>
XOPER<X> every_match(Bounded& walk, text_view<C> subject, const BasicRegex<C>& regex, std::int32_t flags)
{
    const std::size_t groups = regex.mark_count();
    std::vector<std::basic_string_view<C>> texts;
    for_every_match(walk, subject, regex, flags, [&](const auto& found) {
        for (std::size_t i = groups == 0 ? 0 : 1; i <= groups; ++i)
            texts.push_back(text_of(found[i]));
    });
    return match_rows<X>(texts, groups == 0 ? 1 : groups);
}

// The match when the pattern has no groups, else a column of its groups; #NULL! when nothing matched.
template <class X, class Results>
XOPER<X> search_answer(const Results& mr)
{
    if (mr.empty())
        return XOPER<X>(lumo::xlerr{xlerrNull});
    if (mr.size() == 1)
        return XOPER<X>(text_of(mr[0]));
    XOPER<X> groups(mr.size() - 1, 1);
    for (std::size_t i = 1; i < mr.size(); ++i)
        groups[i - 1] = XOPER<X>(text_of(mr[i]));
    return groups;
}

// Where the first match of a subject begins (none: nothing matches), and how far the facility's matcher may read
// from there, when the pattern's lazy automaton can tell, and the flags let the match be found from there
// (match_known_to_begin).
template <class C>
struct FirstMatchPlace {
    const C* start;
    const C* reach;
};

template <class C>
std::optional<FirstMatchPlace<C>> first_match_place(const CompiledPattern<C>& regex, text_view<C> subject,
                                                    std::int32_t flags)
{
    const LazyDfa<C>* dfa = regex.dfa();
    if (!dfa || (flags & (REGEX_MATCH_NOT_BOL | REGEX_MATCH_NOT_BOW)))
        return std::nullopt;
    const C* const first = subject.data();
    const C* const last = first + subject.size();
    const auto facility = facility_flags(flags);
    StepBudget budget;
    typename LazyDfa<C>::Attempts attempts(*dfa, first, last, facility, budget);
    const auto start = attempts.first_start();
    if (!start || !*start)
        return start ? std::optional(FirstMatchPlace<C>{nullptr, nullptr}) : std::nullopt;
    const auto there = *start == first ? facility : facility | std::regex_constants::match_prev_avail;
    const auto reach = dfa->reach(first, *start, last, there, budget);
    if (!reach)
        return std::nullopt;
    return FirstMatchPlace<C>{*start, *reach};
}

// The first match when the pattern has no groups, else a column of its
// groups; #NULL! when nothing matches; with REGEX_SEARCH_ALL, every match.
// A long subject's first match, where the pattern's automaton tells where it
// begins and how far the matcher may read from there, is found on the
// caller's stack when that is as short as a short subject, and so are every
// match of a subject whose paths all are (matched_length).
template <class X, class C>
XOPER<X> search(text_view<C> subject, text_view<C> pattern, std::int32_t flags, Stack stack)
{
    auto regex = compiled<C>(pattern, flags);
    if (const LazyDfa<C>* dfa = regex->dfa(); dfa && regex->mark_count() == 0) {
        if (flags & REGEX_SEARCH_ALL) {
            if (const auto places = every_place(*dfa, subject, flags))
                return match_rows<X>(*places, 1);
        }
        else if (const auto found = known_first_match(*regex, subject, flags)) {
            if (!found->begin)
                return XOPER<X>(lumo::xlerr{xlerrNull});
            return XOPER<X>(std::basic_string_view<C>(found->begin, found->end - found->begin));
        }
    }
    if (stack == Stack::may_move && subject.size() > caller_stack_characters && !(flags & REGEX_SEARCH_ALL)) {
        if (const auto place = first_match_place(*regex, subject, flags)) {
            if (!place->start)
                return XOPER<X>(lumo::xlerr{xlerrNull});
            const auto from = static_cast<std::size_t>(place->start - subject.data());
            return bounded(stack, static_cast<std::size_t>(place->reach - place->start), [&](Bounded& walk) {
                return search_answer<X>(match_known_to_begin(walk, subject, from, *regex, flags));
            });
        }
    }
    if (known_answer(*regex, Question::any, subject, flags) == false)
        return XOPER<X>(lumo::xlerr{xlerrNull});
    return bounded(stack, matched_length(*regex, subject, flags, stack), [&](Bounded& walk) {
        if (flags & REGEX_SEARCH_ALL)
            return every_match<X>(walk, subject, *regex, flags);
        return search_answer<X>(first_match(walk, subject, *regex, flags));
    });
}

}  // namespace regex
