/*
 * Checks how the alert level is loaded from and written back to a fake registry, and how
 * lumo_alert_error obeys and changes it. The first tests build their own Setting through load();
 * the ErrorAlert tests work on the shared lumo::lumo_alert_level, which set_level prepares. Bit 1
 * of the level lets error boxes appear.
 */
#include <gtest/gtest.h>

#include "lumo/alert_level.h"
#include "support/alert_level.h"
#include "support/fake_platform.h"

namespace {

using fake::stored_alert_level;

void store(std::uint32_t type, std::vector<unsigned char> data)
{
    fake::platform().registry[fake::alert_level_path] = {type, std::move(data)};
}

// Builds a new Setting on each call, so a test must store its registry value first. The last
// argument, 3, is the default.
Reg::Setting<std::uint32_t> load()
{
    return Reg::Setting<std::uint32_t>(Reg::win32::HKEY_CURRENT_USER, "Software\\Corvane\\lumo", "lumo_alert_level", 3);
}

class AlertLevel : public testing::Test {
protected:
    void SetUp() override { fake::reset(); }
};

TEST_F(AlertLevel, MissingOrUnreadableValueBecomesDefaultWrittenBack)
{
    struct Case {
        const char* what;
        std::uint32_t type;
        std::vector<unsigned char> data;
    };
    // Each entry would read as 7 if its type were ignored, so getting 3 shows that the default
    // replaced it.
    const Case cases[] = {
        {"REG_SZ", 1, {'7', 0}},
        {"REG_BINARY", 3, {7, 0, 0, 0}},
        {"REG_QWORD", 11, {7, 0, 0, 0, 0, 0, 0, 0}},
    };
    {
        auto level = load();
        EXPECT_EQ(std::uint32_t(level), 3u);
        EXPECT_EQ(stored_alert_level(), 3u);
    }
    for (const Case& c : cases) {
        store(c.type, c.data);
        auto level = load();
        EXPECT_EQ(std::uint32_t(level), 3u) << c.what;
        EXPECT_EQ(stored_alert_level(), 3u) << c.what;
    }
}

TEST_F(AlertLevel, StoredDwordIsKeptWithItsExtraBits)
{
    // The bytes are little-endian, giving 0x13. Clearing 1 leaves 0x12 and setting 4 gives 0x16;
    // the registry follows after each change, and 0x10 is untouched.
    store(Reg::win32::REG_DWORD, {0x13, 0, 0, 0});
    auto level = load();
    EXPECT_EQ(std::uint32_t(level), 0x13u);
    level &= ~1u;
    EXPECT_EQ(stored_alert_level(), 0x12u);
    level |= 4u;
    EXPECT_EQ(stored_alert_level(), 0x16u);
}

TEST_F(AlertLevel, KeyThatCannotBeOpenedLeavesDefaultInMemory)
{
    fake::platform().create_key_status = 5;  // ERROR_ACCESS_DENIED
    auto level = load();
    EXPECT_EQ(std::uint32_t(level), 3u);
    // Changes still work in memory, 3 becoming 2, though nothing reaches the registry.
    level &= ~1u;
    EXPECT_EQ(std::uint32_t(level), 2u);
    EXPECT_TRUE(fake::platform().registry.empty());
}

class ErrorAlert : public fake::AlertLevelTest {};

TEST_F(ErrorAlert, ShowsTextCaptionAndStyleWhileErrorBitSet)
{
    set_level(0x13);
    EXPECT_EQ(lumo::lumo_alert_error("bad pattern"), 1);
    ASSERT_EQ(fake::platform().boxes.size(), 1u);
    EXPECT_EQ(fake::platform().boxes[0].text, "bad pattern");
    EXPECT_EQ(fake::platform().boxes[0].caption, "Error");
    EXPECT_EQ(fake::platform().boxes[0].style, 0x11u);
    EXPECT_EQ(std::uint32_t(lumo::lumo_alert_level), 0x13u);
    EXPECT_TRUE(fake::platform().registry.empty()) << "OK writes nothing";
}

TEST_F(ErrorAlert, CancelClearsOnlyTheErrorBitAndPersists)
{
    set_level(7);
    // The box answers 2 for Cancel, which takes bit 1 out of 7 and leaves 6. The next error then
    // returns 0 without opening a box.
    fake::platform().answer_box = 2;
    EXPECT_EQ(lumo::lumo_alert_error("x"), 2);
    EXPECT_EQ(std::uint32_t(lumo::lumo_alert_level), 6u);
    EXPECT_EQ(stored_alert_level(), 6u);
    EXPECT_EQ(lumo::lumo_alert_error("y"), 0);
    EXPECT_EQ(fake::platform().boxes.size(), 1u) << "later errors are silent";
}

TEST_F(ErrorAlert, SilentWithoutErrorBitUnlessForced)
{
    set_level(0);
    EXPECT_EQ(lumo::lumo_alert_error("x"), 0);
    EXPECT_TRUE(fake::platform().boxes.empty());
    EXPECT_EQ(lumo::lumo_alert_error("x", true), 1);
    EXPECT_EQ(fake::platform().boxes.size(), 1u);
}

TEST_F(ErrorAlert, FailingBoxChangesNothing)
{
    set_level(3);
    // A failed box returns 0, as a silent alert does, and must not be taken for Cancel: the Error
    // bit stays set.
    fake::platform().answer_box = 0;
    EXPECT_EQ(lumo::lumo_alert_error("x"), 0);
    EXPECT_EQ(std::uint32_t(lumo::lumo_alert_level), 3u);
}

}  // namespace
