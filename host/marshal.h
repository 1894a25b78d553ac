// Calling a registered procedure as Excel does: each value converted by the
// type letter of its argument, the answer converted back by the return type.
// Both widths: A (16-bit logical), B (double), I (16-bit integer), J (32-bit
// integer). Narrow registrations: C (terminated text), P and R (value record
// pointer). Wide registrations: C% (terminated wide text), D% (counted wide
// text), Q and U (wide value record pointer). Texts reach a narrow letter in
// the narrow code page.
#pragma once

#include <chrono>
#include <span>
#include <string_view>
#include <vector>

#include "host/allocations.h"
#include "host/registrations.h"
#include "lumo/oper.h"

namespace host {

enum class Letter { logical, number, text, wide_text, counted_wide_text, short_integer, integer, record, record12 };

struct Signature {
    Letter result;
    std::vector<Letter> arguments;
};

// The type text's letters and its trailing marks (! # $ &).
struct TypeText {
    std::string_view letters;
    std::string_view marks;
};

TypeText split_marks(std::string_view type_text);

// The letters of a type text for a registration of that width. A letter the
// stand-in does not know, or one of the other width, throws std::invalid_argument.
Signature signature(std::string_view type_text, bool wide);

// Calls the procedure with the values (missing ones for arguments left out).
// A value that its type letter cannot take (a text too long for a narrow
// letter, among others), or more values than arguments, answer #VALUE!
// without a call. A returned record marked xlbitXLFree is given back to the
// allocations after it is copied; one marked xlbitDLLFree goes back to the
// module's xlAutoFree12 (xlAutoFree for a narrow record) on this thread. With
// time_in_addin, the time from just before the procedure is called to just
// after it returns, and the same for the xlAutoFree12 or xlAutoFree that
// gives its result back, is added to it.
OPER12 call_registered(const Registration& registration, std::span<const XLOPER12* const> values,
                       Allocations& allocations, std::chrono::steady_clock::duration* time_in_addin = nullptr);

}  // namespace host
