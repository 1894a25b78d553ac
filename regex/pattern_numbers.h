// The numbers a pattern holds for the facility to read: repetition counts
// ("{n}", "{n,}", "{n,m}"), back-reference numbers ("\n") and the character
// codes of escapes ("\uXXXX"). The facility
// reads them into a long without any check and answers an int, so a number
// past the largest int wraps or overflows: "a{4294967297}" would mean "a{1}"
// and "(a)\4294967297" would mean "(a)\1".
#pragma once

#include <string_view>

namespace regex {

// Refuses, with the regex_error the facility raises for a bad count or a bad
// back-reference, a pattern holding such a number that is larger than the
// largest int. Digits elsewhere (literal text, bracket expressions, leading
// zeros) are not numbers to the facility and pass. Refuses too, as a bad
// escape, a "\uXXXX" escape above "\u00FF", which the facility would cut to
// its low byte: "\u0141" would match "A" (narrow patterns only).
template <class C>
void check_pattern_numbers(std::basic_string_view<C> pattern);

}  // namespace regex
