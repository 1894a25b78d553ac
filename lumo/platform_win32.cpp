// The real Windows and Excel calls behind lumo/platform.h.
#include <windows.h>

#include "lumo/platform.h"

namespace lumo::platform {

int excel4v(int xlfn, XLOPER* result, int count, XLOPER** opers)
{
    return Excel4v(xlfn, result, count, opers);
}

int xlcallver()
{
    return XLCallVer();
}

void* executable_module()
{
    // A null name answers the module of the process's executable, not the add-in's own, and takes
    // no reference, so no caller has to free it.
    return GetModuleHandleW(nullptr);
}

void* find_procedure(void* module, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

int message_box(const char* text, const char* caption, unsigned style)
{
    return MessageBoxA(GetActiveWindow(), text, caption, style);
}

long reg_create_key(key_handle root, const char* subkey, std::uint32_t options, std::uint32_t access,
                    key_handle* result)
{
    // Starts at null because the write below runs after a failure too.
    HKEY key = nullptr;
    LONG status = RegCreateKeyExA(static_cast<HKEY>(root), subkey, 0, nullptr, options, access, nullptr, &key, nullptr);
    *result = key;
    return status;
}

long reg_query_value(key_handle key, const char* name, std::uint32_t* type, unsigned char* data, std::uint32_t* size)
{
    // The locals give Windows its own DWORD type to write through. n carries the buffer's size in
    // and the data's size out, and both go back whatever the status, so that after ERROR_MORE_DATA
    // the caller finds the size it needs in *size.
    DWORD t = 0;
    DWORD n = *size;
    LONG status = RegQueryValueExA(static_cast<HKEY>(key), name, nullptr, &t, data, &n);
    *type = t;
    *size = n;
    return status;
}

long reg_set_value(key_handle key, const char* name, std::uint32_t type, const unsigned char* data, std::uint32_t size)
{
    return RegSetValueExA(static_cast<HKEY>(key), name, 0, type, data, size);
}

long reg_close_key(key_handle key)
{
    return RegCloseKey(static_cast<HKEY>(key));
}

}  // namespace lumo::platform
