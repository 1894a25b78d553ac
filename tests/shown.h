// Values as the tests show and compare them, much as a cell shows them: 1.5, 'text', TRUE, #N/A, {'a','b';'c',#N/A}.
// In a text, a character outside printable ASCII shows as its code, 'caf\u00E9', and a backslash or a quote is
// escaped, so that two values show alike only when they hold the same; the memory bits, which say who gives a value
// back and not what it holds, do not show.
#pragma once

#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <ostream>
#include <string>
#include <type_traits>

#include "lumo/oper.h"
#include "lumo/returned.h"

inline std::string shown_error(int code)
{
    switch (code) {
    case xlerrNull:
        return "#NULL!";
    case xlerrDiv0:
        return "#DIV/0!";
    case xlerrValue:
        return "#VALUE!";
    case xlerrRef:
        return "#REF!";
    case xlerrName:
        return "#NAME?";
    case xlerrNum:
        return "#NUM!";
    case xlerrNA:
        return "#N/A";
    default:
        return "#ERR" + std::to_string(code);
    }
}

// The shortest text that reads back as the same number.
inline std::string shown_number(double number)
{
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, number).ptr);
}

template <class C>
std::string shown_text(const C* counted)
{
    const auto length = static_cast<std::make_unsigned_t<C>>(counted[0]);
    std::string text = "'";
    for (std::size_t i = 1; i <= length; ++i) {
        const auto code = static_cast<unsigned>(static_cast<std::make_unsigned_t<C>>(counted[i]));
        if (code == '\\' || code == '\'') {
            text += '\\';
            text += static_cast<char>(code);
        }
        else if (code >= 0x20 && code < 0x7F) {
            text += static_cast<char>(code);
        }
        else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", code);
            text += escape;
        }
    }
    return text + "'";
}

template <lumo::record X>
std::string shown(const X& x)
{
    switch (x.xltype & ~(xlbitXLFree | xlbitDLLFree)) {
    case xltypeNum:
        return shown_number(x.val.num);
    case xltypeStr:
        return shown_text(x.val.str);
    case xltypeBool:
        return x.val.xbool ? "TRUE" : "FALSE";
    case xltypeErr:
        return shown_error(x.val.err);
    case xltypeMulti: {
        const std::size_t rows = x.val.array.rows;
        const std::size_t columns = x.val.array.columns;
        std::string text = "{";
        for (std::size_t i = 0; i < rows; ++i) {
            for (std::size_t j = 0; j < columns; ++j) {
                text += j ? "," : i ? ";" : "";
                text += shown(x.val.array.lparray[i * columns + j]);
            }
        }
        return text + "}";
    }
    case xltypeNil:
        return "<empty>";
    case xltypeMissing:
        return "<missing>";
    case xltypeInt:
        return "<integer " + std::to_string(x.val.w) + ">";
    default:
        return "<type " + std::to_string(x.xltype) + ">";
    }
}

// How GoogleTest prints a value in a failed expectation.
template <class X>
void PrintTo(const XOPER<X>& x, std::ostream* out)
{
    *out << shown(x);
}

// An exported procedure's answer, shown, then given back through xlAutoFree12 as Excel gives it back. Every answer
// but a shared logical value or error is the caller's to give back, and says so.
inline std::string taken(XLOPER12* answer)
{
    EXPECT_TRUE((answer->xltype & xlbitDLLFree) || answer->xltype == xltypeBool || answer->xltype == xltypeErr)
        << "an answer not marked as the caller's: " << shown(*answer);
    std::string text = shown(*answer);
    xlAutoFree12(answer);
    return text;
}
