// Calls over many cells that must not keep Excel waiting: cells of one key
// that keep giving up stop being tried, in cell order, whatever the number
// of threads; and a call whose stop flag is raised (Esc) answers the cells
// not calculated yet with the failure value and one warning that counts
// them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "lumo/alert.h"
#include "lumo/array_call.h"
#include "lumo/interruption.h"
#include "support/alert_level.h"
#include "support/fake_platform.h"
#include "tests/shown.h"

namespace {

struct GaveUp : std::runtime_error {
    GaveUp() : std::runtime_error("The cell gave up.") {}
};

// A cell is a text of its key's letter and a sign: "A+" answers itself, "A-" gives up after a while, so that
// the other threads run ahead of it.
OPER12 signed_cell(const XLOPER12& value)
{
    const std::u16string_view text = lumo::text_view(value);
    if (text.size() == 2 && text[1] == u'-') {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
        throw GaveUp();
    }
    return OPER12(value);
}

const auto signed_cells = lumo::GivingUpCell{
    signed_cell, [](const XLOPER12& value) { return std::string(1, static_cast<char>(lumo::text_view(value)[0])); },
    [] {
        try {
            throw;
        }
        catch (const GaveUp&) {
            return true;
        }
        catch (...) {
            return false;
        }
    }};

OPER12 failure()
{
    return OPER12(u"failed");
}

bool never_pending()
{
    return false;
}

OPER12 column(const std::vector<std::u16string>& texts)
{
    OPER12 value(texts.size(), 1);
    for (std::size_t k = 0; k < texts.size(); ++k)
        value[k] = texts[k].c_str();
    return value;
}

class CallBounds : public fake::AlertLevelTest {
protected:
    void SetUp() override
    {
        AlertLevelTest::SetUp();
        set_level(lumo::LUMO_ALERT_ERROR | lumo::LUMO_ALERT_WARNING);
    }

    // The call over the column on threads threads, shown, with its one alert, if any.
    template <class Cell>
    static std::string over(const OPER12& values, std::size_t threads, Cell cell, std::string& alert)
    {
        XLOPER12* answer = answers_over(values, threads, cell, alert);
        return taken(answer);
    }

    template <class Cell>
    static XLOPER12* answers_over(const OPER12& values, std::size_t threads, Cell cell, std::string& alert)
    {
        fake::platform().boxes.clear();
        lumo::Interruption call(never_pending);
        const XLOPER12* column = &values;
        const lumo::Extent extent = lumo::broadcast(column);
        lumo::Placed answers(extent.rows, extent.columns, 1, threads);
        lumo::over_cells(answers, extent, cell, failure, column);
        const std::vector<fake::Box>& boxes = fake::platform().boxes;
        EXPECT_LE(boxes.size(), 1u) << "one alert for the call";
        alert = boxes.empty() ? "" : boxes[0].caption + ": " + boxes[0].text;
        return answers.handed_over();
    }
};

// The rule, in cell order: once a key's cells have given up gave_up_in_a_row times in a row, its later cells are
// the failure value; the expected answers and how many cells were not tried.
std::vector<std::u16string> expected_answers(const std::vector<std::u16string>& texts, std::size_t& not_tried)
{
    std::map<char16_t, std::size_t> in_a_row;
    std::set<char16_t> hopeless;
    std::vector<std::u16string> answers;
    not_tried = 0;
    for (const std::u16string& text : texts) {
        if (hopeless.count(text[0])) {
            ++not_tried;
            answers.push_back(u"failed");
        }
        else if (text[1] == u'-') {
            if (++in_a_row[text[0]] == lumo::gave_up_in_a_row)
                hopeless.insert(text[0]);
            answers.push_back(u"failed");
        }
        else {
            in_a_row[text[0]] = 0;
            answers.push_back(text);
        }
    }
    return answers;
}

// Key A gives up 15 times, answers once, then keeps giving up among B's cells until it is hopeless, after which
// its cells that would answer are not tried either; B gives up often but never 16 times in a row.
TEST_F(CallBounds, CellsThatKeepGivingUpStopBeingTriedAlikeOnOneThreadAndOnEight)
{
    std::vector<std::u16string> texts(15, u"A-");
    texts.push_back(u"A+");
    for (std::size_t k = 0; k < 40; ++k)
        texts.push_back(k % 2 ? u"A-" : u"B+");
    for (std::size_t k = 0; texts.size() < 6000; ++k)
        texts.push_back(k % 3 == 0 ? u"A+" : k % 3 == 1 ? u"B+" : (k / 3) % 20 < 15 ? u"B-" : u"B+");
    std::size_t not_tried = 0;
    const std::string expected = shown(column(expected_answers(texts, not_tried)));
    ASSERT_GT(not_tried, 1000u);
    const OPER12 values = column(texts);
    for (std::size_t threads : {1u, 8u}) {
        std::string alert;
        EXPECT_EQ(over(values, threads, signed_cells, alert), expected) << threads << " threads";
        EXPECT_NE(alert.find("Error: The cell gave up."), std::string::npos) << alert;
        EXPECT_NE(alert.find("\n\n" + lumo::with_thousands(not_tried) + " cells were not tried, since 16 cells like "
                             "them had given up in a row."),
                  std::string::npos)
            << alert;
    }
    std::string alert;
    const OPER12 answering = column(std::vector<std::u16string>(5000, u"A+"));
    EXPECT_EQ(over(answering, 8, signed_cells, alert), shown(answering)) << "cells that never give up all answer";
    EXPECT_EQ(alert, "");
}

// Cell 3000 raises the stop flag; every cell asks, as the matcher does, whether its call is to stop.
OPER12 stopping_cell(const XLOPER12& value)
{
    if (value.val.num == 3000)
        lumo::Interruption::current()->stop();
    lumo::Interruption::check_current();
    return OPER12(value);
}

TEST_F(CallBounds, AStopFlagRaisedMidCallLeavesTheAnsweredCellsAndCountsTheOthers)
{
    constexpr std::size_t cells = 5000;
    OPER12 values(cells, 1);
    for (std::size_t k = 0; k < cells; ++k)
        values[k] = static_cast<double>(k);
    for (std::size_t threads : {1u, 8u}) {
        std::string alert;
        XLOPER12* answer = answers_over(values, threads, stopping_cell, alert);
        auto element = [&](std::size_t k) { return OPER12(answer->val.array.lparray[k]); };
        // On eight threads other threads may have answered cells past 3000 or not yet reached some before it.
        std::size_t failed = 0;
        for (std::size_t k = 0; k < cells; ++k) {
            if (element(k) == failure()) {
                ++failed;
            }
            else {
                EXPECT_EQ(element(k), OPER12(static_cast<double>(k))) << "cell " << k << " on " << threads;
            }
            if (threads == 1) {
                EXPECT_EQ(element(k) == failure(), k >= 3000) << "cell " << k;
            }
        }
        EXPECT_EQ(element(3000), failure()) << "the cell that raised the flag stopped too";
        xlAutoFree12(answer);
        EXPECT_EQ(alert, "Warning: Esc stopped this call: " + lumo::with_thousands(failed) +
                             " of 5,000 cells were not calculated.");
        if (threads == 1) {
            EXPECT_EQ(failed, 2000u);
        }
    }
    EXPECT_EQ(fake::platform().boxes.back().style, 0x30u) << "an OK box with a warning icon";
}

TEST_F(CallBounds, ASingleCellStoppedIsItsFailureValueWithTheWarning)
{
    fake::platform().boxes.clear();
    XLOPER12* answer = lumo::wide_answer(
        []() -> XLOPER12* {
            lumo::Interruption::current()->stop();
            lumo::Interruption::check_current();
            return nullptr;
        },
        failure);
    EXPECT_EQ(taken(answer), shown(failure()));
    ASSERT_EQ(fake::platform().boxes.size(), 1u);
    EXPECT_EQ(fake::platform().boxes[0].text, "Esc stopped this call: 1 of 1 cells were not calculated.");
    EXPECT_EQ(fake::platform().boxes[0].caption, "Warning");
    set_level(lumo::LUMO_ALERT_ERROR);
    taken(lumo::wide_answer(
        []() -> XLOPER12* {
            lumo::Interruption::current()->stop();
            lumo::Interruption::check_current();
            return nullptr;
        },
        failure));
    EXPECT_EQ(fake::platform().boxes.size(), 1u) << "no warning without the level's Warning bit";
}

}  // namespace
