// Batch runs: one formula applied to every line of a text, the line standing
// for the subject cell, as down a worksheet column; or applied once to the
// whole column.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "host/evaluate.h"
#include "host/formula.h"

namespace host {

// The names by which the formula refers to one line, or to all of them.
inline constexpr std::string_view batch_cell = "A1";
inline constexpr std::string_view batch_column = "A:A";

// A batch run's output; for a formula over column A:A the time its one
// calculation spent in the add-in's code (each call of a registered procedure
// and its xlAutoFree12); and how many calculations it had to make (one per
// line, or one for the column) and made before a break stopped it.
struct BatchRun {
    std::string output;
    std::optional<std::chrono::steady_clock::duration> in_addin;
    std::size_t calculations = 0;
    std::size_t calculated = 0;
};

// A formula that refers to cell A1 (or to neither name) is calculated once per
// line of the UTF-8 input (a leading byte order mark is skipped, a line may
// end in CR LF), the line standing for A1; each result gives one output line,
// an array's elements joined by tabs. A formula that refers to column A:A is
// calculated once, A:A standing for the array of all lines (one row each, at
// most the 1,048,576 rows of a sheet; an empty input is one empty cell); its
// result gives one output line per row, the columns joined by tabs. Referring
// to both names throws std::invalid_argument. A line longer than a cell's
// 32,767 UTF-16 code units stands as #VALUE!. With workers, the calculations
// are made on that many worker threads (the one of a column on one of them)
// when every function of the formula is thread-safe, and on the calling
// thread (the main thread) otherwise; the output is in input order. Each
// calculation tells escape when its calls begin and return, and none begins
// once a break is pending: a line not calculated prints as an empty line, a
// column not calculated as one empty line.
BatchRun run_batch(const formula::Node& formula, std::string_view input, const Registrations& registrations,
                   Allocations& allocations, Escape& escape, unsigned workers = 0);

}  // namespace host
