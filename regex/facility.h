// The standard library's regular-expression facility, as every part of the
// add-in includes it.
//
// libstdc++ matches by backtracking recursion, one call per state it passes,
// and the step budget (regex/step_budget.h) charges each of those calls and
// checks the stack every 16 of them. libstdc++ bounds the states of one
// pattern by _GLIBCXX_REGEX_STATE_LIMIT (100000 unless set); at 5000 every
// pattern of ordinary size, counted repetitions up to a few hundred included,
// still compiles, and compiling one costs at most a few milliseconds. A
// pattern above the limit fails to compile with the facility's regex_error.
#pragma once

#if defined(_GLIBCXX_REGEX)
#error "regex/facility.h must be included before any other inclusion of <regex>"
#endif
#define _GLIBCXX_REGEX_STATE_LIMIT 5000

#include <regex>
