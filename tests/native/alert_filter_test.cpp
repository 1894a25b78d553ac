/*
 * Runs the lumo_alert_filter command against a fake Excel and checks the dialog table it passes,
 * the level left in memory and in the registry, and the alert raised on failure. A test sets the
 * level, installs an answer, then calls the command; that answer stays in force until another
 * replaces it. The last test builds a Dialog directly instead.
 */
#include <gtest/gtest.h>

#include "lumo/alert_level.h"
#include "lumo/dialog.h"
#include "tests/shown.h"
#include "support/alert_level.h"
#include "support/fake_excel.h"

extern "C" int LUMO_STDCALL lumo_alert_filter();

namespace {

// Kept at file scope so a test can still compare the table after lumo_alert_filter has returned.
OPER shown_table;

// Answers the dialog as a user would: OK with the given check boxes, or Cancel.
void answer_dialog(bool ok, std::vector<double> boxes = {})
{
    fake::platform().answer = [ok, boxes](int xlfn, XLOPER* result, int, XLOPER** opers) {
        if (xlfn != xlfDialogBox)
            return xlretSuccess;
        shown_table = OPER(*opers[0]);
        if (!ok) {
            result->xltype = xltypeBool;
            result->val.xbool = 0;
            return xlretSuccess;
        }
        OPER table = shown_table;
        // Column 6 of the dialog's own row carries the chosen item, and OK is row 5. The check
        // boxes start at row 2, below the own row and the "Show alerts:" row.
        table(0, 6) = 5.0;
        for (std::size_t k = 0; k < boxes.size(); ++k)
            table(2 + k, 6) = boxes[k];
        *result = fake::excel_array(table);
        return xlretSuccess;
    };
}

class AlertFilter : public fake::AlertLevelTest {
protected:
    void TearDown() override
    {
        AlertLevelTest::TearDown();
        EXPECT_EQ(fake::outstanding(), 0) << "Excel memory not given back";
    }
};

TEST_F(AlertFilter, TableShowsTheLevel)
{
    set_level(3);
    answer_dialog(false);
    EXPECT_EQ(lumo_alert_filter(), 1);
    const OPER nil;
    OPER expected(7, 7);
    // A ticked box shows its own bit, not just 1: level 3 is 1 + 2, so Error holds 1, Warning 2
    // and Info 0.
    const std::vector<std::vector<OPER>> rows = {
        {nil, OPER(10), OPER(10), OPER(230), OPER(90), OPER("Alert Filter"), nil},
        {OPER(14), OPER(10), OPER(10), OPER(95), OPER(70), OPER("Show alerts:"), nil},
        {OPER(13), nil, nil, nil, nil, OPER("Error"), OPER(1)},
        {OPER(13), nil, nil, nil, nil, OPER("Warning"), OPER(2)},
        {OPER(13), nil, nil, nil, nil, OPER("Info"), OPER(0)},
        {OPER(3), OPER(135), OPER(20), nil, nil, OPER("OK"), nil},
        {OPER(2), OPER(135), OPER(55), nil, nil, OPER("Cancel"), nil},
    };
    for (std::size_t r = 0; r < 7; ++r)
        for (std::size_t c = 0; c < 7; ++c)
            expected(r, c) = rows[r][c];
    EXPECT_EQ(shown_table, expected);

    // The answer is still Cancel, so only the shown table differs: Info now holds its bit, 4.
    set_level(7);
    lumo_alert_filter();
    EXPECT_EQ(shown_table(4, 6), OPER(4));
}

TEST_F(AlertFilter, ConfirmedChoicesSetTheBits)
{
    struct Case {
        std::uint32_t level;
        std::vector<double> boxes;
        std::uint32_t result;
    };
    // A box answered with 1 sets its whole bit, and bits without a box survive: {1, 1, 1} on 0x13
    // keeps 0x10 and sets 1, 2 and 4, giving 0x17.
    const Case cases[] = {
        {3, {0, 2, 0}, 2},
        {3, {1, 2, 4}, 7},
        {0x13, {1, 1, 1}, 0x17},
        {7, {0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        set_level(c.level);
        answer_dialog(true, c.boxes);
        EXPECT_EQ(lumo_alert_filter(), 1);
        EXPECT_EQ(std::uint32_t(lumo::lumo_alert_level), c.result);
        EXPECT_EQ(fake::stored_alert_level(), c.result);
    }
}

TEST_F(AlertFilter, CancelChangesNothing)
{
    set_level(3);
    answer_dialog(false);
    EXPECT_EQ(lumo_alert_filter(), 1);
    EXPECT_EQ(std::uint32_t(lumo::lumo_alert_level), 3u);
    EXPECT_TRUE(fake::platform().registry.empty());
}

TEST_F(AlertFilter, FailedDialogIsAnErrorAlertAndZero)
{
    // Level 3 includes the Error bit, without which the alert would stay silent and no box would
    // be recorded.
    set_level(3);
    fake::platform().answer = [](int, XLOPER*, int, XLOPER**) { return xlretAbort; };
    EXPECT_EQ(lumo_alert_filter(), 0);
    ASSERT_EQ(fake::platform().boxes.size(), 1u);
    EXPECT_EQ(fake::platform().boxes[0].text, "Excel returned macro halted.");
    EXPECT_EQ(std::uint32_t(lumo::lumo_alert_level), 3u);
}

// The dialog's own row holds every number given; an item's row leaves a 0
// empty, for Excel to choose.
TEST(Dialog, OwnRowKeepsZerosItemRowsLeaveThemEmpty)
{
    lumo::Dialog dialog("Title", 0, 10, 0, 90);
    EXPECT_EQ(dialog.Add(13, 0, 20, 0, 0), 1u);
    const OPER& table = dialog.table();
    const OPER own[] = {OPER(0.0), OPER(10.0), OPER(0.0), OPER(90.0)};
    const OPER item[] = {OPER(), OPER(20.0), OPER(), OPER()};
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(table(0, k + 1), own[k]) << "column " << k + 1;
        EXPECT_EQ(table(1, k + 1), item[k]) << "column " << k + 1;
    }
    EXPECT_EQ(table(1, 0), OPER(13.0));
}

}  // namespace
