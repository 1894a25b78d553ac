#include "regex/traits.h"

namespace {

unsigned char code(char c)
{
    return static_cast<unsigned char>(c);
}

}  // namespace

template <>
void std::__detail::_BracketMatcher<regex::traits<char>, false, false>::_M_make_range(char first, char last)
{
    if (code(first) > code(last))
        std::__throw_regex_error(std::regex_constants::error_range, "Invalid range in bracket expression.");
    _M_range_set.emplace_back(first, last);
}

template <>
bool std::__detail::_RegexTranslator<regex::traits<char>, false, false>::_M_match_range(char first, char last,
                                                                                         char c) const
{
    return code(first) <= code(c) && code(c) <= code(last);
}
