// Calls a procedure whose parameter list is known only at run time, by the
// calling convention Excel requires of registered procedures: __stdcall on
// x86, the normal convention on x64.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace host {

// One argument: an integer or a pointer in its low bits, or a double's bits.
struct Argument {
    std::uint64_t bits = 0;
    bool floating = false;
};

inline constexpr std::size_t max_call_arguments = 30;

// The procedure's integer or pointer answer, or its double answer. At most
// max_call_arguments arguments.
std::uintptr_t call_returning_integer(void* procedure, std::span<const Argument> arguments);
double call_returning_double(void* procedure, std::span<const Argument> arguments);

}  // namespace host
