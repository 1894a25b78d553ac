// A worksheet's extent, the most an answer may have: 1,048,576 rows and 16,384 columns. An array's limits
// (lumo::limits) are one fewer, the largest index of each, but a whole column that Excel passes, and an answer over
// one, has every row of a sheet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include "lumo/traits.h"

namespace lumo {

inline constexpr std::uint64_t sheet_rows = limits<XLOPER12>::maxrows + 1;
inline constexpr std::uint64_t sheet_columns = limits<XLOPER12>::maxcols + 1;

[[noreturn]] inline void answer_larger_than(std::uint64_t rows, std::uint64_t columns, const std::string& what)
{
    throw std::length_error("The answer of " + std::to_string(rows) + " rows and " + std::to_string(columns) +
                            " columns is larger than " + what + ".");
}

// Refuses an answer of rows x columns larger than a sheet, or one whose elements are more than the process can
// address (a 32-bit process cannot hold a sheet of them), with a std::length_error that names its extent. Counted
// in 64 bits, so that no count wraps before it is refused; an answer it lets pass has a count of elements that
// std::size_t holds.
inline void ensure_on_a_sheet(std::uint64_t rows, std::uint64_t columns)
{
    if (rows > sheet_rows || columns > sheet_columns)
        answer_larger_than(rows, columns, "a sheet");
    if (rows * columns > std::numeric_limits<std::size_t>::max() / sizeof(XLOPER12))
        answer_larger_than(rows, columns, "a " + std::to_string(sizeof(void*) * 8) + "-bit process can address");
}

}  // namespace lumo
