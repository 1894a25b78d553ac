// The few calls into Windows and Excel that the platform-neutral code makes.
// The Windows build implements them with the real calls (lumo/platform_win32.cpp);
// the native test build supplies its own stand-ins.
#pragma once

#include <cstdint>

#include "lumo/xlcall.h"

namespace lumo::platform {

// Excel's narrow array-form callback and its version query, from XLCALL32.
int excel4v(int xlfn, XLOPER* result, int count, XLOPER** opers);
int xlcallver();

// The host executable's module handle and a procedure looked up in a module.
void* executable_module();
void* find_procedure(void* module, const char* name);

// A message box owned by the active window; answers IDOK 1, IDCANCEL 2 or 0.
int message_box(const char* text, const char* caption, unsigned style);

// The registry calls, with the Windows types spelled out.
using key_handle = void*;
long reg_create_key(key_handle root, const char* subkey, std::uint32_t options, std::uint32_t access,
                    key_handle* result);
long reg_query_value(key_handle key, const char* name, std::uint32_t* type, unsigned char* data, std::uint32_t* size);
long reg_set_value(key_handle key, const char* name, std::uint32_t type, const unsigned char* data, std::uint32_t size);
long reg_close_key(key_handle key);

}  // namespace lumo::platform
