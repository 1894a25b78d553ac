// A test program that includes this header exports the wide callback
// MdCallBack12 from its executable, as Excel does, handing each call to the
// stand-in; one that does not include it has no wide callback. (The support
// files form a static library, so the callback is linked only when something
// refers to it, as this header does.)
#pragma once

#include "lumo/xlcall.h"

extern "C" int LUMO_STDCALL xlhost_md_callback12(int xlfn, int count, LPXLOPER12* opers, LPXLOPER12 result);

[[gnu::used]] static const MdCallBack12Proc xlhost_wide_callback_export = &xlhost_md_callback12;
