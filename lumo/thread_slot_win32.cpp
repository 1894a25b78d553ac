// A thread's slot in the Windows build: its storage is a thread_local's, which the run-time gives back when the
// thread ends, and its address is kept in one TLS index of the module's, which a call reads without a call into the
// run-time.
#include <windows.h>
#include <winternl.h>

#include "lumo/thread_slot.h"

namespace lumo {

namespace {

thread_local ThreadSlot storage;

// Taken on first use, so that a slot read by code that runs before main finds its index.
DWORD slot_index() noexcept
{
    static const DWORD index = TlsAlloc();
    return index;
}

// GCC takes the segment-relative read of the block's address for a read through a null pointer and warns.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
TEB* this_thread_environment() noexcept
{
    return NtCurrentTeb();
}
#pragma GCC diagnostic pop

// The value in the calling thread's TLS index. The first indexes lie in the thread's environment block, where
// TlsGetValue reads them too; reading them there leaves the thread's last error alone, which TlsGetValue clears and
// a caller may be about to read after a failed call.
void* slot_value(DWORD index) noexcept
{
    if (index < TLS_MINIMUM_AVAILABLE)
        return this_thread_environment()->TlsSlots[index];
    const DWORD last_error = GetLastError();
    void* value = TlsGetValue(index);
    SetLastError(last_error);
    return value;
}

// A thread's first look: the address of its storage, kept in the index when the process has one to spare.
ThreadSlot& first_look(DWORD index) noexcept
{
    if (index != TLS_OUT_OF_INDEXES)
        TlsSetValue(index, &storage);
    return storage;
}

}  // namespace

ThreadSlot& thread_slot() noexcept
{
    const DWORD index = slot_index();
    if (index != TLS_OUT_OF_INDEXES)
        if (void* slot = slot_value(index))
            return *static_cast<ThreadSlot*>(slot);
    return first_look(index);
}

void release_thread_slots() noexcept
{
    if (slot_index() != TLS_OUT_OF_INDEXES)
        TlsFree(slot_index());
}

}  // namespace lumo
