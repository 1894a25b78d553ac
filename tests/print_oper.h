// Shows values in failed expectations as Excel would: 1.5, "text", TRUE,
// #N/A, {"a"; "b"}. A character outside printable ASCII shows as its code,
// "caf\xE9".
#pragma once

#include <ios>
#include <ostream>
#include <type_traits>

#include "lumo/oper.h"

template <class C>
void print_character(C c, std::ostream* out)
{
    // Passing through the unsigned type of the same width keeps a negative char from being
    // sign-extended: '\xE9' gives E9 and not FFFFFFE9.
    const auto code = static_cast<unsigned>(static_cast<std::make_unsigned_t<C>>(c));
    if (code >= 0x20 && code < 0x7F)
        *out << static_cast<char>(code);
    else
        *out << "\\x" << std::hex << std::uppercase << code << std::dec << std::nouppercase;
}

// GoogleTest calls this for a value in a failed expectation. The type is compared whole, so a text
// that also carries xlbitDLLFree (2 + 16384) prints as <type 16386>.
template <class X>
void PrintTo(const XOPER<X>& x, std::ostream* out)
{
    switch (x.xltype) {
    case xltypeNum:
        *out << x.val.num;
        break;
    case xltypeStr:
        *out << '"';
        for (auto c : lumo::text_view(x))
            print_character(c, out);
        *out << '"';
        break;
    case xltypeBool:
        *out << (x.val.xbool ? "TRUE" : "FALSE");
        break;
    case xltypeErr:
        *out << (x.val.err == xlerrNA ? "#N/A" : x.val.err == xlerrNull ? "#NULL!" : "#ERR") << '(' << x.val.err << ')';
        break;
    case xltypeNil:
        *out << "<empty>";
        break;
    case xltypeMulti:
        *out << '{';
        // A row's first element is preceded by "; " except in the first row, so two rows of two
        // print as {1, 2; 3, 4}.
        for (std::size_t i = 0; i < x.rows(); ++i) {
            for (std::size_t j = 0; j < x.columns(); ++j) {
                *out << (j ? ", " : i ? "; " : "");
                PrintTo(x(i, j), out);
            }
        }
        *out << '}';
        break;
    default:
        *out << "<type " << x.xltype << '>';
    }
}
