// Esc through the real regex.xll in the stand-in: during a call over many
// cells, during single cells on the add-in's large-stack workers in a
// threaded recalculation, and during one long cell on the calling thread,
// the call returns within a tenth of a second of the press, no callback
// comes from a thread Excel did not create, the break stays pending, and the
// warning counts the cells not calculated.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/control.h"
#include "lumo/interruption.h"
#include "support/host_testing.h"
#include "support/wide_callback.h"

namespace {

using host_testing::TemporaryFile;

std::string lines(std::size_t count, const std::string& line)
{
    std::string text;
    for (std::size_t k = 0; k < count; ++k)
        text += line + "\n";
    return text;
}

class EscInRegex : public host_testing::RegexAddInTest {
protected:
    void SetUp() override
    {
        RegexAddInTest::SetUp();
        ASSERT_EQ(xlhost::entry("xlAutoOpen"), 1);
    }
    void TearDown() override
    {
        EXPECT_EQ(xlhost::foreign_callbacks(), 0) << "the add-in's own threads never call Excel";
        RegexAddInTest::TearDown();
    }

    // The call was stopped promptly, the break is still pending, and each call running at the press (one on
    // each calculation thread at most) shows one warning that says what Esc left.
    static void expect_stopped(const std::string& warning_start, std::size_t threads = 1)
    {
        const xlhost::EscapeReport report = xlhost::escape_report();
        EXPECT_TRUE(report.pressed);
        EXPECT_TRUE(report.pending) << "the break stays pending for the rest of the recalculation";
        ASSERT_TRUE(report.time_to_return);
        EXPECT_LT(*report.time_to_return, 0.1);
        const std::vector<xlhost::Box> boxes = xlhost::message_boxes();
        ASSERT_GE(boxes.size(), 1u);
        EXPECT_LE(boxes.size(), threads);
        for (const xlhost::Box& box : boxes) {
            EXPECT_EQ(box.caption, "Warning");
            EXPECT_EQ(box.style, 0x30u);
            EXPECT_EQ(box.text.rfind(warning_start, 0), 0u) << box.text;
            EXPECT_NE(box.text.find(" cells were not calculated."), std::string::npos) << box.text;
        }
        for (const xlhost::Call& poll : xlhost::calls(xlAbort))
            EXPECT_TRUE(poll.args12.empty() && poll.args.empty()) << "xlAbort without an argument never clears";
    }
};

// Fifteen a's take the pattern a few milliseconds and answer: 5,000 of them would take many seconds. The
// back-references here keep the patterns from the lazy automaton, which would answer them at once.
TEST_F(EscInRegex, AnArrayCallStopsAtThePressWithItsAnsweredCells)
{
    TemporaryFile column(lines(5000, std::string(15, 'a')));
    xlhost::press_escape_at_poll(3);
    const xlhost::BatchRun run = xlhost::batch_run("REGEX.MATCH(A:A, \"(a+)+b\\1|a*\")", column.path, 1);
    expect_stopped("Esc stopped this call: ");
    ASSERT_EQ(xlhost::message_boxes().size(), 1u);
    const std::string text = xlhost::message_boxes()[0].text;
    EXPECT_NE(text.find(" of 5,000 cells"), std::string::npos) << text;
    std::size_t answered = 0;
    for (std::size_t at = 0; (at = run.output.find("TRUE", at)) != std::string::npos; at += 4)
        ++answered;
    EXPECT_GT(answered, 0u) << "cells answered before the press keep their answers";
    EXPECT_EQ(text, "Esc stopped this call: " + lumo::with_thousands(5000 - answered) +
                        " of 5,000 cells were not calculated.");
}

// Subjects past 768 characters match on a large-stack worker while the calculation thread waits and polls; a
// search of 1,400 a's and a c for "(a*)c\1" tries every start up to the c, some 40 ms within its budget (the c is
// there because a search gives up at once on a subject without a character every match holds).
TEST_F(EscInRegex, ThreadedSingleCellsOnLargeStacksStopAtThePress)
{
    TemporaryFile subjects(lines(40, std::string(1400, 'a') + "c"));
    xlhost::press_escape_at_poll(1);
    const xlhost::BatchRun run = xlhost::batch_run("REGEX.SEARCH(A1, \"(a*)c\\1\")", subjects.path, 4);
    expect_stopped("Esc stopped this call: 1 of 1 cells were not calculated.", 4);
    EXPECT_GT(run.not_calculated, 0) << "the recalculation stopped too";
}

// The call polls first a poll period (20 ms) after its first check, so the cell must run longer than that before its
// budget runs out: the paths to a group that never matched spend the most time a step of the patterns known (some
// 40 ms for the budget in the 64-bit build, 70 in the 32-bit one, where (a+)+b\1 took 28 and 45 and now and then
// gave up before the poll).
TEST_F(EscInRegex, ALongCellOnTheCallingThreadStopsAtThePress)
{
    xlhost::press_escape_at_poll(1);
    EXPECT_EQ(xlhost::evaluate12("REGEX.SEARCH(\"" + std::string(30, 'a') + "!b\", \"(a){0}(?:|){40}\\1\")"),
              OPER12(lumo::xlerr{xlerrNA}));
    expect_stopped("Esc stopped this call: 1 of 1 cells were not calculated.");
}

}  // namespace
