#include "host/system.h"

#include <windows.h>

namespace host::system {

module_handle module_of(const void* address)
{
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       static_cast<LPCWSTR>(address), &module);
    return module;
}

std::string module_path(module_handle module)
{
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(static_cast<HMODULE>(module), path, MAX_PATH);
    return std::string(path, n);
}

std::u16string module_path16(module_handle module)
{
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(static_cast<HMODULE>(module), path, MAX_PATH);
    return std::u16string(reinterpret_cast<const char16_t*>(path), n);
}

module_handle loaded_module(const std::string& path)
{
    return GetModuleHandleA(path.c_str());
}

module_handle load_module(const std::string& path)
{
    return LoadLibraryA(path.c_str());
}

void free_module(module_handle module)
{
    FreeLibrary(static_cast<HMODULE>(module));
}

void* find_procedure(module_handle module, const std::string& name)
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name.c_str()));
}

std::string last_error()
{
    DWORD code = GetLastError();
    char text[512];
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                             sizeof text, nullptr);
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == ' '))
        --n;
    return "error " + std::to_string(code) + (n > 0 ? ": " + std::string(text, n) : std::string());
}

}  // namespace host::system
