// The memory PCRE2 takes for compiled patterns, match data and the
// interpreter's frames: the framework's (lumo/memory.h), whose heaps are the
// calling thread's own in the Windows build, where the one process heap would
// serialise Excel's calculation threads.
#pragma once

#include "regex/pcre2_api.h"

namespace regex {

// The general context of the library of C, made once and never freed: every
// compiled pattern and match data keeps a copy of it.
template <class C>
typename Pcre2<C>::general_context* pcre2_memory();

}  // namespace regex
