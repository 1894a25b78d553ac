#include "regex/traits.h"

#include <algorithm>
#include <iterator>

namespace regex {

namespace {

using Classes = traits<wchar_t>::char_class_type;

enum : Classes {
    digit = 1 << 0,
    word = 1 << 1,
    space = 1 << 2,
    alpha = 1 << 3,
    alnum = 1 << 4,
    upper = 1 << 5,
    lower = 1 << 6,
    xdigit = 1 << 7,
    punct = 1 << 8,
    cntrl = 1 << 9,
    print = 1 << 10,
    graph = 1 << 11,
    blank = 1 << 12,
};

struct NamedClass {
    std::string_view name;
    Classes classes;
};

constexpr NamedClass named_classes[] = {
    {"d", digit},        {"w", word},       {"s", space},       {"digit", digit},   {"space", space},
    {"alpha", alpha},    {"alnum", alnum},  {"upper", upper},   {"lower", lower},   {"xdigit", xdigit},
    {"punct", punct},    {"cntrl", cntrl},  {"print", print},   {"graph", graph},   {"blank", blank},
};

// ECMAScript's white space and line terminators.
bool is_space(std::uint32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// The classes of an ASCII character; none outside ASCII but spaces.
Classes classes_of(std::uint32_t c)
{
    Classes found = is_space(c) ? Classes{space} : Classes{0};
    if (c > 0x7F)
        return found;
    const bool is_digit = c >= '0' && c <= '9';
    const bool is_upper = c >= 'A' && c <= 'Z';
    const bool is_lower = c >= 'a' && c <= 'z';
    const bool is_alpha = is_upper || is_lower;
    const bool is_graph = c > 0x20 && c < 0x7F;
    if (is_digit)
        found |= digit | alnum | xdigit;
    if (is_alpha)
        found |= alpha | alnum;
    if (is_upper)
        found |= upper;
    if (is_lower)
        found |= lower;
    if (is_digit || is_alpha || c == '_')
        found |= word;
    if ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))
        found |= xdigit;
    if (is_graph)
        found |= graph | print;
    if (c == 0x20)
        found |= print | blank;
    if (c == '\t')
        found |= blank;
    if (is_graph && !is_digit && !is_alpha)
        found |= punct;
    if (c < 0x20 || c == 0x7F)
        found |= cntrl;
    return found;
}

unsigned char code(char c)
{
    return static_cast<unsigned char>(c);
}

}  // namespace

bool traits<wchar_t>::isctype(wchar_t c, char_class_type classes) const
{
    return (classes_of(static_cast<std::uint32_t>(c)) & classes) != 0;
}

traits<wchar_t>::char_class_type traits<wchar_t>::class_named(std::string_view name)
{
    auto found = std::find_if(std::begin(named_classes), std::end(named_classes),
                              [&](const NamedClass& n) { return n.name == name; });
    return found == std::end(named_classes) ? 0 : found->classes;
}

}  // namespace regex

template <>
void std::__detail::_BracketMatcher<regex::traits<char>, false, false>::_M_make_range(char first, char last)
{
    if (::regex::code(first) > ::regex::code(last))
        std::__throw_regex_error(std::regex_constants::error_range, "Invalid range in bracket expression.");
    _M_range_set.emplace_back(first, last);
}

template <>
bool std::__detail::_RegexTranslator<regex::traits<char>, false, false>::_M_match_range(char first, char last,
                                                                                         char c) const
{
    return ::regex::code(first) <= ::regex::code(c) && ::regex::code(c) <= ::regex::code(last);
}
