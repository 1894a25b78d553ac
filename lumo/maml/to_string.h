// Excel values as text, for the documentation.
#pragma once

#include <string>

#include "lumo/oper.h"

namespace lumo {

// A text's characters; an array's elements in row-major order, the separator
// between them and the row separator instead at the start of every later row
// (either may be absent); anything else as Excel's TEXT(value, "@") gives it.
std::string to_string(const OPER& value, const char* separator = nullptr, const char* row_separator = nullptr);

}  // namespace lumo
