/*
 * Takes the argument values that the header's inline readers pass on. For a text, a number or
 * boolean is spelled out in ASCII and widened into a string the TextArgument owns. For an integer,
 * each readable kind becomes a double, which is range-checked and truncated in one place. Values
 * that cannot be read leave by throwing error_answer.
 */
#include "lumo/arguments.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace lumo {

namespace {

template <class C>
std::basic_string<C> widened(const std::string& ascii)
{
    return std::basic_string<C>(ascii.begin(), ascii.end());
}

// Being noreturn, it can end a switch case without a break or a return value.
[[noreturn]] void answer(int code)
{
    throw error_answer{code};
}

// The number a text reads as: digits with an optional sign, point and
// exponent, spaces around; none for anything else.
template <class X>
std::optional<double> number_in(const X& text)
{
    std::string digits;
    for (auto c : text_view(text)) {
        // Checked before narrowing: U+0131 cut to a char would otherwise pass as the digit 1.
        if (static_cast<std::uint32_t>(c) > 0x7F)
            return std::nullopt;
        digits.push_back(static_cast<char>(c));
    }
    const char* first = digits.c_str();
    while (*first == ' ')
        ++first;
    // A blank text is no number, so it answers #VALUE!, whereas an empty cell reads as 0.
    if (*first == '\0')
        return std::nullopt;
    char* end = nullptr;
    double number = std::strtod(first, &end);
    while (*end == ' ')
        ++end;
    // Where strtod reads nothing, end stays at first, so "abc" stops here; 1E999 overflows to
    // infinity and does too.
    if (*end != '\0' || !std::isfinite(number))
        return std::nullopt;
    // strtod also reads hexadecimal numbers, infinities and NaNs.
    for (const char* c = first; c != end; ++c) {
        if (!(std::isdigit(static_cast<unsigned char>(*c)) || *c == '.' || *c == '-' || *c == '+' || *c == 'e' ||
              *c == 'E' || *c == ' '))
            return std::nullopt;
    }
    return number;
}

}  // namespace

std::string general_text(double number)
{
    // Negative zero would print as "-0".
    if (number == 0)
        return "0";
    char text[32];
    std::snprintf(text, sizeof text, "%.15G", number);
    return text;
}

namespace detail {

template <class X>
TextArgument<X> other_text_argument(const X& value)
{
    using xchar = typename traits<X>::xchar;
    switch (value.xltype) {
    case xltypeNum:
        return TextArgument<X>(widened<xchar>(general_text(value.val.num)));
    case xltypeInt:
        return TextArgument<X>(widened<xchar>(general_text(value.val.w)));
    case xltypeBool:
        return TextArgument<X>(widened<xchar>(value.val.xbool ? "TRUE" : "FALSE"));
    case xltypeNil:
    case xltypeMissing:
        return TextArgument<X>(std::basic_string_view<xchar>());
    case xltypeErr:
        answer(value.val.err);
    default:
        answer(xlerrValue);
    }
}

template <class X>
std::int32_t other_integer_argument(const X& value)
{
    std::optional<double> number;
    switch (value.xltype) {
    case xltypeNum:
        number = value.val.num;
        break;
    case xltypeInt:
        number = value.val.w;
        break;
    case xltypeBool:
        number = value.val.xbool ? 1 : 0;
        break;
    case xltypeNil:
    case xltypeMissing:
        number = 0;
        break;
    case xltypeStr:
        number = number_in(value);
        break;
    case xltypeErr:
        answer(value.val.err);
    default:
        break;
    }
    // The range check must precede the cast, which is undefined beyond 32 bits: 2147483647.9 gives
    // 2147483647, 2147483648 gives #VALUE!.
    if (!number || !whole_part_fits(*number))
        answer(xlerrValue);
    return static_cast<std::int32_t>(*number);
}

// The header only declares these templates, so callers elsewhere link to these instantiations.
template TextArgument<XLOPER> other_text_argument(const XLOPER&);
template TextArgument<XLOPER12> other_text_argument(const XLOPER12&);
template std::int32_t other_integer_argument(const XLOPER&);
template std::int32_t other_integer_argument(const XLOPER12&);

}  // namespace detail

}  // namespace lumo
