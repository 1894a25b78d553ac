#include "regex/flags.h"

namespace regex {

namespace {

namespace rc = std::regex_constants;

// The facility's constants under their own names, as the table's facility
// column names them; none for a bit that never reaches the facility.
namespace named {
using namespace std::regex_constants;
constexpr match_flag_type none = match_default;
}  // namespace named

// What a bit of Flags becomes: a flag of the match or of the format, or an
// option of the syntax.
struct Translation {
    std::int32_t bit;
    rc::match_flag_type flag;
    rc::syntax_option_type option;
};

constexpr Translation translation(std::int32_t bit, rc::match_flag_type flag)
{
    return {bit, flag, {}};
}

constexpr Translation translation(std::int32_t bit, rc::syntax_option_type option)
{
    return {bit, rc::match_default, option};
}

constexpr Translation translations[] = {
#define REGEX_FLAG(name, value, facility, help) translation(name, named::facility),
#include "regex/flag_constants.inc"
#undef REGEX_FLAG
};

}  // namespace

rc::match_flag_type translated_flags(std::int32_t flags)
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

rc::syntax_option_type syntax_options(std::int32_t flags)
{
    rc::syntax_option_type options = rc::ECMAScript;
    for (const Translation& t : translations) {
        if (flags & t.bit)
            options |= t.option;
    }
    return options;
}

}  // namespace regex
