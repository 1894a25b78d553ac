/*
 * Replaces chosen members of libstdc++'s regular-expression templates with explicit
 * specialisations for the add-in's traits. While a pattern compiles, bracket ranges are checked;
 * once its automaton is complete, placeholders are bypassed and the start positions, with a wide
 * pattern's extra steps, are stored in its traits. A search reads them there, asks the lazy
 * automaton where one applies, and runs the matcher from the positions left. Each state the
 * matcher visits passes through one dispatch, which charges the step budget carried by the text
 * iterator before it handles the state, and charges a lookahead the automaton's size besides.
 */
#include "regex/facility_hooks.h"

#include "regex/compiled_pattern.h"
#include "regex/pattern_analysis.h"

#include <cstdint>
#include <functional>
#include <vector>

// Both forms of a narrow bracket expression, with and without regard to
// case.
#define REGEX_UNSIGNED_RANGE(icase)                                                                          \
    template <>                                                                                              \
    void std::__detail::_BracketMatcher<regex::traits<char>, icase, false>::_M_make_range(char first,       \
                                                                                           char last)        \
    {                                                                                                        \
        if (::regex::code(first) > ::regex::code(last))                                                     \
            std::__throw_regex_error(std::regex_constants::error_range, "Invalid range in bracket expression."); \
        _M_range_set.emplace_back(first, last);                                                              \
    }

// The ends are compared through regex::code and not as plain char: where char is signed, the byte
// 0xE9 is -23 and so below 'a' (97), and a plain comparison would refuse the range from 'a' to
// 0xE9. A range of one character, with equal ends, is accepted.
REGEX_UNSIGNED_RANGE(false)
REGEX_UNSIGNED_RANGE(true)

template <>
bool std::__detail::_RegexTranslator<regex::traits<char>, false, false>::_M_match_range(char first, char last,
                                                                                         char c) const
{
    // Has to order characters as the check in _M_make_range does, or a range accepted there could
    // turn out to hold nothing here.
    return ::regex::code(first) <= ::regex::code(c) && ::regex::code(c) <= ::regex::code(last);
}

// The form without regard to case, for narrow brackets. The callee takes both ends before the
// character, as this member does, whereas the form with regard to case compares in place.
template <>
bool std::__detail::_RegexTranslator<regex::traits<char>, true, false>::_M_match_range(char first, char last,
                                                                                        char c) const
{
    return ::regex::narrow_in_range_without_case(first, last, c);
}

template <>
bool std::__detail::_RegexTranslator<regex::traits<wchar_t>, true, false>::_M_match_range(wchar_t first, wchar_t last,
                                                                                           wchar_t c) const
{
    // Where wchar_t is wider than UTF-16, a unit past U+FFFF has no case.
    const auto units = static_cast<std::uint32_t>(c) | static_cast<std::uint32_t>(first) |
                       static_cast<std::uint32_t>(last);
    // Or-ing the three values lets one shift test them all: a single 0x1F600 among them leaves 1
    // after the shift, and the range is then compared as it stands. Where wchar_t has 16 bits the
    // shift always gives 0.
    if (units >> 16 != 0)
        return first <= c && c <= last;
    // The casts lose nothing here, since the test above has shown that all three values fit in 16
    // bits.
    return ::regex::in_range_without_case(static_cast<char16_t>(first), static_cast<char16_t>(last),
                                          static_cast<char16_t>(c));
}

namespace regex::detail {

namespace {

// Names the exact type the library stores in a match state's std::function. The look-ups by
// target() below depend on that, as a type that differs in one argument is not found.
template <bool icase, bool collate>
using WideBracket = std::__detail::_BracketMatcher<traits<wchar_t>, icase, collate>;

// What a wide bracket walks for every character it tests.
struct BracketContents {
    // Pairs of ends, tried one after another. Single characters are not counted, because the
    // library finds them by binary search in a sorted list.
    std::size_t ranges;
    // Entries such as [=a=], for which the character's primary sort key is compared with each
    // stored string.
    std::size_t equivalence_classes;
    // Negated classes inside a bracket, such as \D in [\D_]. Each is tested on its own, while the
    // plain classes are merged into one mask and tested once.
    std::size_t negated_classes;
};

// A bracket's lists are private members of the library's matcher. An explicit
// instantiation may name private members, so the one of each form below hands
// them to a friend that counts them.
template <class Bracket, auto ranges, auto equivalence_classes, auto negated_classes>
struct BracketCounter {
    // A friend defined inside a template comes into being when the template is instantiated, and
    // its parameter does not involve BracketCounter, so argument-dependent look-up would not find
    // it. Callers reach it through the declaration that REGEX_BRACKET_COUNTER makes at namespace
    // scope.
    friend BracketContents contents(const Bracket& bracket)
    {
        return {(bracket.*ranges).size(), (bracket.*equivalence_classes).size(), (bracket.*negated_classes).size()};
    }
};

// The declaration comes first so that extra_steps can call contents(); the instantiation then
// supplies the body. The three member pointers must keep the order of the fields of
// BracketContents, which the body fills by position.
#define REGEX_BRACKET_COUNTER(icase, collate)                                                               \
    BracketContents contents(const WideBracket<icase, collate>& bracket);                                   \
    template struct BracketCounter<WideBracket<icase, collate>, &WideBracket<icase, collate>::_M_range_set, \
                                   &WideBracket<icase, collate>::_M_equiv_set,                              \
                                   &WideBracket<icase, collate>::_M_neg_class_set>;

// One for each combination of icase and collate, the same four that extra_steps asks for below. A
// form declared without its instantiation would leave contents() without a definition at link
// time.
REGEX_BRACKET_COUNTER(false, false)
REGEX_BRACKET_COUNTER(true, false)
REGEX_BRACKET_COUNTER(false, true)
REGEX_BRACKET_COUNTER(true, true)

// The work of testing one character, in units of a range tested with regard to
// case, under a nanosecond: a range without regard to case is a search of the
// case tables (regex::in_range_without_case), and so is a range of collated
// strings, which the add-in never compiles; a class is a look-up of the
// character's classes or a comparison of strings. A step is the work of
// visiting a state, some four units (bench/regex_limits.cpp). A bracket is
// charged as if the character were tested against all it holds, as one that
// it does not hold is: the library stops at the first range or class that
// holds the character.
constexpr std::uint64_t range_units = 1;
// Ten steps for each range, so brackets matched without regard to case are the ones that soon cost
// more than the state itself.
constexpr std::uint64_t range_without_case_units = 40;
// Two steps for each equivalence class or negated class.
constexpr std::uint64_t class_units = 8;
// Converts units to the steps that the budget counts; raising it makes every bracket cheaper.
constexpr std::uint64_t units_a_step = 4;

// For [a-z0-9] with regard to case, two ranges make 2 units and 2 / 4 gives no extra step; without
// regard to case they make 80 units and 20 steps. Three ranges and one negated class make 3 + 8 =
// 11 units, so 2 steps.
std::uint32_t extra_steps(const BracketContents& contents, bool costly_ranges)
{
    const std::uint64_t units = contents.ranges * (costly_ranges ? range_without_case_units : range_units) +
                                (contents.equivalence_classes + contents.negated_classes) * class_units;
    // The division rounds down, so a bracket of up to three cheap ranges costs nothing beyond the
    // step charged for visiting its state.
    return static_cast<std::uint32_t>(units / units_a_step);
}

// The extra steps of a state's matcher: a wide bracket's, or none.
std::uint32_t extra_steps(const std::function<bool(wchar_t)>& matcher)
{
    // target() answers null unless the function holds exactly this type, so the forms are tried in
    // turn and at most one is found. A matcher of a single character or of any character falls
    // through to 0.
    if (const auto* bracket = matcher.target<WideBracket<false, false>>())
        return extra_steps(contents(*bracket), false);
    if (const auto* bracket = matcher.target<WideBracket<true, false>>())
        return extra_steps(contents(*bracket), true);
    // With collation a range compares transformed strings, so it is charged at the costly rate
    // even with regard to case.
    if (const auto* bracket = matcher.target<WideBracket<false, true>>())
        return extra_steps(contents(*bracket), true);
    if (const auto* bracket = matcher.target<WideBracket<true, true>>())
        return extra_steps(contents(*bracket), true);
    return 0;
}

// The extra steps of every state of a wide automaton, kept only when some
// state has any.
void keep_extra_steps(std::__detail::_NFA<traits<wchar_t>>& nfa)
{
    // One entry for each state, indexed by state number and zero to begin with, so states that are
    // not match states need no entry written.
    std::vector<std::uint32_t> extra(nfa.size());
    bool any = false;
    for (std::size_t state = 0; state < nfa.size(); ++state) {
        // Only a match state holds a matcher. In other states the same storage serves other
        // members, so the opcode must be tested before _M_get_matcher() is called.
        if (nfa[state]._M_opcode() == std::__detail::_S_opcode_match) {
            extra[state] = extra_steps(nfa[state]._M_get_matcher());
            any = any || extra[state] != 0;
        }
    }
    // An empty table is how charge_extra_steps recognises a pattern that has nothing to add, so a
    // table of zeros is dropped and not stored.
    if (any)
        nfa._M_traits.extra_steps = std::move(extra);
}

// The extra steps of a state: none in a narrow automaton.
void charge_extra_steps(StepBudget&, const std::__detail::_NFA<traits<char>>&, std::__detail::_StateIdT) {}

// Called by the dispatch just before the matcher of a match state runs, so that the work of a
// large bracket is paid for before it is done. The overload for narrow automata lets the dispatch
// macro make the same call for both character types.
void charge_extra_steps(StepBudget& budget, const std::__detail::_NFA<traits<wchar_t>>& nfa,
                        std::__detail::_StateIdT state)
{
    // The table is never filled, so without storage, or holds every state: one load tells an ordinary pattern.
    const std::uint32_t* extra = nfa._M_traits.extra_steps.data();
    // The null test must come first, since most patterns have no table to index. A zero entry
    // spends nothing, the visit itself having been charged already.
    if (extra && extra[state] != 0)
        budget.spend(extra[state]);
}

}  // namespace

}  // namespace regex::detail

namespace regex::detail {

namespace {

// The library's relinking of every state past the placeholder states.
template <class C>
void eliminate_dummies(std::__detail::_NFA<traits<C>>& nfa)
{
    // The specialisations below take the place of the library's member, so its relinking has to be
    // done here. Placeholders are bypassed but stay in the automaton: state numbers do not change,
    // and size() still counts them.
    for (auto& it : nfa) {
        // Follows a whole chain: if state 3 leads to placeholder 5, that to placeholder 6 and that
        // to state 9, state 3 ends up leading to 9. A negative number means no successor and ends
        // the walk before it is used as an index.
        while (it._M_next >= 0 && nfa[it._M_next]._M_opcode() == std::__detail::_S_opcode_dummy)
            it._M_next = nfa[it._M_next]._M_next;
        // The alternative link shares its storage with other members of a state, so it is read
        // only where the opcode says there is one.
        if (it._M_has_alt())
            while (it._M_alt >= 0 && nfa[it._M_alt]._M_opcode() == std::__detail::_S_opcode_dummy)
                it._M_alt = nfa[it._M_alt]._M_next;
    }
}

}  // namespace

}  // namespace regex::detail

// The library calls this as the last step of compiling, when the automaton has all its states,
// which makes it the place to work out what later searches need.
template <>
void std::__detail::_NFA<regex::traits<char>>::_M_eliminate_dummy()
{
    ::regex::detail::eliminate_dummies(*this);
    // Comes after the relinking, so that the analysis is given links that no longer lead to
    // placeholders.
    _M_traits.starts = ::regex::analysed(*this);
}

// The wide form also fills the table of extra steps. Its size is that of the finished automaton,
// so no state may be added afterwards.
template <>
void std::__detail::_NFA<regex::traits<wchar_t>>::_M_eliminate_dummy()
{
    ::regex::detail::eliminate_dummies(*this);
    ::regex::detail::keep_extra_steps(*this);
    _M_traits.starts = ::regex::analysed(*this);
}

namespace regex::detail {

namespace {

// The questions a search asks of the lazy automaton of the pattern it searches with, when that is a pattern of the
// cache's and regular (regex/compiled_pattern.h), and the text is long enough.
template <class C>
std::optional<typename LazyDfa<C>::Attempts> known_starts(const BasicRegex<C>& pattern,
                                                         const std::__detail::_NFA<traits<C>>& automaton,
                                                         const C* first, const C* last,
                                                         std::regex_constants::match_flag_type flags,
                                                         StepBudget& budget)
{
    // Left empty when the automaton is not to be asked; the search then falls back on the start
    // positions.
    std::optional<typename LazyDfa<C>::Attempts> attempts;
    const CompiledPattern<C>* compiled = automaton._M_traits.compiled;
    // The cheap tests come first, so a short text never causes the lazy automaton to be made. A
    // copy of the pattern shares these traits and may outlive the pattern they name, so the
    // pointer is only compared here and is followed only once it proves to be the pattern in use.
    if (last - first >= LazyDfa<C>::passing_pays && compiled &&
        static_cast<const BasicRegex<C>*>(compiled) == &pattern) {
        // The first such call makes the automaton; a pattern that is not regular gives null and
        // leaves attempts empty.
        if (const LazyDfa<C>* dfa = compiled->dfa())
            attempts.emplace(*dfa, first, last, flags, budget);
    }
    return attempts;
}

}  // namespace

}  // namespace regex::detail

// The library's search, passing over what cannot match, for each character type: where the lazy automaton answers,
// the matcher runs once, at the first position where a match begins; otherwise it runs at each position where one
// may begin.
#define REGEX_SKIPPING_SEARCH(C)                                                                             \
    template <>                                                                                              \
    bool regex::detail::CountingExecutor<C>::_M_search()                                                     \
    {                                                                                                        \
        const ::regex::StartPositions<C>& starts = _M_nfa._M_traits.starts;                                  \
        const C* const first = _M_begin.base();                                                              \
        const C* const last = _M_end.base();                                                                 \
        if (auto known = ::regex::detail::known_starts(_M_re, _M_nfa, first, last, _M_flags,                \
                                                       *_M_begin.budget())) {                                \
            if (const auto found = known->first_start()) {                                                   \
                if (!*found)                                                                                 \
                    return false;                                                                            \
                if (*found != first) {                                                                       \
                    _M_flags |= std::regex_constants::match_prev_avail;                                      \
                    _M_begin += *found - first;                                                              \
                }                                                                                            \
                return _M_search_from_first();                                                               \
            }                                                                                                \
        }                                                                                                    \
        if (!starts.may_hold_match(first, last))                                                             \
            return false;                                                                                    \
        if (_M_search_from_first())                                                                          \
            return true;                                                                                     \
        if (_M_flags & std::regex_constants::match_continuous)                                               \
            return false;                                                                                    \
        _M_flags |= std::regex_constants::match_prev_avail;                                                  \
        while (_M_begin != _M_end) {                                                                         \
            ++_M_begin;                                                                                      \
            if (starts.skips) {                                                                              \
                const C* next = starts.next(_M_begin.base(), last, _M_nfa);                                  \
                if (!next)                                                                                   \
                    return false;                                                                            \
                _M_begin += next - _M_begin.base();                                                          \
            }                                                                                                \
            if (_M_search_from_first())                                                                      \
                return true;                                                                                 \
        }                                                                                                    \
        return false;                                                                                        \
    }

// The lazy automaton's answer has three forms: none, and the search goes on by itself; a null
// position, and nothing matches; or a position, where the one attempt is made. Without an answer,
// the first position is tried, then each later one that starts.next() allows. The loop steps
// before it tries, so the end is tried too and an empty match there is found: three characters
// give up to four attempts. Past the first position match_prev_avail is set, so that assertions
// look at the character before. The iterator is moved by offsets, which keeps its budget.
REGEX_SKIPPING_SEARCH(char)
REGEX_SKIPPING_SEARCH(wchar_t)

// The library's dispatch, preceded by the charges, for each character type.
#define REGEX_CHARGED_DFS(C)                                                                                 \
    template <>                                                                                              \
    void regex::detail::CountingExecutor<C>::_M_dfs(_Match_mode mode, std::__detail::_StateIdT state)        \
    {                                                                                                        \
        using namespace std::__detail;                                                                       \
        ::regex::StepBudget& budget = *_M_begin.budget();                                                    \
        budget.spend();                                                                                      \
        switch (_M_nfa[state]._M_opcode()) {                                                                 \
        case _S_opcode_repeat:                                                                               \
            _M_handle_repeat(mode, state);                                                                   \
            break;                                                                                           \
        case _S_opcode_subexpr_begin:                                                                        \
            _M_handle_subexpr_begin(mode, state);                                                            \
            break;                                                                                           \
        case _S_opcode_subexpr_end:                                                                          \
            _M_handle_subexpr_end(mode, state);                                                              \
            break;                                                                                           \
        case _S_opcode_line_begin_assertion:                                                                 \
            _M_handle_line_begin_assertion(mode, state);                                                     \
            break;                                                                                           \
        case _S_opcode_line_end_assertion:                                                                   \
            _M_handle_line_end_assertion(mode, state);                                                       \
            break;                                                                                           \
        case _S_opcode_word_boundary:                                                                        \
            _M_handle_word_boundary(mode, state);                                                            \
            break;                                                                                           \
        case _S_opcode_subexpr_lookahead:                                                                    \
            budget.spend(static_cast<std::int64_t>(_M_nfa.size()));                                          \
            _M_handle_subexpr_lookahead(mode, state);                                                        \
            break;                                                                                           \
        case _S_opcode_match:                                                                                \
            ::regex::detail::charge_extra_steps(budget, _M_nfa, state);                                      \
            _M_handle_match(mode, state);                                                                    \
            break;                                                                                           \
        case _S_opcode_backref:                                                                              \
            _M_handle_backref(mode, state);                                                                  \
            break;                                                                                           \
        case _S_opcode_accept:                                                                               \
            _M_handle_accept(mode, state);                                                                   \
            break;                                                                                           \
        case _S_opcode_alternative:                                                                          \
            _M_handle_alternative(mode, state);                                                              \
            break;                                                                                           \
        default:                                                                                             \
            break;                                                                                           \
        }                                                                                                    \
    }

REGEX_CHARGED_DFS(char)
REGEX_CHARGED_DFS(wchar_t)

template <>
bool regex::detail::CountingExecutor<char>::_M_is_line_terminator(char c) const
{
    // Decides where ^ and $ hold inside a text in multiline mode. The library's own version asks
    // the locale and the syntax options at every call; here the character alone decides.
    return ::regex::is_line_terminator(c);
}

template <>
bool regex::detail::CountingExecutor<wchar_t>::_M_is_line_terminator(wchar_t c) const
{
    // The wide form hands over the character as it is, without narrowing it first as the library
    // does.
    return ::regex::is_line_terminator(c);
}
