#include "regex/pattern_numbers.h"

#include <climits>
#include <cstddef>
#include <cstdint>

#include "regex/facility.h"

namespace regex {

namespace {

template <class C>
bool is_digit(C c)
{
    return c >= '0' && c <= '9';
}

// Reads the digits from at on, leaving at after them; whether their number is
// larger than the largest int.
template <class C>
bool number_too_large(std::basic_string_view<C> pattern, std::size_t& at)
{
    std::int64_t value = 0;
    bool too_large = false;
    for (; at < pattern.size() && is_digit(pattern[at]); ++at) {
        value = value * 10 + (pattern[at] - '0');
        if (value > INT_MAX) {
            too_large = true;
            value = INT_MAX;
        }
    }
    return too_large;
}

template <class C>
int hex_digit(C c)
{
    if (is_digit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Refuses a "\uXXXX" escape, at after its backslash, naming a character past
// the last one a narrow text holds: the facility would keep its low byte.
// Every such escape names a wide character.
template <class C>
void check_escape(std::basic_string_view<C> pattern, std::size_t at)
{
    if constexpr (sizeof(C) > 1)
        return;
    if (pattern.size() - at < 5 || pattern[at] != 'u')
        return;
    unsigned value = 0;
    for (std::size_t i = at + 1; i < at + 5; ++i) {
        int digit = hex_digit(pattern[i]);
        if (digit < 0)
            return;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    if (value > 0xFF)
        throw std::regex_error(std::regex_constants::error_escape);
}

// Skips a bracket expression from after its "[" to after its "]", and the
// "[:class:]", "[.element.]" and "[=equivalent=]" within it, checking its
// escapes.
template <class C>
void skip_bracket(std::basic_string_view<C> pattern, std::size_t& at)
{
    while (at < pattern.size()) {
        C c = pattern[at];
        if (c == '\\') {
            check_escape(pattern, at + 1);
            at += 2;
        }
        else if (c == '[' && at + 1 < pattern.size() &&
                 (pattern[at + 1] == ':' || pattern[at + 1] == '.' || pattern[at + 1] == '=')) {
            const C close[] = {pattern[at + 1], ']', '\0'};
            std::size_t end = pattern.find(close, at + 2);
            at = end == std::basic_string_view<C>::npos ? pattern.size() : end + 2;
        }
        else {
            ++at;
            if (c == ']')
                return;
        }
    }
}

}  // namespace

template <class C>
void check_pattern_numbers(std::basic_string_view<C> pattern)
{
    std::size_t at = 0;
    while (at < pattern.size()) {
        C c = pattern[at++];
        if (c == '\\' && at < pattern.size()) {
            if (pattern[at] >= '1' && pattern[at] <= '9') {
                if (number_too_large(pattern, at))
                    throw std::regex_error(std::regex_constants::error_backref);
            }
            else {
                check_escape(pattern, at);
                ++at;
            }
        }
        else if (c == '[') {
            skip_bracket(pattern, at);
        }
        else if (c == '{') {
            bool too_large = number_too_large(pattern, at);
            if (at < pattern.size() && pattern[at] == ',')
                too_large |= number_too_large(pattern, ++at);
            if (too_large)
                throw std::regex_error(std::regex_constants::error_badbrace);
        }
    }
}

template void check_pattern_numbers(std::basic_string_view<char>);
template void check_pattern_numbers(std::basic_string_view<wchar_t>);

}  // namespace regex
