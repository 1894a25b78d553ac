// The add-in's hooks into the internals of the standard library's
// regular-expression facility (libstdc++'s std::__detail), all of them: the
// members through which it builds and applies bracket ranges, compares a
// back-reference with the text, visits the states of its matcher and finds
// the line ends of a multiline pattern, specialised for the add-in's traits
// (regex/traits.h) and counting iterators (regex/step_budget.h). Each comment
// gives the reason, and the header of libstdc++ 12 (under bits/) and the
// member that the hook replaces or mirrors. A unit that instantiates such a
// member before its specialisation is declared silently gets the library's
// own, so the add-in's pattern types are declared here, beside the hooks:
// whatever compiles or matches one of them sees every hook.
#pragma once

#include <algorithm>
#include <memory>

#include "regex/facility.h"
#include "regex/step_budget.h"
#include "regex/traits.h"

// The hooks copy and replace members whose names, shapes and neighbours
// belong to this release.
#if !defined(_GLIBCXX_RELEASE) || _GLIBCXX_RELEASE != 12
#error "regex/facility_hooks.h hooks into libstdc++ 12's regex internals: check each hook against this library's"
#endif

namespace regex {

// The add-in's patterns: the facility's over the add-in's traits.
template <class C>
using BasicRegex = std::basic_regex<C, traits<C>>;
using Regex = BasicRegex<char>;
using WideRegex = BasicRegex<wchar_t>;

namespace detail {
// The facility's matcher over counting iterators, in the depth-first mode
// that it runs for every pattern compiled without its own __polynomial
// option, as all of the add-in's are.
template <class C>
using CountingExecutor =
    std::__detail::_Executor<basic_counting_iterator<C>, std::allocator<std::sub_match<basic_counting_iterator<C>>>,
                             traits<C>, true>;
}  // namespace detail

}  // namespace regex

// Back-references (bits/regex_executor.tcc, _Backref_matcher). For any
// traits but std::regex_traits the facility compares traits.transform() of
// the two texts, two strings built on every attempt, and never without
// regard to case. This mirrors the library's partial specialisation for
// std::regex_traits, which compares the texts in place, character by
// character; without regard to case it compares the traits' canonical forms
// (translate_nocase) where the library's asks the locale's tolower.
template <class BiIter, class C>
struct std::__detail::_Backref_matcher<BiIter, regex::traits<C>> {
    _Backref_matcher(bool icase, const ::regex::traits<C>& traits) : icase_(icase), traits_(traits) {}

    bool _M_apply(BiIter expected_first, BiIter expected_last, BiIter actual_first, BiIter actual_last) const
    {
        if (!icase_)
            return std::equal(expected_first, expected_last, actual_first, actual_last);
        return std::equal(expected_first, expected_last, actual_first, actual_last,
                          [this](C a, C b) { return traits_.translate_nocase(a) == traits_.translate_nocase(b); });
    }

    bool icase_;
    const ::regex::traits<C>& traits_;
};

// A narrow bracket range's ends, with and without regard to case
// (bits/regex_compiler.h, _BracketMatcher::_M_make_range). The library
// refuses a range whose first end is greater than its last as a char, which
// is signed, so "[a-é]" and "[\x00-\xff]" would be out of order; the hook
// compares the bytes as unsigned, and keeps the ends as the library does.
template <>
void std::__detail::_BracketMatcher<regex::traits<char>, false, false>::_M_make_range(char first, char last);
template <>
void std::__detail::_BracketMatcher<regex::traits<char>, true, false>::_M_make_range(char first, char last);

// Whether a narrow bracket range holds a character, with regard to case
// (bits/regex_compiler.h, _RegexTranslator<_TraitsT, false, false>::
// _M_match_range): the library compares chars, which are signed; the hook
// compares the bytes as unsigned. Wide characters compare as their code
// units, so wide ranges need neither this hook nor the one above.
template <>
bool std::__detail::_RegexTranslator<regex::traits<char>, false, false>::_M_match_range(char first, char last,
                                                                                         char c) const;

// Whether a bracket range holds a character without regard to case
// (bits/regex_compiler.h, _RegexTranslator<_TraitsT, __icase, false>::
// _M_match_range, which calls _RegexTranslatorBase::_M_in_range_icase). The
// library tests whether the locale's lower or upper case of the character
// lies in the range; the hooks test whether some character of the range has
// the character's canonical form (regex::narrow_in_range_without_case,
// regex::in_range_without_case), as ECMAScript does, never the platform's
// case mapping, and compare narrow bytes as unsigned. Narrow ranges are
// tested only while a pattern compiles, as the library then fills a table
// for all 256 bytes; wide ones on every character a bracket tests.
template <>
bool std::__detail::_RegexTranslator<regex::traits<char>, true, false>::_M_match_range(char first, char last,
                                                                                        char c) const;
template <>
bool std::__detail::_RegexTranslator<regex::traits<wchar_t>, true, false>::_M_match_range(wchar_t first, wchar_t last,
                                                                                           wchar_t c) const;

// The end of compiling a pattern (bits/regex_automaton.tcc,
// _NFA::_M_eliminate_dummy, which the compiler calls once, when every state is
// in place): the library's own relinking past the placeholder states, followed
// by the analysis of where a match may start (regex/pattern_analysis.h, kept in
// the automaton's traits) and, for a wide pattern, the extra steps of each
// state whose bracket expression costs more than a step a character
// (traits<wchar_t>::extra_steps). The facility tests a wide
// character against a bracket by walking its ranges one by one (each, without
// regard to case, a search of the case tables), then its equivalence classes
// and negated classes (_BracketMatcher::_M_apply); a narrow bracket answers
// from a table of all 256 bytes that it fills while compiling, so it costs one
// step like any other state.
template <>
void std::__detail::_NFA<regex::traits<char>>::_M_eliminate_dummy();
template <>
void std::__detail::_NFA<regex::traits<wchar_t>>::_M_eliminate_dummy();

// The search of REGEX.SEARCH and REGEX.REPLACE (bits/regex_executor.tcc,
// _Executor::_M_search): the library's own, trying its matcher at the first
// position and then, under match_prev_avail, at each later one, except that
// it gives up at once on a subject without a character every match holds and
// passes over the positions where no match can begin (regex/start_positions.h);
// with a regular pattern of the cache's (regex/compiled_pattern.h), whose lazy
// automaton tells where a match begins, it tries its matcher only there.
// The positions passed over are those where the matcher would fail, and a
// failing attempt leaves nothing behind, so every answer is the library's;
// only the steps spent on those failures are saved.
template <>
bool regex::detail::CountingExecutor<char>::_M_search();
template <>
bool regex::detail::CountingExecutor<wchar_t>::_M_search();

// The dispatch of a state to its handler (bits/regex_executor.tcc,
// _Executor::_M_dfs): the library's own switch, preceded by a step of the
// call's budget, so that every state the matcher visits is charged, paths
// that touch no text included; a lookahead also pays a step for each state of
// the automaton, as the sub-search it sets up sizes a table by their number,
// and a wide bracket expression its extra steps. The library's first test,
// whether the state was visited, is left out: in the depth-first mode it is
// always false.
template <>
void regex::detail::CountingExecutor<char>::_M_dfs(_Match_mode mode, std::__detail::_StateIdT state);
template <>
void regex::detail::CountingExecutor<wchar_t>::_M_dfs(_Match_mode mode, std::__detail::_StateIdT state);

// Where a multiline ^ or $ may match (bits/regex_executor.h,
// _Executor::_M_is_line_terminator): after or before \n and \r, and in wide
// text also U+2028 and U+2029, as in ECMAScript. The library narrows the
// character through the locale's ctype facet on every test and knows \n and
// \r only.
template <>
bool regex::detail::CountingExecutor<char>::_M_is_line_terminator(char c) const;
template <>
bool regex::detail::CountingExecutor<wchar_t>::_M_is_line_terminator(wchar_t c) const;

// What a compiled pattern holds (bits/regex.h, basic_regex::_M_automaton, which
// is private to basic_regex and the facility's matchers): the facility's
// matcher named over this tag, which the add-in never matches with, reads it.
namespace regex::detail {
template <class C>
struct AutomatonReader;
}  // namespace regex::detail

template <class C>
class std::__detail::_Executor<regex::detail::AutomatonReader<C>*,
                               std::allocator<std::sub_match<regex::detail::AutomatonReader<C>*>>, regex::traits<C>,
                               true> {
public:
    using Automaton = std::__detail::_NFA<::regex::traits<C>>;

    static const Automaton& automaton(const ::regex::BasicRegex<C>& pattern) { return *pattern._M_automaton; }
};

namespace regex {

// The facility's compiled automaton of a pattern.
template <class C>
const std::__detail::_NFA<traits<C>>& automaton_of(const BasicRegex<C>& pattern)
{
    using Reader = std::__detail::_Executor<detail::AutomatonReader<C>*,
                                            std::allocator<std::sub_match<detail::AutomatonReader<C>*>>, traits<C>, true>;
    return Reader::automaton(pattern);
}

// An estimate of the bytes a compiled pattern holds: its states, and for
// each bracket expression the matcher the state keeps apart, with the blocks
// of its sets.
template <class C>
std::size_t compiled_bytes(const BasicRegex<C>& pattern)
{
    using std::__detail::_BracketMatcher;
    constexpr std::size_t bracket_blocks = 64;
    const auto& automaton = automaton_of(pattern);
    std::size_t bytes = sizeof(automaton) + automaton.size() * sizeof(automaton[0]);
    for (const auto& state : automaton) {
        if (state._M_opcode() != std::__detail::_S_opcode_match)
            continue;
        const auto& matcher = state._M_get_matcher();
        if (matcher.template target<_BracketMatcher<traits<C>, false, false>>() ||
            matcher.template target<_BracketMatcher<traits<C>, false, true>>())
            bytes += sizeof(_BracketMatcher<traits<C>, false, false>) + bracket_blocks;
        else if (matcher.template target<_BracketMatcher<traits<C>, true, false>>() ||
                 matcher.template target<_BracketMatcher<traits<C>, true, true>>())
            bytes += sizeof(_BracketMatcher<traits<C>, true, false>) + bracket_blocks;
    }
    return bytes;
}

}  // namespace regex
