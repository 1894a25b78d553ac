// Values as Excel shows them as text: numbers in the General format, logical
// values, error values; the conversions between the two text widths; and the
// small value builders the stand-in shares (errors, missing values).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "lumo/oper.h"

namespace host {

// Excel's General text of a number: an integral value without decimals
// (2636074363), others with up to 15 significant digits (0.5, 1E+15).
std::string number_text(double number);

// "#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A".
std::string error_text(int error);

// The text without the blanks at its start and end.
std::string_view trimmed(std::string_view text);

// The number a text stands for, as Excel reads it when a text meets +.
std::optional<double> text_number(std::string_view text);

// The number a value stands for (in a sum, or as a numeric argument); none
// for an error value or an array.
std::optional<double> number_of(const OPER& value);

// Texts equal without regard to the case of A to Z, as Excel compares names.
bool same_text(std::string_view a, std::string_view b);

// Wide texts narrowed code unit by code unit (Latin-1; others become '?'),
// narrow texts widened byte by byte.
std::string narrow(std::u16string_view text);
std::u16string widen(std::string_view text);

// The text of a value as a cell shows it: texts as they are, numbers, TRUE
// and FALSE, error values, empty for an empty or missing value. An array shows
// its elements, each row's columns joined by column_separator and the rows by
// row_separator.
std::string cell_text(const OPER& value, char column_separator = '\t', char row_separator = '\n');

// The text Excel makes of a single value of either width for a text argument
// (CONCATENATE, TEXT with "@"): as cell_text; none for an error or an array.
template <class X>
std::optional<std::string> value_text(const X& x)
{
    switch (x.xltype) {
    case xltypeStr: {
        auto text = lumo::text_view(x);
        if constexpr (std::is_same_v<typename decltype(text)::value_type, char>)
            return std::string(text);
        else
            return narrow(text);
    }
    case xltypeNum:
        return number_text(x.val.num);
    case xltypeInt:
        return number_text(x.val.w);
    case xltypeBool:
        return std::string(x.val.xbool ? "TRUE" : "FALSE");
    case xltypeNil:
    case xltypeMissing:
        return std::string();
    default:
        return std::nullopt;
    }
}

// An error value of width X, such as error<XLOPER>(xlerrValue).
template <class X>
XOPER<X> error(int code)
{
    return XOPER<X>(lumo::xlerr{code});
}

// The value of an argument left out.
template <class X>
XOPER<X> missing()
{
    XOPER<X> value;
    value.xltype = xltypeMissing;
    return value;
}

// A shallow copy of the record without the bits that say who frees its memory
// (xlbitXLFree, xlbitDLLFree).
template <class X>
X without_free_bits(const X& x)
{
    X plain = x;
    plain.xltype &= ~(xlbitXLFree | xlbitDLLFree);
    return plain;
}

// A text value of width X, or #VALUE! when the text is longer than the width allows.
template <class X>
XOPER<X> text_value(std::string_view text)
{
    if (text.size() > lumo::limits<X>::maxchars)
        return error<X>(xlerrValue);
    if constexpr (std::is_same_v<X, XLOPER>)
        return XOPER<X>(std::string(text).c_str());
    else
        return XOPER<X>(widen(text).c_str());
}

// A value in the other width: texts narrowed or widened (a text too long for
// the width becomes #VALUE!), arrays element by element.
template <class To, class From>
XOPER<To> in_width(const From& x)
{
    switch (x.xltype) {
    case xltypeStr:
        return text_value<To>(*value_text(x));
    case xltypeNum:
        return XOPER<To>(x.val.num);
    case xltypeBool:
        return XOPER<To>(x.val.xbool != 0);
    case xltypeErr:
        return error<To>(x.val.err);
    case xltypeInt:
        return XOPER<To>(static_cast<int>(x.val.w));
    case xltypeMissing:
        return missing<To>();
    case xltypeMulti: {
        XOPER<To> array(rows(x), columns(x));
        for (std::size_t k = 0; k < size(x); ++k)
            array[k] = in_width<To>(lumo::index(x, k));
        return array;
    }
    default:
        return XOPER<To>();
    }
}

}  // namespace host
