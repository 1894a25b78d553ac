// Results handed to Excel by functions that Excel may call on several threads
// at once: each result is a value of its own, marked xlbitDLLFree, which
// Excel copies and then gives back through xlAutoFree12 on the same thread,
// before that thread calls the add-in again. No result is shared between
// calls, so none needs a lock.
#pragma once

#include "lumo/oper.h"

namespace lumo {

// The value, moved into a block that xlAutoFree12 releases. When even that
// block cannot be had, a shared #NUM! that Excel never gives back.
XLOPER12* returned(OPER12&& value) noexcept;

}  // namespace lumo

extern "C" void LUMO_STDCALL xlAutoFree12(XLOPER12* value);
