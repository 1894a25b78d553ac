#include <windows.h>

#include "lumo/memory.h"

// The module runs no code when threads start or end. Unloaded while the
// process goes on, it gives back its heaps; at the process's exit they go
// with it.
extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH)
        DisableThreadLibraryCalls(module);
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr)
        lumo::memory::unloading();
    return TRUE;
}
