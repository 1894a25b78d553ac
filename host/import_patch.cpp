/*
 * Walks the import directory of a module already loaded in this process and overwrites the address
 * table entry of each import with the wanted name. It doesn't stop at the first match, so an
 * import listed more than once is replaced and counted each time.
 */
#include "host/import_patch.h"

#include <windows.h>

#include <cstring>

namespace host {

namespace {

template <class T>
T* at(HMODULE module, DWORD rva)
{
    // Image headers give positions as offsets from the module's base address, which is what a
    // module handle holds.
    return reinterpret_cast<T*>(reinterpret_cast<BYTE*>(module) + rva);
}

void write_entry(IMAGE_THUNK_DATA* entry, void* replacement)
{
    DWORD protection = 0;
    // The entry's page may be read-only, so it is made writable for this one store.
    VirtualProtect(entry, sizeof *entry, PAGE_READWRITE, &protection);
    entry->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
    // VirtualProtect fails without a place for the old protection, so the variable serves again.
    VirtualProtect(entry, sizeof *entry, protection, &protection);
}

// The names of a descriptor's imports stand in its original first thunk; the
// entries that the loader filled in stand at the same positions of its first thunk.
int patch_descriptor(HMODULE module, const IMAGE_IMPORT_DESCRIPTOR& descriptor, const char* function,
                     void* replacement)
{
    // The first thunk holds addresses by now, so without this table no names are left to compare.
    if (descriptor.OriginalFirstThunk == 0)
        return 0;
    auto* names = at<IMAGE_THUNK_DATA>(module, descriptor.OriginalFirstThunk);
    auto* entries = at<IMAGE_THUNK_DATA>(module, descriptor.FirstThunk);
    int patched = 0;
    for (; names->u1.AddressOfData != 0; ++names, ++entries) {
        // An import by ordinal carries no name.
        if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
            continue;
        auto* name = at<IMAGE_IMPORT_BY_NAME>(module, static_cast<DWORD>(names->u1.AddressOfData));
        if (std::strcmp(reinterpret_cast<const char*>(name->Name), function) == 0) {
            write_entry(entries, replacement);
            ++patched;
        }
    }
    return patched;
}

}  // namespace

int patch_import(system::module_handle handle, const char* dll, const char* function, void* replacement)
{
    auto module = static_cast<HMODULE>(handle);
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(module);
    auto* nt = at<IMAGE_NT_HEADERS>(module, static_cast<DWORD>(dos->e_lfanew));
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0)
        return 0;
    int patched = 0;
    for (auto* d = at<IMAGE_IMPORT_DESCRIPTOR>(module, imports.VirtualAddress); d->Name != 0; ++d) {
        if (_stricmp(at<const char>(module, d->Name), dll) == 0)
            patched += patch_descriptor(module, *d, function, replacement);
    }
    return patched;
}

}  // namespace host
