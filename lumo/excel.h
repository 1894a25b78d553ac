// Calls back into Excel: the return-code check and the guarded call, whose
// result holder gives Excel's memory back with xlFree.
#pragma once

#include <type_traits>
#include <utility>

#include "lumo/oper.h"
#include "lumo/traits.h"

namespace lumo {

// Returns for xlretSuccess; throws the code's runtime error otherwise.
void check_xlret(int code);

}  // namespace lumo

// The record a host call filled. When Excel allocated memory behind it (a
// text, an array or a reference), the holder owns that memory and gives it
// back with xlFree; value() copies the result into an owning value first.
template <class X>
class XResult {
public:
    X x;
    bool owned = false;

    XResult() { x.xltype = xltypeNil; }
    XResult(const XResult&) = delete;
    XResult& operator=(const XResult&) = delete;
    XResult(XResult&& r) noexcept : x(r.x), owned(std::exchange(r.owned, false)) {}

    ~XResult()
    {
        if (owned)
            lumo::traits<X>::Excel(xlFree, nullptr, {&x});
    }

    XOPER<X> value() const { return XOPER<X>(x); }
};

namespace lumo {

// A text value of either width from ASCII text.
template <class X>
XOPER<X> text(const char* ascii)
{
    std::basic_string<typename traits<X>::xchar> s(ascii, ascii + std::char_traits<char>::length(ascii));
    return XOPER<X>(s.c_str());
}

template <class X>
X* as_record(const XOPER<X>& value)
{
    return const_cast<X*>(static_cast<const X*>(&value));
}

// Gives memory that Excel allocated behind a result back to Excel.
template <class X>
void give_back(X& x)
{
    traits<X>::Excel(xlFree, nullptr, {&x});
}

template <class X>
bool carries_memory(const X& x)
{
    return x.xltype == xltypeStr || x.xltype == xltypeMulti || x.xltype == xltypeRef;
}

template <class X>
XResult<X> call(int xlfn, std::initializer_list<X*> args)
{
    XResult<X> result;
    check_xlret(traits<X>::Excel(xlfn, &result.x, args));
    result.owned = carries_memory(result.x);
    return result;
}

// Calls Excel without arguments, in the narrow width unless told otherwise.
template <class X = XLOPER>
XResult<X> Excel(int xlfn)
{
    return call<X>(xlfn, {});
}

// Calls Excel with up to four arguments of one width; a return code other
// than success throws before anything of the result is used.
template <class X, class... Rest>
XResult<X> Excel(int xlfn, const XOPER<X>& first, const Rest&... rest)
{
    static_assert(sizeof...(Rest) <= 3, "at most four arguments");
    static_assert((std::is_same_v<Rest, XOPER<X>> && ...), "arguments are values of the call's width");
    return call<X>(xlfn, {as_record(first), as_record(rest)...});
}

}  // namespace lumo
