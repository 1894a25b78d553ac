/*
 * Wraps the Windows calls for modules, files, the command line and errors. Paths and names arrive
 * as UTF-8 and go through UTF-16 to the wide functions, with the conversions taken from
 * value_text. Failures come back as null or an empty optional, and last_error turns the thread's
 * error code into text, so it must be called before another Windows call replaces that code.
 */
#include "host/system.h"

#include <windows.h>

#include <cstdio>
#include <memory>

#include "host/value_text.h"

namespace host::system {

namespace {

std::wstring wide(const std::string& text)
{
    std::u16string units = utf16(text);
    // A wchar_t on Windows is one UTF-16 unit, so the units copy one to one.
    return std::wstring(units.begin(), units.end());
}

std::string from_wide(const wchar_t* text)
{
    return utf8(reinterpret_cast<const char16_t*>(text));
}

}  // namespace

module_handle module_of(const void* address)
{
    HMODULE module = nullptr;
    // The first flag makes the call read the pointer as an address, not a name; the second leaves
    // the reference count alone, so the result needs no free_module.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       static_cast<LPCWSTR>(address), &module);
    return module;
}

std::string module_path(module_handle module)
{
    return utf8(module_path16(module));
}

std::u16string module_path16(module_handle module)
{
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(static_cast<HMODULE>(module), path, MAX_PATH);
    return std::u16string(reinterpret_cast<const char16_t*>(path), n);
}

module_handle loaded_module(const std::string& path)
{
    return GetModuleHandleW(wide(path).c_str());
}

module_handle load_module(const std::string& path)
{
    // Each successful load adds a reference that free_module gives back.
    return LoadLibraryW(wide(path).c_str());
}

void free_module(module_handle module)
{
    FreeLibrary(static_cast<HMODULE>(module));
}

void* find_procedure(module_handle module, const std::string& name)
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name.c_str()));
}

std::optional<std::string> read_file(const std::string& path)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(_wfopen(wide(path).c_str(), L"rb"), &std::fclose);
    if (!file)
        return std::nullopt;
    std::string content;
    char buffer[1 << 16];
    // A read of 0 bytes means end or failure; ferror below tells them apart. An empty file gives
    // an empty string.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;)
        content.append(buffer, n);
    if (std::ferror(file.get()))
        return std::nullopt;
    return content;
}

std::vector<std::string> command_line_arguments()
{
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> result;
    for (int i = 1; i < count; ++i)
        result.push_back(from_wide(arguments[i]));
    // The array and its strings are one block, freed once after the copies are made.
    LocalFree(arguments);
    return result;
}

unsigned long current_thread_id()
{
    return GetCurrentThreadId();
}

std::string last_error()
{
    DWORD code = GetLastError();
    char text[512];
    // Inserts stay unexpanded because no arguments are passed for them.
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                             sizeof text, nullptr);
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == ' '))
        --n;
    return "error " + std::to_string(code) + (n > 0 ? ": " + std::string(text, n) : std::string());
}

}  // namespace host::system
