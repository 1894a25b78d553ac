// Batch runs: one formula applied to every line of a text, the line standing
// for the subject cell, as a worksheet column would be.
#pragma once

#include <string>
#include <string_view>

#include "host/evaluate.h"
#include "host/formula.h"

namespace host {

// The name by which the formula refers to the line.
inline constexpr std::string_view batch_cell = "A1";

// One output line per line of the UTF-8 input (a leading byte order mark is
// skipped, a line may end in CR LF): the result's text, an array's elements
// joined by tabs. A line longer than a cell's 32,767 UTF-16 code units stands
// as #VALUE!. With workers, the cells are calculated on that many worker
// threads when every function of the formula is thread-safe, and on the
// calling thread (the main thread) otherwise; the output is in input order.
std::string run_batch(const formula::Node& formula, std::string_view input, const Registrations& registrations,
                      Allocations& allocations, unsigned workers = 0);

}  // namespace host
