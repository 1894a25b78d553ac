// Excel's executable exports the wide callback MdCallBack12, which add-ins find
// by name in the executable; this one hands each call to the stand-in. Test
// programs that need the callback link this file through their support files.
#include "host/control.h"
#include "host/export.h"

extern "C" int LUMO_STDCALL xlhost_md_callback12(int xlfn, int count, LPXLOPER12* opers, LPXLOPER12 result)
{
    return xlhost::wide_call(__builtin_return_address(0), xlfn, count, opers, result);
}
XLHOST_EXPORT_AS(MdCallBack12, xlhost_md_callback12, 16);
