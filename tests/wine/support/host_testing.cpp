#include "host_testing.h"

#include <windows.h>

#include <fstream>
#include <sstream>

namespace host_testing {

namespace {

constexpr const char* level_key = "Software\\Corvane\\lumo";
constexpr const char* level_value = "lumo_alert_level";

}  // namespace

OPER error(int code)
{
    return OPER(lumo::xlerr{code});
}

OPER call(int xlfn, std::vector<OPER> args, int expected_code)
{
    // The pointers refer to elements of args, which is this function's own copy and must not grow
    // while they are in use.
    std::vector<XLOPER*> pointers;
    for (OPER& arg : args)
        pointers.push_back(&arg);
    XLOPER result;
    // Gives the result a valid type even if the call fails without filling it in, since it is
    // copied and freed either way.
    result.xltype = xltypeNil;
    EXPECT_EQ(Excel4v(xlfn, &result, static_cast<int>(pointers.size()), pointers.data()), expected_code);
    // The copy has to come before xlFree, which gives back the memory the result may point to.
    OPER copy(result);
    XLOPER* freed[] = {&result};
    Excel4v(xlFree, nullptr, 1, freed);
    return copy;
}

TemporaryFile::TemporaryFile(const std::string& content)
{
    char directory[MAX_PATH];
    char name[MAX_PATH];
    GetTempPathA(MAX_PATH, directory);
    // With 0 as its number the function picks an unused name and also creates the file, so it
    // exists even for empty content.
    GetTempFileNameA(directory, "xlh", 0, name);
    path = name;
    // The unnamed stream closes at the end of this statement, so the bytes are on disk when the
    // constructor returns.
    std::ofstream(path, std::ios::binary) << content;
}

TemporaryFile::~TemporaryFile()
{
    DeleteFileA(path.c_str());
}

std::string TemporaryFile::content() const
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void store_alert_level(std::uint32_t level)
{
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, level_key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), 0);
    DWORD data = level;
    RegSetValueExA(key, level_value, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
    RegCloseKey(key);
}

std::vector<xlhost::Registration> active_registrations()
{
    std::vector<xlhost::Registration> found;
    for (const xlhost::Registration& r : xlhost::registrations()) {
        if (r.active)
            found.push_back(r);
    }
    return found;
}

std::uint32_t stored_alert_level()
{
    // Stays 0 when the value is missing or not a DWORD, so such a case looks the same as a stored
    // 0.
    DWORD level = 0;
    DWORD size = sizeof level;
    RegGetValueA(HKEY_CURRENT_USER, level_key, level_value, RRF_RT_REG_DWORD, nullptr, &level, &size);
    return level;
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Only text ended by a line feed counts as a line: "a\nb\n" gives "a" and "b", while "a\nb"
    // gives just "a".
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

void StandInTest::SetUp()
{
    xlhost::reset();
}

void StandInTest::TearDown()
{
    xlhost::reset();
}

void ProbeTest::SetUp()
{
    xlhost::reset();
    xlhost::load("probe.xll");
    ASSERT_EQ(xlhost::entry("xlAutoOpen"), 1);
}

void ProbeTest::TearDown()
{
    xlhost::entry("xlAutoClose");
    xlhost::unload();
    xlhost::reset();
}

std::string ProbeTest::probe_path()
{
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(GetModuleHandleA("probe.xll"), path, MAX_PATH);
    return std::string(path, n);
}

void RegexAddInTest::SetUp()
{
    xlhost::reset();
    xlhost::set_default_message_box_answer(1);
    // Must precede the loading below, because the add-in reads the level at that moment.
    store_alert_level(3);
    addin_ = std::make_unique<xlhost::LoadedAddIn>("regex.xll");
}

void RegexAddInTest::TearDown()
{
    // As Excel, which closes an add-in before unloading it: the module may stay loaded for its idle workers, and
    // the next test's opening must not find this one's registrations.
    xlhost::entry("xlAutoClose");
    // Unloading comes before the level is restored and the leaks are counted, so whatever the
    // add-in does while going away is covered by both.
    addin_.reset();
    store_alert_level(3);
    EXPECT_EQ(xlhost::leaks(), std::vector<std::string>{}) << "Excel memory handed out and never given back";
}

}  // namespace host_testing
