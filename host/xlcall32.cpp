// XLCALL32.dll's published entry points. The stand-in knows the calling
// module from the return address, as Excel knows which add-in calls it.
#include <windows.h>

#include "host/excel.h"
#include "host/export.h"
#include "host/message_box.h"

extern "C" int __stdcall xlhost_excel4v(int xlfn, XLOPER* result, int count, XLOPER** opers)
{
    return host::excel().call(__builtin_return_address(0), xlfn, count, opers, result);
}
XLHOST_EXPORT_AS(Excel4v, xlhost_excel4v, 16);

extern "C" int __stdcall xlhost_xlcallver()
{
    auto held = host::excel().hold();
    return host::excel().script.version;
}
XLHOST_EXPORT_AS(XLCallVer, xlhost_xlcallver, 0);

// A test program that links the framework itself shows its message boxes
// through its own import table, so the program's imports are redirected too.
// The thread that loads the stand-in (the program's first thread when it
// imports Excel4v, the one that looks the stand-in up otherwise) is Excel's main thread.
extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(module);
        host::mark_main_thread();
        host::redirect_message_boxes(GetModuleHandleW(nullptr));
    }
    return TRUE;
}
