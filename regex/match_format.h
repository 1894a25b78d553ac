// A match's format written out as the facility's match_results::format writes it, by ECMAScript's rules or, under
// format_sed, by sed's, from where the match's groups, its prefix and its suffix lie. The facility's own version
// reads the number of each group named in the format through a string stream made for the purpose, which was half
// the time of a short cell's REGEX.REPLACE with groups.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <type_traits>

namespace regex {

namespace detail {

template <class C>
bool format_digit(C c)
{
    return c >= C('0') && c <= C('9');
}

template <class C>
bool past_ascii(C c)
{
    return static_cast<std::make_unsigned_t<C>>(c) >= 0x80;
}

}  // namespace detail

// Whether the facility reads the format as write_formatted does. It asks its locale whether the character after a
// '$', and the one after a digit there, is a digit (after a '\' under format_sed, the one character), which for one
// past ASCII may differ by platform: such a format is left to it.
template <class C>
bool plain_format(std::basic_string_view<C> format, bool sed)
{
    const C escape = sed ? C('\\') : C('$');
    for (std::size_t i = 0; i + 1 < format.size(); ++i) {
        if (format[i] != escape)
            continue;
        if (detail::past_ascii(format[i + 1]))
            return false;
        if (!sed && detail::format_digit(format[i + 1]) && i + 2 < format.size() && detail::past_ascii(format[i + 2]))
            return false;
    }
    return true;
}

// Writes the format, a piece at a time through put(text), for a match whose group n covers group(n) (empty for one
// that did not take part or that the pattern lacks, and group 0 the whole match). A group is named by one digit or
// two after a '$', or by one after a '\' under sed's rules, where '&' is the match.
template <class C, class Group, class Put>
void write_formatted(std::basic_string_view<C> format, bool sed, Group group, std::basic_string_view<C> prefix,
                     std::basic_string_view<C> suffix, Put put)
{
    const auto put_one = [&](C c) { put(std::basic_string_view<C>(&c, 1)); };
    const C* f = format.data();
    const C* const f_last = f + format.size();
    if (sed) {
        for (; f != f_last; ++f) {
            if (*f == C('&')) {
                put(group(0));
            }
            else if (*f != C('\\')) {
                put_one(*f);
            }
            else if (++f == f_last) {
                put_one(C('\\'));
                break;
            }
            else if (!detail::format_digit(*f)) {
                put_one(*f);
            }
            else {
                put(group(static_cast<std::size_t>(*f - C('0'))));
            }
        }
        return;
    }
    for (;;) {
        const C* next = std::find(f, f_last, C('$'));
        if (next == f_last)
            break;
        put({f, static_cast<std::size_t>(next - f)});
        if (++next == f_last) {
            put_one(C('$'));
        }
        else if (*next == C('$')) {
            ++next;
            put_one(C('$'));
        }
        else if (*next == C('&')) {
            ++next;
            put(group(0));
        }
        else if (*next == C('`')) {
            ++next;
            put(prefix);
        }
        else if (*next == C('\'')) {
            ++next;
            put(suffix);
        }
        else if (detail::format_digit(*next)) {
            std::size_t number = static_cast<std::size_t>(*next++ - C('0'));
            if (next != f_last && detail::format_digit(*next))
                number = number * 10 + static_cast<std::size_t>(*next++ - C('0'));
            put(group(number));
        }
        else {
            put_one(C('$'));
        }
        f = next;
    }
    put({f, static_cast<std::size_t>(f_last - f)});
}

}  // namespace regex
