// The bits of the Flags argument, as users add them up from the constant
// functions, and their translation into the facility's own flags.
#pragma once

#include <cstdint>

#include "regex/facility.h"

namespace regex {

// The constants, each the number of its entry in the flag table.
#define REGEX_FLAG(name, value, facility, help) inline constexpr std::int32_t name = value;
#include "regex/flag_constants.inc"
#undef REGEX_FLAG

// Each bit of the table becomes the facility's flag of the same meaning; the
// syntax bits and other bits are ignored. REGEX_MATCH_PREV_AVAIL never reaches
// the facility (there is nothing before a subject to look at): it means that
// REGEX_MATCH_NOT_BOL and REGEX_MATCH_NOT_BOW are ignored.
std::regex_constants::match_flag_type translated_flags(std::int32_t flags);

inline std::regex_constants::match_flag_type facility_flags(std::int32_t flags)
{
    // Most calls leave the flags out, which need no translation.
    return flags == 0 ? std::regex_constants::match_default : translated_flags(flags);
}

// The facility's syntax options for the bits of Flags that change how a
// pattern is compiled: ECMAScript, with the table's options of the bits set
// (REGEX_ICASE without regard to case, REGEX_MULTILINE multiline).
std::regex_constants::syntax_option_type syntax_options(std::int32_t flags);

}  // namespace regex
