/*
 * Reads the alert level back from the fake registry, and lets a fixture change the level in
 * memory, saving it in SetUp and restoring it in TearDown.
 */
#include "alert_level.h"

#include <cstring>

#include "lumo/alert_level.h"

namespace fake {

std::uint32_t stored_alert_level()
{
    const RegistryValue& v = platform().registry.at(alert_level_path);
    EXPECT_EQ(v.type, Reg::win32::REG_DWORD);
    EXPECT_EQ(v.data.size(), 4u);
    std::uint32_t level = 0;
    std::memcpy(&level, v.data.data(), sizeof level);
    return level;
}

void AlertLevelTest::SetUp()
{
    reset();
    saved_ = lumo::lumo_alert_level;
}

void AlertLevelTest::TearDown()
{
    set_level(saved_);
}

void AlertLevelTest::set_level(std::uint32_t level)
{
    lumo::lumo_alert_level &= 0;
    lumo::lumo_alert_level |= level;
    // Comes last, so nothing stored by the assignments above remains.
    platform().registry.clear();
}

}  // namespace fake
