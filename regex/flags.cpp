#include "regex/flags.h"

namespace regex {

namespace {

namespace rc = std::regex_constants;

struct Translation {
    std::int32_t bit;
    rc::match_flag_type flag;
};

constexpr Translation translations[] = {
    {REGEX_MATCH_NOT_BOL, rc::match_not_bol},
    {REGEX_MATCH_NOT_EOL, rc::match_not_eol},
    {REGEX_MATCH_NOT_BOW, rc::match_not_bow},
    {REGEX_MATCH_NOT_EOW, rc::match_not_eow},
    {REGEX_MATCH_ANY, rc::match_any},
    {REGEX_MATCH_NOT_NULL, rc::match_not_null},
    {REGEX_MATCH_CONTINUOUS, rc::match_continuous},
    {REGEX_FORMAT_SED, rc::format_sed},
    {REGEX_FORMAT_NO_COPY, rc::format_no_copy},
    {REGEX_FORMAT_FIRST_ONLY, rc::format_first_only},
};

}  // namespace

rc::match_flag_type facility_flags(std::int32_t flags)
{
    if (flags & REGEX_MATCH_PREV_AVAIL)
        flags &= ~(REGEX_MATCH_NOT_BOL | REGEX_MATCH_NOT_BOW);
    rc::match_flag_type result = rc::match_default;
    for (const Translation& t : translations) {
        if (flags & t.bit)
            result |= t.flag;
    }
    return result;
}

}  // namespace regex
