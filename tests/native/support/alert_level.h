// The alert level in the native tests: a fixture that starts the fake
// platform from reset() and puts the level back afterwards, and the level as
// the framework stored it in the fake registry.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "fake_platform.h"

namespace fake {

// Where the framework keeps the level: "subkey\\value" in the fake registry.
inline const std::string alert_level_path = "Software\\Corvane\\lumo\\lumo_alert_level";

// The stored level, which must be a DWORD.
std::uint32_t stored_alert_level();

class AlertLevelTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Sets the level in memory; the fake registry is left empty.
    static void set_level(std::uint32_t level);

private:
    std::uint32_t saved_ = 0;
};

}  // namespace fake
