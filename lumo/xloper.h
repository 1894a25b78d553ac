// Free functions over the records of either width.
#pragma once

#include <cstddef>
#include <string_view>
#include <type_traits>

#include "lumo/ensure.h"
#include "lumo/traits.h"

namespace lumo {

// A value record of either width, or a value over one. The free functions
// below take nothing else, so that the global rows, columns and size do not
// compete with other overloads of these common names.
template <class X>
concept record = requires(const X& x) {
    x.xltype;
    x.val.array.lparray;
};

}  // namespace lumo

template <lumo::record X>
std::size_t rows(const X& x)
{
    return x.xltype == xltypeMulti ? static_cast<std::size_t>(x.val.array.rows) : 1;
}

template <lumo::record X>
std::size_t columns(const X& x)
{
    return x.xltype == xltypeMulti ? static_cast<std::size_t>(x.val.array.columns) : 1;
}

template <lumo::record X>
std::size_t size(const X& x)
{
    return rows(x) * columns(x);
}

namespace lumo {

template <record X>
X& index(X& x, std::size_t i)
{
    ensure(i < size(x));
    return x.xltype == xltypeMulti ? static_cast<X&>(x.val.array.lparray[i]) : x;
}

template <record X>
const X& index(const X& x, std::size_t i)
{
    ensure(i < size(x));
    return x.xltype == xltypeMulti ? static_cast<const X&>(x.val.array.lparray[i]) : x;
}

template <record X>
X& index(X& x, std::size_t i, std::size_t j)
{
    ensure(i < rows(x));
    ensure(j < columns(x));
    return x.xltype == xltypeMulti ? static_cast<X&>(x.val.array.lparray[i * columns(x) + j]) : x;
}

template <record X>
const X& index(const X& x, std::size_t i, std::size_t j)
{
    ensure(i < rows(x));
    ensure(j < columns(x));
    return x.xltype == xltypeMulti ? static_cast<const X&>(x.val.array.lparray[i * columns(x) + j]) : x;
}

// The characters of a string value; empty for any other type.
template <record X>
auto text_view(const X& x)
{
    using xchar = std::remove_pointer_t<decltype(x.val.str)>;
    if (x.xltype != xltypeStr)
        return std::basic_string_view<xchar>();
    auto length = static_cast<std::make_unsigned_t<xchar>>(x.val.str[0]);
    return std::basic_string_view<xchar>(x.val.str + 1, length);
}

}  // namespace lumo
