#include "regex/flags.h"

#include <bit>
#include <iterator>

namespace regex {

namespace {

namespace rc = std::regex_constants;

// The facility's flag for each bit of Flags, by bit position; none for the
// bits without a meaning.
constexpr rc::match_flag_type none = rc::match_default;
constexpr rc::match_flag_type by_bit[] = {
    rc::match_not_bol,     // REGEX_MATCH_NOT_BOL
    rc::match_not_eol,     // REGEX_MATCH_NOT_EOL
    rc::match_not_bow,     // REGEX_MATCH_NOT_BOW
    rc::match_not_eow,     // REGEX_MATCH_NOT_EOW
    rc::match_any,         // REGEX_MATCH_ANY
    rc::match_not_null,    // REGEX_MATCH_NOT_NULL
    rc::match_continuous,  // REGEX_MATCH_CONTINUOUS
    none,
    none,                  // REGEX_MATCH_PREV_AVAIL, handled before the translation
    none,
    rc::format_sed,          // REGEX_FORMAT_SED
    rc::format_no_copy,      // REGEX_FORMAT_NO_COPY
    rc::format_first_only,   // REGEX_FORMAT_FIRST_ONLY
};

static_assert(REGEX_MATCH_NOT_BOL == 1 << 0 && REGEX_MATCH_NOT_EOL == 1 << 1 && REGEX_MATCH_NOT_BOW == 1 << 2 &&
              REGEX_MATCH_NOT_EOW == 1 << 3 && REGEX_MATCH_ANY == 1 << 4 && REGEX_MATCH_NOT_NULL == 1 << 5 &&
              REGEX_MATCH_CONTINUOUS == 1 << 6 && REGEX_MATCH_PREV_AVAIL == 1 << 8 && REGEX_FORMAT_SED == 1 << 10 &&
              REGEX_FORMAT_NO_COPY == 1 << 11 && REGEX_FORMAT_FIRST_ONLY == 1 << 12);

constexpr std::uint32_t known_bits = (1u << std::size(by_bit)) - 1;

}  // namespace

rc::match_flag_type facility_flags(std::int32_t flags)
{
    if (flags & REGEX_MATCH_PREV_AVAIL)
        flags &= ~(REGEX_MATCH_NOT_BOL | REGEX_MATCH_NOT_BOW);
    rc::match_flag_type result = rc::match_default;
    for (std::uint32_t bits = static_cast<std::uint32_t>(flags) & known_bits; bits != 0; bits &= bits - 1)
        result |= by_bit[std::countr_zero(bits)];
    return result;
}

rc::syntax_option_type syntax_options(std::int32_t flags)
{
    rc::syntax_option_type options = rc::ECMAScript;
    if (flags & REGEX_ICASE)
        options |= rc::icase;
    if (flags & REGEX_MULTILINE)
        options |= rc::multiline;
    return options;
}

}  // namespace regex
