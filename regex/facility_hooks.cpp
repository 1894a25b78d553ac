#include "regex/facility_hooks.h"

#include <cstdint>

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

REGEX_UNSIGNED_RANGE(false)
REGEX_UNSIGNED_RANGE(true)

template <>
bool std::__detail::_RegexTranslator<regex::traits<char>, false, false>::_M_match_range(char first, char last,
                                                                                         char c) const
{
    return ::regex::code(first) <= ::regex::code(c) && ::regex::code(c) <= ::regex::code(last);
}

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
    if (units >> 16 != 0)
        return first <= c && c <= last;
    return ::regex::in_range_without_case(static_cast<char16_t>(first), static_cast<char16_t>(last),
                                          static_cast<char16_t>(c));
}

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
    return c == '\n' || c == '\r';
}

template <>
bool regex::detail::CountingExecutor<wchar_t>::_M_is_line_terminator(wchar_t c) const
{
    return c == L'\n' || c == L'\r' || c == 0x2028 || c == 0x2029;
}
