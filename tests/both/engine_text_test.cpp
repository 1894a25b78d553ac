// A wide call's texts in the characters of the engine that matches them: a text of ASCII units goes to the narrow
// engine whole, at every length, held in place or on the heap; one with a unit past ASCII anywhere is not ASCII to
// it, and the wide engine's text holds every unit.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "regex/engine_texts.h"

namespace {

// ASCII units of every kind but NUL, which the texts hold as any other.
std::u16string ascii_units(std::size_t length)
{
    std::u16string units;
    for (std::size_t k = 0; k < length; ++k)
        units.push_back(static_cast<char16_t>(1 + k % 127));
    return units;
}

TEST(EngineText, AsciiUnitsGoToTheNarrowEngineWhole)
{
    for (std::size_t length = 0; length <= 300; ++length) {
        const std::u16string units = ascii_units(length);
        const regex::EngineText<char> narrow{std::u16string_view(units)};
        ASSERT_TRUE(narrow.ascii()) << length;
        EXPECT_EQ(narrow.view(), std::string(units.begin(), units.end())) << length;
        EXPECT_EQ(narrow.c_str()[length], '\0') << length;
    }
}

TEST(EngineText, AUnitPastAsciiAnywhereKeepsTheTextFromTheNarrowEngine)
{
    for (std::size_t length = 1; length <= 290; ++length) {
        for (std::size_t at = 0; at < length; ++at) {
            for (const char16_t past : {u'\x80', u'\xFF', u'\x100', u'\x7F80', u'\xFFFF'}) {
                std::u16string units = ascii_units(length);
                units[at] = past;
                ASSERT_FALSE(regex::EngineText<char>{std::u16string_view(units)}.ascii())
                    << "length " << length << ", unit " << static_cast<int>(past) << " at " << at;
                const regex::EngineText<wchar_t> wide{std::u16string_view(units)};
                ASSERT_EQ(static_cast<char16_t>(wide.view()[at]), past);
                ASSERT_EQ(wide.view().size(), length);
            }
        }
    }
}

}  // namespace
