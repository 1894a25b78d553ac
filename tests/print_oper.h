// Shows values in failed expectations as Excel would: 1.5, "text", TRUE,
// #N/A, {"a"; "b"}.
#pragma once

#include <ostream>

#include "lumo/oper.h"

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
            *out << static_cast<char>(c);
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
