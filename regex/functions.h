// The bodies of the three worksheet functions over the character type, which
// the procedures of both widths share: each compiles its pattern through the
// cache of its character type and matches within a fresh step budget.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "lumo/oper.h"
#include "lumo/utility/large_stack.h"
#include "regex/operations.h"
#include "regex/pattern_cache.h"

namespace regex {

// Where a call may match. Every call starts on its caller's stack, within the
// budget's depth; a wide call, whose subject may be 32,767 characters long,
// moves to a stack of its own when that runs out (the matcher needs some 225
// to 275 bytes of stack a character).
enum class Stack { caller, may_move };

inline constexpr std::size_t large_stack_bytes = std::size_t{64} << 20;
inline constexpr std::ptrdiff_t large_stack_depth = large_stack_bytes - (std::size_t{1} << 20);

template <class Step>
auto bounded(Stack stack, Step step)
{
    try {
        Bounded walk;
        return step(walk);
    }
    catch (const stack_exhausted&) {
        if (stack == Stack::caller)
            throw;
    }
    return lumo::on_large_stack(large_stack_bytes, [&] {
        Bounded walk(StepBudget::default_steps, large_stack_depth);
        return step(walk);
    });
}

template <class C>
typename PatternCache<C>::Compiled compiled(text_view<C> pattern)
{
    return pattern_cache<C>().compiled(pattern);
}

template <class C>
bool match(text_view<C> subject, text_view<C> pattern, std::int32_t flags, Stack stack)
{
    auto regex = compiled<C>(pattern);
    return bounded(stack, [&](Bounded& walk) { return matches(walk, subject, *regex, flags); });
}

// The replaced text, up to one character past limit, appended to result.
template <class C>
void replace(std::basic_string<C>& result, std::size_t limit, text_view<C> subject, text_view<C> pattern,
             const C* format, std::int32_t flags, Stack stack)
{
    auto regex = compiled<C>(pattern);
    bounded(stack, [&](Bounded& walk) {
        result.clear();
        replace_into(result, limit, walk, subject, *regex, format, flags);
        return true;
    });
}

// A text value of width X from the facility's characters, each of which is a
// character of the width.
template <class X, class C>
XOPER<X> text_value(const std::basic_string<C>& text)
{
    using xchar = typename lumo::traits<X>::xchar;
    if constexpr (std::is_same_v<C, xchar>)
        return XOPER<X>(text.c_str());
    else
        return XOPER<X>(std::basic_string<xchar>(text.begin(), text.end()).c_str());
}

// The first match when the pattern has no groups, else a column of its
// groups; #NULL! when nothing matches.
template <class X, class C>
XOPER<X> search(text_view<C> subject, text_view<C> pattern, std::int32_t flags, Stack stack)
{
    auto regex = compiled<C>(pattern);
    return bounded(stack, [&](Bounded& walk) {
        auto mr = first_match(walk, subject, *regex, flags);
        if (mr.empty())
            return XOPER<X>(lumo::xlerr{xlerrNull});
        if (mr.size() == 1)
            return text_value<X>(text(mr[0]));
        XOPER<X> groups(mr.size() - 1, 1);
        for (std::size_t i = 1; i < mr.size(); ++i)
            groups[i - 1] = text_value<X>(text(mr[i]));
        return groups;
    });
}

}  // namespace regex
