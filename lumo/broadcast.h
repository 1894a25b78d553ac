// Array arguments as Excel's own functions take them: a call over arrays
// answers one result a cell of the broadcast extent. A single value pairs
// with every cell, a single row or column repeats along the other dimension,
// and a cell outside an argument's own extent has no element there (Excel
// answers #N/A in that cell).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "lumo/xloper.h"

namespace lumo {

struct Extent {
    std::size_t rows = 1;
    std::size_t columns = 1;

    // Counted in 64 bits, so that the count of a 32-bit build does not wrap;
    // once an answer over the cells fits a sheet (lumo/sheet.h), std::size_t
    // holds it.
    std::uint64_t cells() const { return std::uint64_t{rows} * columns; }
};

template <record X>
Extent extent(const X& value)
{
    return {rows(value), columns(value)};
}

// The largest rows and the largest columns among the arguments.
inline Extent broadcast(std::initializer_list<Extent> extents)
{
    Extent result;
    for (const Extent& e : extents) {
        result.rows = std::max(result.rows, e.rows);
        result.columns = std::max(result.columns, e.columns);
    }
    return result;
}

// Whether any of the arguments is an array.
template <record... X>
bool any_array(const X*... values)
{
    return ((values->xltype == xltypeMulti) || ...);
}

// The broadcast extent of the arguments.
template <record... X>
Extent broadcast(const X*... values)
{
    return broadcast({extent(*values)...});
}

// The argument's element for a cell of the broadcast extent; null where
// the cell lies outside the argument.
template <record X>
const X* element(const X& value, std::size_t row, std::size_t column)
{
    if (value.xltype != xltypeMulti)
        return &value;
    const std::size_t r = rows(value) == 1 ? 0 : row;
    const std::size_t c = columns(value) == 1 ? 0 : column;
    if (r >= rows(value) || c >= columns(value))
        return nullptr;
    return &value.val.array.lparray[r * columns(value) + c];
}

}  // namespace lumo
