// LUMO.DOC: the macro command that writes the help sources for every
// documented description beside the add-in, runs the help tools on them and
// leaves the compiled help file "<add-in name>.chm" beside the add-in.
#pragma once

#include <string>

#include "lumo/xlcall.h"

// The add-in file's name without its extension: what lies between the path's
// last backslash and its last dot (both found multibyte-aware).
std::string module_name(const char* path);

namespace lumo {

// Runs the help tools in the current directory, the documentation directory,
// and moves "Chm\\<name>.chm" beside it.
void build_chm(const std::string& name);

}  // namespace lumo

// 1 when every step ran, 0 after a failure was shown with the error alert.
extern "C" int LUMO_STDCALL lumo_make_doc();
