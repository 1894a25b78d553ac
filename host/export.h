// Exports a function under a plain name. An x86 __stdcall function's symbol
// carries "@" and its argument bytes, which the published entry points
// (Excel4v, XLCallVer, MdCallBack12) do not; a linker directive in the object
// names the export and the symbol behind it.
#pragma once

#if defined(_WIN64)
#define XLHOST_DECORATION(bytes) ""
#else
#define XLHOST_DECORATION(bytes) "@" #bytes
#endif

#define XLHOST_EXPORT_AS(name, symbol, bytes)                                         \
    [[gnu::section(".drectve"), gnu::used]] static const char xlhost_export_##name[] = \
        " -export:" #name "=" #symbol XLHOST_DECORATION(bytes)
