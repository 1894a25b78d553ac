#include "lumo/platform.h"
extern "C" int LUMO_STDCALL xlAutoOpen() { return 1; }
extern "C" int LUMO_STDCALL xlAutoClose() { return 1; }
extern "C" int LUMO_STDCALL xlAutoAdd() { return 1; }
extern "C" int LUMO_STDCALL xlAutoRemove() { return 1; }
extern "C" int LUMO_STDCALL lumo_XLCallVer() { return lumo::platform::xlcallver(); }
