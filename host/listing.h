// The registered functions as Excel's function wizard shows them.
#pragma once

#include <string>

#include "host/registrations.h"

namespace host {

// For each active worksheet function (macro type 1), by category and then by
// name: the name with its argument names, the category, the function help,
// each argument's name and help, and the help topic. The active commands
// (macro type 2) follow, one line each.
std::string function_wizard(const Registrations& registrations);

}  // namespace host
