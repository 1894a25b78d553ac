#include "regex/facility_hooks.h"
#include "regex/pattern_analysis.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace regex {

namespace {

using std::__detail::_StateIdT;

template <class C>
using Automaton = std::__detail::_NFA<traits<C>>;

// The matcher of a literal character compiled with regard to case, which matches that character alone.
template <class C>
using LiteralMatcher = std::__detail::_CharMatcher<traits<C>, false, false>;

// A character's literal matcher, if the state matches with one.
template <class C>
const LiteralMatcher<C>* literal(const Automaton<C>& automaton, _StateIdT state)
{
    const auto& s = automaton[static_cast<std::size_t>(state)];
    if (s._M_opcode() != std::__detail::_S_opcode_match)
        return nullptr;
    return s._M_get_matcher().template target<LiteralMatcher<C>>();
}

// Calls visit for each state that a state leads to within the match itself: a lookahead's own automaton (its
// alternative) reads text that is no part of the match, so it is left out, and the accepting state leads nowhere.
template <class C, class Visit>
void successors(const Automaton<C>& automaton, _StateIdT state, Visit visit)
{
    const auto& s = automaton[static_cast<std::size_t>(state)];
    switch (s._M_opcode()) {
    case std::__detail::_S_opcode_alternative:
    case std::__detail::_S_opcode_repeat:
        visit(s._M_next);
        visit(s._M_alt);
        break;
    case std::__detail::_S_opcode_accept:
        break;
    default:
        visit(s._M_next);
    }
}

// Whether a path from the start reaches the accepting state without passing the avoided state.
template <class C>
bool accepts_without(const Automaton<C>& automaton, _StateIdT avoided)
{
    std::vector<bool> seen(automaton.size());
    std::vector<_StateIdT> todo{automaton._M_start()};
    while (!todo.empty()) {
        const _StateIdT state = todo.back();
        todo.pop_back();
        if (state < 0 || state == avoided || seen[static_cast<std::size_t>(state)])
            continue;
        seen[static_cast<std::size_t>(state)] = true;
        if (automaton[static_cast<std::size_t>(state)]._M_opcode() == std::__detail::_S_opcode_accept)
            return true;
        successors(automaton, state, [&](_StateIdT next) { todo.push_back(next); });
    }
    return false;
}

// The literal characters that every path to the accepting state passes, so that every match holds them: those
// of the first few literals of the pattern, which bound the cost of a long one, and a few of them at most, each of
// which a search looks for.
template <class C>
void keep_required(StartPositions<C>& starts, const Automaton<C>& automaton)
{
    constexpr int literals_tried = 16;
    constexpr std::size_t most_kept = 3;
    int tried = 0;
    for (std::size_t state = 0; state < automaton.size() && tried < literals_tried; ++state) {
        const auto* matcher = literal(automaton, static_cast<_StateIdT>(state));
        if (!matcher)
            continue;
        ++tried;
        auto& required = starts.required;
        if (std::find(required.begin(), required.end(), matcher->_M_ch) == required.end() &&
            !accepts_without(automaton, static_cast<_StateIdT>(state))) {
            required.push_back(matcher->_M_ch);
            if (required.size() == most_kept)
                return;
        }
    }
}

// Adds what the matcher of a state that may read a match's first character accepts: a literal its character, any
// other the characters below 256 it accepts and, for wide text, the state itself for the units above (a bracket that
// costs extra steps, regex/facility_hooks.h, every character).
template <class C>
void add_first(StartPositions<C>& starts, const Automaton<C>& automaton, _StateIdT state)
{
    if (const auto* matcher = literal(automaton, state)) {
        const std::uint32_t code = unit_code(matcher->_M_ch);
        if (code < starts.low.size())
            starts.low[code] = true;
        else
            starts.high_units.push_back(matcher->_M_ch);
        return;
    }
    if constexpr (sizeof(C) > 1) {
        const auto& extra_steps = automaton._M_traits.extra_steps;
        if (!extra_steps.empty() && extra_steps[static_cast<std::size_t>(state)] != 0) {
            // Asking such a bracket here would cost its extra steps unspent, and about 256 characters as much as
            // compiling it, or more: it may begin a match with any character.
            starts.low.fill(true);
            return;
        }
        starts.high_states.push_back(state);
    }
    const auto& matcher = automaton[static_cast<std::size_t>(state)]._M_get_matcher();
    for (std::size_t code = 0; code < starts.low.size(); ++code)
        starts.low[code] = starts.low[code] || matcher(static_cast<C>(code));
}

// The states that may read a match's first character, or none when a match may read none (the pattern can
// match the empty text) or its first may be a back-reference's. A ^ passes only after a line terminator in a
// multiline pattern and never past a search's first position otherwise, as the facility's matcher then knows
// the character before; $, \b and lookaheads test without reading and are passed as if they held.
template <class C>
bool first_states(StartPositions<C>& starts, const Automaton<C>& automaton, std::vector<_StateIdT>& first)
{
    constexpr auto multiline = std::regex_constants::ECMAScript | std::regex_constants::multiline;
    const bool is_multiline = (automaton._M_options() & multiline) == multiline;
    std::vector<bool> seen(automaton.size());
    std::vector<_StateIdT> todo{automaton._M_start()};
    while (!todo.empty()) {
        const _StateIdT state = todo.back();
        todo.pop_back();
        if (state < 0 || seen[static_cast<std::size_t>(state)])
            continue;
        seen[static_cast<std::size_t>(state)] = true;
        switch (automaton[static_cast<std::size_t>(state)]._M_opcode()) {
        case std::__detail::_S_opcode_match:
            first.push_back(state);
            break;
        case std::__detail::_S_opcode_line_begin_assertion:
            starts.after_line_break = starts.after_line_break || is_multiline;
            break;
        case std::__detail::_S_opcode_alternative:
        case std::__detail::_S_opcode_repeat:
        case std::__detail::_S_opcode_subexpr_begin:
        case std::__detail::_S_opcode_subexpr_end:
        case std::__detail::_S_opcode_line_end_assertion:
        case std::__detail::_S_opcode_word_boundary:
        case std::__detail::_S_opcode_subexpr_lookahead:
        case std::__detail::_S_opcode_dummy:
            successors(automaton, state, [&](_StateIdT next) { todo.push_back(next); });
            break;
        default:
            return false;
        }
    }
    return true;
}

// The characters that may begin a match, kept when they are few enough that asking saves time: testing a
// character costs about what the facility's matcher spends to fail on one that cannot begin a match.
template <class C>
void keep_first(StartPositions<C>& starts, const Automaton<C>& automaton)
{
    constexpr std::size_t most_kept = 192;
    std::vector<_StateIdT> first;
    if (!first_states(starts, automaton, first))
        return;
    for (_StateIdT state : first)
        add_first(starts, automaton, state);
    const auto low = static_cast<std::size_t>(std::count(starts.low.begin(), starts.low.end(), true));
    if (low + starts.high_units.size() > most_kept)
        return;
    starts.skips = true;
    const bool high_matchers = !starts.high_states.empty();
    starts.never = low + starts.high_units.size() == 0 && !high_matchers && !starts.after_line_break;
    if (low + starts.high_units.size() == 1 && !high_matchers) {
        starts.single = true;
        starts.single_unit = starts.high_units.empty()
                                 ? static_cast<C>(std::find(starts.low.begin(), starts.low.end(), true) -
                                                  starts.low.begin())
                                 : starts.high_units.front();
    }
}

}  // namespace

template <class C>
StartPositions<C> analysed(const Automaton<C>& automaton)
{
    StartPositions<C> starts;
    keep_required(starts, automaton);
    keep_first(starts, automaton);
    return starts;
}

template StartPositions<char> analysed(const Automaton<char>&);
template StartPositions<wchar_t> analysed(const Automaton<wchar_t>&);

}  // namespace regex
