// Redirects a module's calls of an imported function by rewriting its import
// address table, so that the stand-in answers them instead of Windows.
#pragma once

#include "host/system.h"

namespace host {

// Replaces every import of function from dll (matched without regard to case)
// in module's import address table; answers how many entries were replaced.
int patch_import(system::module_handle module, const char* dll, const char* function, void* replacement);

}  // namespace host
