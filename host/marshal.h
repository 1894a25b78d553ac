// Calling a registered procedure as Excel does: each value converted by the
// type letter of its argument, the answer converted back by the return type.
// Type letters: A (16-bit logical), B (double), C (terminated text), I (16-bit
// integer), J (32-bit integer), P and R (value record pointer).
#pragma once

#include <string_view>
#include <vector>

#include "host/allocations.h"
#include "host/registrations.h"
#include "lumo/oper.h"

namespace host {

struct Signature {
    char result;
    std::vector<char> arguments;
};

// The letters of a type text, without the trailing marks ! # $ &. A letter the
// stand-in does not know throws std::invalid_argument.
Signature signature(std::string_view type_text);

// Calls the procedure with the values (missing ones for arguments left out).
// A value that its type letter cannot take, or more values than arguments,
// answer #VALUE! without a call. A returned record marked xlbitXLFree is given
// back to the allocations after it is copied.
OPER call_registered(const Registration& registration, const std::vector<OPER>& values, Allocations& allocations);

}  // namespace host
