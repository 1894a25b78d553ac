// Worksheet values read as the arguments of a function that takes values (Q):
// as a text, the way Excel's own text functions read a cell, or as a whole
// number. An error value, or a value that cannot be read, answers the error
// that Excel's own functions answer for it: reading throws error_answer, and
// the function answers its code instead of a result.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "lumo/oper.h"

namespace lumo {

struct error_answer {
    int code;
};

// A number as a cell in the General format shows it when it is wide enough:
// up to 15 significant digits, 1E+15 and 1E-07 in scientific notation.
std::string general_text(double number);

// A value read as text: a view of the record's own characters when it is a
// text, so that reading a cell copies nothing; else the text it reads as.
template <class X>
class TextArgument {
public:
    using xchar = typename traits<X>::xchar;

    explicit TextArgument(std::basic_string_view<xchar> in_record) : view_(in_record) {}
    explicit TextArgument(std::basic_string<xchar> read) : read_(std::move(read)), view_(read_) {}
    TextArgument(const TextArgument&) = delete;
    TextArgument& operator=(const TextArgument&) = delete;

    std::basic_string_view<xchar> view() const { return view_; }

private:
    std::basic_string<xchar> read_;
    std::basic_string_view<xchar> view_;
};

namespace detail {

// The values that text_argument and integer_argument do not read inline.
template <class X>
TextArgument<X> other_text_argument(const X& value);
template <class X>
std::int32_t other_integer_argument(const X& value);

// Whether a 32-bit integer holds the number's whole part, to which the
// conversion truncates it: std::trunc first would cost every call some thirty
// instructions without SSE4.1.
constexpr bool whole_part_fits(double number)
{
    return number > -2147483649.0 && number < 2147483648.0;
}

}  // namespace detail

// A text as it stands; a number in the General format; TRUE or FALSE; an empty
// cell or a left-out argument as the empty text. An error answers itself, an
// array #VALUE!. The record must outlive the answer. Nearly every argument is
// a text as it stands, read inline.
template <class X>
TextArgument<X> text_argument(const X& value)
{
    if (value.xltype == xltypeStr)
        return TextArgument<X>(text_view(value));
    return detail::other_text_argument(value);
}

// A number without its fraction; TRUE as 1, FALSE, an empty cell or a
// left-out argument as 0; a text that reads as a number as that number. An
// error answers itself; an array, another text or a number beyond 32 bits
// #VALUE!. A number a 32-bit integer holds is read inline.
template <class X>
std::int32_t integer_argument(const X& value)
{
    if (value.xltype == xltypeNum && detail::whole_part_fits(value.val.num))
        return static_cast<std::int32_t>(value.val.num);
    return detail::other_integer_argument(value);
}

}  // namespace lumo
