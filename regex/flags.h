// The bits of the Flags argument, as users add them up from the constant
// functions, and their translation into the facility's own flags.
#pragma once

#include <cstdint>

#include "regex/facility.h"

namespace regex {

// The numbers are stored in users' workbooks, so they never change, whatever
// the facility's own numbers are.
inline constexpr std::int32_t REGEX_FORMAT_DEFAULT = 0x0000;
inline constexpr std::int32_t REGEX_FORMAT_FIRST_ONLY = 0x1000;
inline constexpr std::int32_t REGEX_FORMAT_NO_COPY = 0x0800;
inline constexpr std::int32_t REGEX_FORMAT_SED = 0x0400;
inline constexpr std::int32_t REGEX_MATCH_ANY = 0x0010;
inline constexpr std::int32_t REGEX_MATCH_CONTINUOUS = 0x0040;
inline constexpr std::int32_t REGEX_MATCH_DEFAULT = 0x0000;
inline constexpr std::int32_t REGEX_MATCH_NOT_BOL = 0x0001;
inline constexpr std::int32_t REGEX_MATCH_NOT_BOW = 0x0004;
inline constexpr std::int32_t REGEX_MATCH_NOT_EOL = 0x0002;
inline constexpr std::int32_t REGEX_MATCH_NOT_EOW = 0x0008;
inline constexpr std::int32_t REGEX_MATCH_NOT_NULL = 0x0020;
inline constexpr std::int32_t REGEX_MATCH_PREV_AVAIL = 0x0100;
inline constexpr std::int32_t REGEX_ICASE = 0x10000;
inline constexpr std::int32_t REGEX_MULTILINE = 0x20000;
inline constexpr std::int32_t REGEX_SEARCH_ALL = 0x40000;

// Each listed bit becomes the facility's flag of the same meaning; other bits
// are ignored. REGEX_MATCH_PREV_AVAIL never reaches the facility (there is
// nothing before a subject to look at): it means that REGEX_MATCH_NOT_BOL and
// REGEX_MATCH_NOT_BOW are ignored.
std::regex_constants::match_flag_type facility_flags(std::int32_t flags);

// The bits that change how a pattern is compiled: REGEX_ICASE and
// REGEX_MULTILINE.
inline constexpr std::int32_t syntax_bits = REGEX_ICASE | REGEX_MULTILINE;

// The facility's syntax options for the syntax bits of Flags: ECMAScript,
// without regard to case, multiline.
std::regex_constants::syntax_option_type syntax_options(std::int32_t flags);

}  // namespace regex
