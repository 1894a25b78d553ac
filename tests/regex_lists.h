// What the regex add-in lists, as the tests count it: the flag constants from
// their table, in its order, and the worksheet functions. A new flag is one
// entry of the table, and every count below follows it.
#pragma once

#include <cstddef>
#include <iterator>

namespace regex_lists {

struct FlagConstant {
    const char* name;
    const char* help;
};

inline constexpr FlagConstant flag_constants[] = {
#define REGEX_FLAG(name, value, facility, help) {#name, help},
#include "regex/flag_constants.inc"
#undef REGEX_FLAG
};

inline constexpr std::size_t constants = std::size(flag_constants);

// REGEX.MATCH, REGEX.REPLACE and REGEX.SEARCH, then Excel 365's REGEXTEST,
// REGEXEXTRACT and REGEXREPLACE.
inline constexpr std::size_t worksheet_functions = 6;

// The functions described in both widths: the constants and the worksheet
// functions.
inline constexpr std::size_t functions = constants + worksheet_functions;

// The registrations in force while the add-in is open: LUMO.DOC, each
// function once and ALERT.FILTER.
inline constexpr std::size_t registrations = 1 + functions + 1;

// The help file's topics: "Regex Format", "Regex" and one for each function.
inline constexpr std::size_t topics = 2 + functions;

}  // namespace regex_lists
