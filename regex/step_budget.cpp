#include "regex/step_budget.h"

#include <string>

namespace regex {

void StepBudget::out_of_steps() const
{
    throw budget_exhausted("The pattern takes too long on this text: matching gave up after " +
                           std::to_string(steps_) + " steps.");
}

void StepBudget::out_of_stack() const
{
    throw stack_exhausted("The pattern is too complex for this text: matching gave up after using " +
                           std::to_string(depth_ / 1024) + " KB of stack.");
}

}  // namespace regex

// The facility's own dispatch of a state to its handler, preceded by the
// charge for visiting it, for each character type. A lookahead also pays for
// the sub-search it sets up, which sizes a table by the number of states.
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
