// The add-in exports exactly what Excel looks up: the entry points, the
// version forwarder, LUMO.DOC and the procedure of every registered
// description, each under exactly its text.
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>

#include "lumo/register.h"
#include "tests/regex_lists.h"

namespace {

// The export and import tables of the loaded regex.xll are read straight from its headers in
// memory and held against what the add-in's own registration lists and a fixed set of system
// libraries allow. An HMODULE is the address where the module is mapped, so each relative address
// in the headers becomes a pointer by adding it. The names are copied into strings, so the set
// does not depend on the module staying loaded.
std::set<std::string> export_names(HMODULE module)
{
    auto* base = reinterpret_cast<const unsigned char*>(module);
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& entry = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    auto* directory = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);
    auto* names = reinterpret_cast<const DWORD*>(base + directory->AddressOfNames);
    std::set<std::string> found;
    // NumberOfNames counts the exports that have a name; one exported by ordinal alone would not
    // appear in the set.
    for (DWORD i = 0; i < directory->NumberOfNames; ++i)
        found.insert(reinterpret_cast<const char*>(base + names[i]));
    return found;
}

TEST(Exports, TableHoldsExactlyTheRegisteredProceduresAndEntryPoints)
{
    HMODULE xll = LoadLibraryA("regex.xll");
    ASSERT_NE(xll, nullptr);
    std::set<std::string> expected = {"xlAutoOpen", "xlAutoClose", "xlAutoAdd", "xlAutoRemove", "xlAutoFree12",
                                      "_XLCallVer@0", "_lumo_make_doc@0"};
    // Narrow descriptions count only if they are registered with Excel, whereas the wide ones
    // below are all taken. Element 1 is the procedure's name in both.
    for (const lumo::XArgs<XLOPER>* args : AddIn::List()) {
        if (lumo::registers_with_excel(*args))
            expected.insert(std::string(lumo::text_view((*args)[1])));
    }
    for (const lumo::XArgs<XLOPER12>* args : AddIn12::List()) {
        auto procedure = lumo::text_view((*args)[1]);
        expected.insert(std::string(procedure.begin(), procedure.end()));
    }
    // The 7 are the names written out above. Because a set drops duplicates, two descriptions
    // sharing one procedure would make the size fall short.
    EXPECT_EQ(expected.size(), 7 + regex_lists::functions + 1 + regex_lists::functions)
        << "the functions, ALERT.FILTER and the functions' wide twins";
    EXPECT_EQ(export_names(xll), expected);
    // Reading the table shows that a name is present; GetProcAddress shows that the loader also
    // resolves it.
    for (const std::string& name : expected)
        EXPECT_NE(GetProcAddress(xll, name.c_str()), nullptr) << name;
    FreeLibrary(xll);
}

TEST(Exports, ImportsOnlySystemLibrariesAndExcel)
{
    HMODULE xll = LoadLibraryA("regex.xll");
    ASSERT_NE(xll, nullptr);
    auto* base = reinterpret_cast<const unsigned char*>(xll);
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& entry = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    auto* import = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + entry.VirtualAddress);
    const std::set<std::string> allowed = {"XLCALL32.dll", "KERNEL32.dll", "USER32.dll", "ADVAPI32.dll", "msvcrt.dll"};
    // The import table carries no count: a descriptor whose Name is zero ends it. Names are
    // compared with case, so kernel32.dll in small letters would fail.
    for (; import->Name != 0; ++import)
        EXPECT_TRUE(allowed.count(reinterpret_cast<const char*>(base + import->Name))) << (base + import->Name);
    FreeLibrary(xll);
}

}  // namespace
