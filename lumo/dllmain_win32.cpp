#include <windows.h>

#include "lumo/memory.h"
#include "lumo/thread_slot.h"

// The module runs no code when threads start or end. Unloaded while the
// process goes on, it gives back its heaps and its threads' TLS index; at the
// process's exit they go with it.
extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH)
        DisableThreadLibraryCalls(module);
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
        lumo::memory::unloading();
        lumo::release_thread_slots();
    }
    return TRUE;
}
