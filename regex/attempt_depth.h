// How deep one attempt of the facility's matcher may recurse with a pattern:
// its depth-first matcher calls itself at every state of the path it tries,
// so a pattern whose paths never come back to a state (no *, + or {n,} loop,
// in its lookaheads either) passes at most as many states as it has at each
// position, whatever the subject's length. Such a pattern needs no stack of
// its own for a long subject.
#pragma once

#include <cstddef>
#include <optional>

#include "regex/facility_hooks.h"

namespace regex {

// The most states a path of the matcher passes in one attempt, counting a
// lookahead's own path as well, or none when a path may loop.
template <class C>
std::optional<std::size_t> deepest_attempt(const BasicRegex<C>& pattern);

extern template std::optional<std::size_t> deepest_attempt(const BasicRegex<char>&);
extern template std::optional<std::size_t> deepest_attempt(const BasicRegex<wchar_t>&);

}  // namespace regex
