// Results handed to Excel by functions that Excel may call on several threads
// at once. A logical value or an error is the same for every call, so it is
// answered from a constant that nobody writes; any other result is a value of
// its own, marked xlbitDLLFree, which Excel copies and then gives back
// through xlAutoFree12 on the same thread, before that thread calls the
// add-in again. No result is written by two calls, so none needs a lock.
#pragma once

#include "lumo/oper.h"

namespace lumo {

// The value as Excel is to read it: a constant, or the value moved into a
// block that xlAutoFree12 releases (a constant #NUM! when even that block
// cannot be had).
XLOPER12* returned(OPER12&& value) noexcept;

}  // namespace lumo

extern "C" void LUMO_STDCALL xlAutoFree12(XLOPER12* value);
