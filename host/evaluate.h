// Evaluates a parsed formula as a worksheet cell would: function calls go to
// Excel's built-in functions, then to the active registrations with macro type
// 1, + adds numbers. Values are wide, so texts of up to 32,767 UTF-16 code
// units pass through a formula.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/allocations.h"
#include "host/escape.h"
#include "host/formula.h"
#include "host/registrations.h"
#include "lumo/oper.h"

namespace host {

// A named cell that the formula can refer to, such as A1 in batch runs.
struct Cell {
    std::string_view name;
    const XLOPER12* value = nullptr;
};

// The registrations that a formula's calls resolve to, looked up once for a
// batch of cells: its cells are then calculated without the registrations'
// lock and without sharing a count of references, which threads calculating
// at once would fight over.
struct Resolved {
    std::vector<Entry> held;
    std::unordered_map<const formula::Call*, const Registration*> by_call;
    std::unordered_map<const formula::Call*, std::string> built_in;
};

Resolved resolve(const formula::Node& node, const Registrations& registrations);

// Whether every function the formula calls is registered thread-safe (or not
// registered at all, or built in), so that Excel would calculate it on any of
// its threads.
bool thread_safe(const Resolved& resolved);

struct Workbook {
    const Registrations& registrations;
    Allocations& allocations;
    Cell cell;
    const Resolved* resolved = nullptr;
    // When given, the time spent in the add-in's code (each call of a
    // registered procedure and its xlAutoFree12) is added to it; for one
    // calculation at a time.
    std::chrono::steady_clock::duration* time_in_addin = nullptr;
    // When given, told when each call of a registered procedure begins and returns.
    Escape* escape = nullptr;
};

// A call of a built-in function answers the text "NAME (built in)", its
// arguments not evaluated: the stand-in cannot compute Excel's own functions,
// and the text shows that one answered. A function that is neither built in
// nor registered, or a name that is not the cell, is #NAME?; + takes numbers,
// logical values and texts that read as numbers (others give #VALUE!) and
// passes on the first error it meets. A call given the cell receives the
// cell's own value, not a copy.
OPER12 evaluate(const formula::Node& node, const Workbook& workbook);

}  // namespace host
