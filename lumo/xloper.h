// Free functions over the records of either width.
#pragma once

#include <cstddef>
#include <string_view>

#include "lumo/ensure.h"
#include "lumo/traits.h"

template <class X>
std::size_t rows(const X& x)
{
    return x.xltype == xltypeMulti ? static_cast<std::size_t>(x.val.array.rows) : 1;
}

template <class X>
std::size_t columns(const X& x)
{
    return x.xltype == xltypeMulti ? static_cast<std::size_t>(x.val.array.columns) : 1;
}

template <class X>
std::size_t size(const X& x)
{
    return rows(x) * columns(x);
}

namespace lumo {

template <class X>
X& index(X& x, std::size_t i)
{
    ensure(i < size(x));
    return x.xltype == xltypeMulti ? static_cast<X&>(x.val.array.lparray[i]) : x;
}

template <class X>
const X& index(const X& x, std::size_t i)
{
    ensure(i < size(x));
    return x.xltype == xltypeMulti ? static_cast<const X&>(x.val.array.lparray[i]) : x;
}

template <class X>
X& index(X& x, std::size_t i, std::size_t j)
{
    ensure(i < rows(x));
    ensure(j < columns(x));
    return x.xltype == xltypeMulti ? static_cast<X&>(x.val.array.lparray[i * columns(x) + j]) : x;
}

template <class X>
const X& index(const X& x, std::size_t i, std::size_t j)
{
    ensure(i < rows(x));
    ensure(j < columns(x));
    return x.xltype == xltypeMulti ? static_cast<const X&>(x.val.array.lparray[i * columns(x) + j]) : x;
}

// The characters of a string value; empty for any other type.
template <class X>
std::basic_string_view<typename traits<X>::xchar> text_view(const X& x)
{
    if (x.xltype != xltypeStr)
        return {};
    return {x.val.str + 1, static_cast<std::size_t>(static_cast<std::make_unsigned_t<typename traits<X>::xchar>>(x.val.str[0]))};
}

}  // namespace lumo
