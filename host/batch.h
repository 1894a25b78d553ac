// Batch runs: one formula applied to every line of a text file, the line
// standing for the subject cell, as a worksheet column would be.
#pragma once

#include <cstdio>
#include <istream>
#include <string_view>

#include "host/evaluate.h"
#include "host/formula.h"

namespace host {

// The name by which the formula refers to the line.
inline constexpr std::string_view batch_cell = "A1";

// Writes one line per input line: the result's text, an array's elements
// joined by tabs. A line longer than a cell's 255 characters stands as #VALUE!.
void run_batch(const formula::Node& formula, std::istream& lines, std::FILE* out, const Registrations& registrations,
               Allocations& allocations);

}  // namespace host
