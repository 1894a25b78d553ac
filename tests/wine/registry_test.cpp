// The registry layer against Wine's real registry, in a key of this process's own.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "lumo/ensure.h"

// The registry layer names its own constants; keep Windows' macros out of it.
#undef HKEY_CURRENT_USER
#undef ERROR_SUCCESS
#undef REG_OPTION_NON_VOLATILE
#undef KEY_ALL_ACCESS
#undef REG_DWORD
#undef RegCreateKeyEx
#undef RegQueryValueEx
#undef RegSetValueEx
#include "lumo/utility/registry.h"

namespace {

// Checks Reg::Setting against values planted and inspected with direct Windows calls: store() and
// stored() go round the layer, load() goes through it, so a mistake there cannot hide itself. All
// three share one subkey and value name, and the process id in the subkey keeps simultaneous runs
// apart. The fixture deletes that subkey before and after each test, so no test sees another's
// value.
const std::string subkey = "Software\\Corvane\\lumo-tests\\" + std::to_string(GetCurrentProcessId());
constexpr const char* name = "lumo_alert_level";

HKEY current_user()
{
    // The cast through LONG makes the number negative, so widening sign-extends it: on 64-bit
    // Windows 0x80000001 becomes 0xFFFFFFFF80000001, the form of the predefined handle.
    return reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(0x80000001)));
}

Reg::Setting<std::uint32_t> load()
{
    // The default is 3; tests that plant a value use a different one, so the result tells reading
    // from defaulting.
    return Reg::Setting<std::uint32_t>(Reg::win32::HKEY_CURRENT_USER, subkey.c_str(), name, 3);
}

void store(DWORD type, const void* data, DWORD size)
{
    // A failed ASSERT_EQ leaves only this function; the calling test goes on.
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(current_user(), subkey.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), 0);
    ASSERT_EQ(RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size), 0);
    RegCloseKey(key);
}

struct Stored {
    DWORD type = 0;
    DWORD size = 0;
    std::uint32_t value = 0;
};

Stored stored()
{
    Stored s;
    unsigned char data[16] = {};
    // Goes in as the buffer's capacity and comes back as the stored value's length, which the
    // tests then compare with 4.
    s.size = sizeof data;
    LONG status = RegGetValueA(current_user(), subkey.c_str(), name, RRF_RT_ANY, &s.type, data, &s.size);
    EXPECT_EQ(status, 0);
    std::memcpy(&s.value, data, sizeof s.value);
    return s;
}

class Registry : public testing::Test {
protected:
    void SetUp() override { RegDeleteTreeA(current_user(), subkey.c_str()); }
    void TearDown() override { RegDeleteTreeA(current_user(), subkey.c_str()); }
};

TEST_F(Registry, MissingValueIsDefaultedAndWritten)
{
    auto level = load();
    EXPECT_EQ(std::uint32_t(level), 3u);
    Stored s = stored();
    EXPECT_EQ(s.type, static_cast<DWORD>(Reg::win32::REG_DWORD));
    EXPECT_EQ(s.size, 4u);
    EXPECT_EQ(s.value, 3u);
}

TEST_F(Registry, ValuesOfOtherTypesAreReplacedByDword)
{
    const char text[] = "7";
    // The binary and the qword both begin with the bytes of a DWORD 7, so code that ignored the
    // type would yield 7 instead of the default 3.
    const unsigned char binary[] = {7, 0, 0, 0};
    const unsigned long long qword = 7;
    struct Case {
        const char* what;
        DWORD type;
        const void* data;
        DWORD size;
    };
    const Case cases[] = {
        {"REG_SZ", REG_SZ, text, sizeof text},
        {"REG_BINARY", REG_BINARY, binary, sizeof binary},
        {"REG_QWORD", REG_QWORD, &qword, sizeof qword},
    };
    for (const Case& c : cases) {
        // Overwrites the DWORD that the previous round left, so the rounds need no cleanup between
        // them.
        store(c.type, c.data, c.size);
        auto level = load();
        EXPECT_EQ(std::uint32_t(level), 3u) << c.what;
        Stored s = stored();
        EXPECT_EQ(s.type, static_cast<DWORD>(Reg::win32::REG_DWORD)) << c.what;
        EXPECT_EQ(s.value, 3u) << c.what;
    }
}

TEST_F(Registry, StoredLevelIsReadAndEveryChangeWritten)
{
    const DWORD level_with_extra_bit = 0x13;
    store(Reg::win32::REG_DWORD, &level_with_extra_bit, 4);
    auto level = load();
    EXPECT_EQ(std::uint32_t(level), 0x13u);
    // Each change is looked up while level is still alive, so it must be written at once and not
    // on destruction: 0x13 & ~1 = 0x12, then 0x12 | 4 = 0x16.
    level &= ~1u;
    EXPECT_EQ(stored().value, 0x12u);
    level |= 4u;
    EXPECT_EQ(stored().value, 0x16u);
}

TEST_F(Registry, KeyIsKeptAcrossLogons)
{
    // Creates the key that the next call opens.
    auto level = load();
    HKEY key;
    ASSERT_EQ(RegOpenKeyExA(current_user(), subkey.c_str(), 0, Reg::win32::KEY_ALL_ACCESS, &key), 0);
    HKEY child;
    // A volatile key refuses a lasting subkey.
    EXPECT_EQ(RegCreateKeyExA(key, "lasting", 0, nullptr, Reg::win32::REG_OPTION_NON_VOLATILE, Reg::win32::KEY_ALL_ACCESS, nullptr, &child,
                              nullptr),
              0);
    RegCloseKey(child);
    RegCloseKey(key);
}

TEST_F(Registry, KeyThatCannotBeCreatedFailsWithItsCheck)
{
    try {
        Reg::CreateKey<char> bad(nullptr, "x", Reg::win32::KEY_ALL_ACCESS);
        FAIL() << "created a key under no root";
    }
    catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("file: lumo/utility/registry.h"), std::string::npos);
        // The message quotes the check's source text, so rewording that check in registry.h means
        // changing this string too.
        EXPECT_NE(std::string(e.what()).find("ensure: \"ERROR_SUCCESS == RegCreateKeyEx(h, k, 0, NULL, "
                                             "REG_OPTION_NON_VOLATILE, r, NULL, &h_, 0)\" failed"),
                  std::string::npos);
    }
}

TEST_F(Registry, SettingWithoutKeyLivesInMemory)
{
    Reg::Setting<std::uint32_t> level(nullptr, "x", name, 3);
    EXPECT_EQ(std::uint32_t(level), 3u);
    level &= ~1u;
    EXPECT_EQ(std::uint32_t(level), 2u);
}

}  // namespace
