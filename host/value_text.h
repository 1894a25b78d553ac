// Values as Excel shows them as text: numbers in the General format, logical
// values, error values; the conversions between UTF-8 (the stand-in's own
// texts, its command line, files and output), UTF-16 (the wide width) and the
// narrow code page; and the small value builders the stand-in shares (errors,
// missing values).
#pragma once

#include <algorithm>
#include <cstddef>
#include <limits>
#include <new>
#include <optional>
#include <stdexcept>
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

// Texts equal without regard to the case of A to Z, as Excel compares names.
bool same_text(std::string_view a, std::string_view b);

// UTF-8 and UTF-16 into each other. What is not well-formed (a stray byte, a
// surrogate without its partner) becomes U+FFFD.
std::u16string utf16(std::string_view utf8);
std::string utf8(std::u16string_view utf16);
void append_utf16(std::u16string& out, std::string_view utf8);

// The narrow code page is Latin-1: U+0000 to U+00FF are its bytes, any other
// character (a surrogate pair counts as one) becomes '?'.
std::string narrow(std::u16string_view text);
std::u16string widen(std::string_view text);

// The text Excel makes of a single value of either width for a text argument
// (CONCATENATE, TEXT with "@", a text type letter): texts as they are,
// numbers, TRUE and FALSE, empty for an empty or missing value; none for an
// error or an array.
template <class X>
std::optional<std::u16string> value_text16(const X& x)
{
    switch (x.xltype) {
    case xltypeStr: {
        auto text = lumo::text_view(x);
        if constexpr (std::is_same_v<typename decltype(text)::value_type, char>)
            return widen(text);
        else
            return std::u16string(text);
    }
    case xltypeNum:
        return widen(number_text(x.val.num));
    case xltypeInt:
        return widen(number_text(x.val.w));
    case xltypeBool:
        return x.val.xbool ? u"TRUE" : u"FALSE";
    case xltypeNil:
    case xltypeMissing:
        return std::u16string();
    default:
        return std::nullopt;
    }
}

// The same in UTF-8, for what the stand-in records and prints.
template <class X>
std::optional<std::string> value_text(const X& x)
{
    if (auto text = value_text16(x))
        return utf8(*text);
    return std::nullopt;
}

// The number a value stands for (in a sum, or as a numeric argument); none
// for an error value or an array.
template <class X>
std::optional<double> number_of(const X& x)
{
    switch (x.xltype) {
    case xltypeNum:
        return x.val.num;
    case xltypeBool:
        return x.val.xbool ? 1.0 : 0.0;
    case xltypeInt:
        return x.val.w;
    case xltypeStr:
        return text_number(*value_text(x));
    case xltypeNil:
    case xltypeMissing:
        return 0.0;
    default:
        return std::nullopt;
    }
}

// The text of a value as a cell shows it, in UTF-8: as value_text, and error
// values. An array shows its elements, each row's columns joined by
// column_separator and the rows by row_separator.
std::string cell_text(const OPER12& value, char column_separator = '\t', char row_separator = '\n');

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

// A text in width X's characters: the narrow code page or UTF-16.
template <class X>
std::basic_string<typename lumo::traits<X>::xchar> in_characters(std::u16string_view text)
{
    if constexpr (std::is_same_v<X, XLOPER>)
        return narrow(text);
    else
        return std::u16string(text);
}

// A text value of width X holding these characters of its width, or #VALUE!
// when there are more than the width allows (255 narrow characters, 32,767
// UTF-16 code units).
template <class X>
XOPER<X> counted_text(std::basic_string_view<typename lumo::traits<X>::xchar> characters)
{
    if (characters.size() > lumo::limits<X>::maxchars)
        return error<X>(xlerrValue);
    // Appended with its length, since a text may hold a null character.
    static constexpr typename lumo::traits<X>::xchar empty[1] = {};
    XOPER<X> value(empty);
    value.append(characters.data(), characters.size());
    return value;
}

// A text value of width X, or #VALUE! when the text is longer than the width
// allows.
template <class X>
XOPER<X> text_value(std::u16string_view text)
{
    if constexpr (std::is_same_v<X, XLOPER12>)
        return counted_text<X>(text);
    else
        return counted_text<X>(narrow(text));
}

inline bool is_ascii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// ASCII is the same characters in UTF-8, UTF-16 and Latin-1, so its text is
// made without converting, a wide one in one block.
template <class X>
XOPER<X> text_value(std::string_view utf8_text)
{
    if (!is_ascii(utf8_text))
        return text_value<X>(utf16(utf8_text));
    if constexpr (std::is_same_v<X, XLOPER>)
        return counted_text<X>(utf8_text);
    else if (utf8_text.size() > lumo::limits<X>::maxchars)
        return error<X>(xlerrValue);
    else
        return XOPER<X>(utf8_text);
}

// Whether a value keeps everything in width To: its texts not too long, an
// array within the width's rows and columns.
template <class To, class From>
bool fits(const From& x)
{
    if (x.xltype == xltypeStr)
        return in_characters<To>(*value_text16(x)).size() <= lumo::limits<To>::maxchars;
    if (x.xltype != xltypeMulti)
        return true;
    if (rows(x) > lumo::limits<To>::maxrows || columns(x) > lumo::limits<To>::maxcols)
        return false;
    for (std::size_t k = 0; k < size(x); ++k) {
        if (!fits<To>(lumo::index(x, k)))
            return false;
    }
    return true;
}

// A text value in width To: one of that width copied as it is, in one block;
// one of the other width narrowed or widened. A text too long for the width
// becomes #VALUE!.
template <class To, class From>
XOPER<To> text_in_width(const From& x)
{
    auto text = lumo::text_view(x);
    if constexpr (std::is_same_v<typename decltype(text)::value_type, typename lumo::traits<To>::xchar>) {
        if (text.size() > lumo::limits<To>::maxchars)
            return error<To>(xlerrValue);
        return XOPER<To>(static_cast<const To&>(x));
    }
    else if constexpr (std::is_same_v<To, XLOPER12>) {
        return text_value<To>(widen(text));
    }
    else {
        return text_value<To>(text);
    }
}

// An array of rows x columns empty values, up to a sheet's rows and columns:
// one more of each than an XOPER makes itself (its limits are an array's
// largest index), as an answer over a whole column has. The element block is
// made here and handed to the value, which gives it back as its own; such a
// value moves, but a copy of it is refused as XOPER refuses its extent.
template <class X>
XOPER<X> sheet_array(std::size_t rows, std::size_t columns)
{
    if (rows <= lumo::limits<X>::maxrows && columns <= lumo::limits<X>::maxcols)
        return XOPER<X>(rows, columns);
    if (rows > lumo::limits<X>::maxrows + 1 || columns > lumo::limits<X>::maxcols + 1)
        throw std::length_error("an array larger than a sheet");
    if (rows > std::numeric_limits<std::size_t>::max() / sizeof(X) / columns)
        throw std::bad_alloc();
    auto* elements = static_cast<XOPER<X>*>(lumo::memory::allocate(rows * columns * sizeof(X)));
    if (!elements)
        throw std::bad_alloc();
    for (std::size_t k = 0; k < rows * columns; ++k)
        new (&elements[k]) XOPER<X>();
    XOPER<X> array;
    array.xltype = xltypeMulti;
    array.val.array.lparray = elements;
    array.val.array.rows = static_cast<decltype(array.val.array.rows)>(rows);
    array.val.array.columns = static_cast<decltype(array.val.array.columns)>(columns);
    return array;
}

// A value in the other width: texts narrowed or widened (a text too long for
// the width becomes #VALUE!), arrays element by element.
template <class To, class From>
XOPER<To> in_width(const From& x)
{
    switch (x.xltype) {
    case xltypeStr:
        return text_in_width<To>(x);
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
        XOPER<To> array = sheet_array<To>(rows(x), columns(x));
        for (std::size_t k = 0; k < size(x); ++k)
            array[k] = in_width<To>(lumo::index(x, k));
        return array;
    }
    default:
        return XOPER<To>();
    }
}

}  // namespace host
