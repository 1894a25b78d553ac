// Esc in the stand-in: xlAbort answers FALSE until the key is pressed and
// TRUE from then on, on the main thread and on calculation threads, until
// xlAbort(FALSE) clears the break; a scripted press comes at its moment (a
// time after the first call begins, or a given poll); a pending break stops a
// batch before its next cell; and the report times the calls running at the
// press to their return.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/host_testing.h"
#include "support/wide_callback.h"

namespace {

using host_testing::lines_of;
using host_testing::TemporaryFile;
using namespace std::chrono_literals;

std::string numbered_lines(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += std::to_string(i) + "\n";
    return text;
}

double seconds_of(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

class Escape : public host_testing::ProbeTest {};

// One poll after another on the main thread, in both widths: each step's
// answer, the press made before it when the step says so.
TEST_F(Escape, XlAbortAnswersTrueFromThePressUntilFalseClearsTheBreak)
{
    struct Step {
        bool press_first;
        const char* retain;  // the argument, as the formula gives it
        bool answer;
    };
    const Step steps[] = {
        {false, "", false}, {false, "TRUE", false},  {false, "FALSE", false}, {true, "", true},
        {false, "", true},  {false, "TRUE", true},   {false, "1", true},      {false, "FALSE", true},
        {false, "", false}, {false, "FALSE", false}, {true, "0", true},       {false, "", false},
    };
    for (const char* probe : {"PROBE.ABORT", "PROBE.WABORT"}) {
        const int polls_before = xlhost::escape_report().polls;
        const int pending_before = xlhost::escape_report().polls_pending;
        int pending = 0;
        for (const Step& step : steps) {
            if (step.press_first)
                xlhost::press_escape();
            const std::string formula = std::string(probe) + "(" + step.retain + ")";
            EXPECT_EQ(xlhost::evaluate12(formula), OPER12(step.answer)) << formula;
            const xlhost::Call poll = xlhost::calls(xlAbort).back();
            EXPECT_EQ(poll.code, xlretSuccess) << formula;
            EXPECT_EQ(poll.wide, std::string(probe) == "PROBE.WABORT") << formula;
            pending += step.answer ? 1 : 0;
            EXPECT_EQ(xlhost::escape_report().polls_pending - pending_before, pending) << formula;
        }
        EXPECT_EQ(xlhost::escape_report().polls - polls_before, static_cast<int>(std::size(steps)));
        EXPECT_FALSE(xlhost::escape_report().pending);
    }
}

TEST_F(Escape, XlAbortTakesAtMostOneArgument)
{
    host_testing::call(xlAbort, {OPER(true), OPER(true)}, xlretInvCount);
    xlhost::press_escape();
    EXPECT_EQ(host_testing::call(xlAbort, {}), OPER(true));
    EXPECT_EQ(host_testing::call(xlAbort, {OPER("FALSE")}), OPER(true)) << "a text does not clear the break";
    EXPECT_TRUE(xlhost::escape_report().pending);
}

// Sums of polls in one cell on a calculation thread: each term is 1 for a
// poll answered TRUE. Esc goes down at the given poll of the run; a break
// pending at the end of a cell stops the batch, so the last lines are left.
TEST_F(Escape, OnACalculationThreadTheBreakStaysPendingAcrossPollsUntilCleared)
{
    TemporaryFile lines(numbered_lines(3));
    struct Case {
        const char* formula;
        int press_at_poll;
        const char* output;
        int not_calculated;
    };
    const Case cases[] = {
        {"PROBE.WABORT()+PROBE.WABORT()+PROBE.WABORT()", 1, "3\n\n\n", 2},
        {"PROBE.WABORT()+PROBE.WABORT()+PROBE.WABORT()", 2, "2\n\n\n", 2},
        {"PROBE.WABORT()+PROBE.WABORT()+PROBE.WABORT()", 4, "0\n3\n\n", 1},
        {"PROBE.WABORT()+PROBE.WABORT(FALSE)+PROBE.WABORT()", 2, "1\n0\n0\n", 0},
        {"PROBE.WABORT()+PROBE.WABORT(FALSE)+PROBE.WABORT()", 3, "1\n\n\n", 2},
        {"PROBE.ABORT()+PROBE.ABORT()", 2, "1\n\n\n", 2},
    };
    for (const Case& c : cases) {
        xlhost::reset();
        xlhost::load("probe.xll");
        ASSERT_EQ(xlhost::entry("xlAutoOpen"), 1);
        xlhost::press_escape_at_poll(c.press_at_poll);
        xlhost::BatchRun run = xlhost::batch_run(c.formula, lines.path, 1);
        EXPECT_EQ(run.output, c.output) << c.formula << " pressed at poll " << c.press_at_poll;
        EXPECT_EQ(run.calculations, 3);
        EXPECT_EQ(run.not_calculated, c.not_calculated) << c.formula << " pressed at poll " << c.press_at_poll;
        for (const xlhost::Call& poll : xlhost::calls(xlAbort))
            EXPECT_EQ(poll.code, xlretSuccess) << "xlAbort is thread-safe";
    }
}

// Every line polls once; the press comes at the fourth poll. On the main
// thread the three lines before it and its own are calculated; on workers,
// each of the others may finish the one line it had begun.
TEST_F(Escape, APendingBreakStopsABatchBeforeItsNextCell)
{
    const int count = 100;
    TemporaryFile lines(numbered_lines(count));
    for (int workers : {0, 1, 4}) {
        xlhost::reset();
        xlhost::load("probe.xll");
        ASSERT_EQ(xlhost::entry("xlAutoOpen"), 1);
        xlhost::press_escape_at_poll(4);
        xlhost::BatchRun run = xlhost::batch_run("PROBE.WPOLL(0, 0)", lines.path, workers);
        std::vector<std::string> results = lines_of(run.output);
        ASSERT_EQ(results.size(), static_cast<std::size_t>(count)) << "a line left prints as an empty line";
        const auto calculated = std::count_if(results.begin(), results.end(), [](auto& r) { return !r.empty(); });
        const auto saw_the_break = std::count(results.begin(), results.end(), "TRUE\t1");
        EXPECT_EQ(std::count(results.begin(), results.end(), "FALSE\t1"), 3) << workers << " workers";
        EXPECT_EQ(run.not_calculated, count - calculated);
        EXPECT_EQ(xlhost::escape_report().polls, calculated);
        if (workers <= 1) {
            std::vector<std::string> expected(count);
            std::fill_n(expected.begin(), 3, "FALSE\t1");
            expected[3] = "TRUE\t1";
            EXPECT_EQ(results, expected) << workers << " workers";
        }
        else {
            EXPECT_GE(saw_the_break, 1);
            EXPECT_LE(calculated, 4 + workers - 1);
        }
    }
}

// A break stays pending from one batch to the next; a formula is still
// evaluated, and xlAbort(FALSE) in it lets the next batch calculate again.
TEST_F(Escape, TheBreakOutlivesTheBatchUntilCleared)
{
    TemporaryFile lines(numbered_lines(5));
    xlhost::press_escape();
    for (const char* formula : {"PROBE.WWEIGH(FALSE, A1, 0, 0)", "PROBE.WTYPE(A:A)"}) {
        xlhost::BatchRun stopped = xlhost::batch_run(formula, lines.path, 2);
        EXPECT_EQ(stopped.not_calculated, stopped.calculations) << formula;
        EXPECT_EQ(stopped.output, std::string(static_cast<std::size_t>(stopped.calculations), '\n')) << formula;
    }
    EXPECT_EQ(xlhost::evaluate12("PROBE.WABORT(FALSE)"), OPER12(true));
    EXPECT_EQ(xlhost::batch("PROBE.WWEIGH(FALSE, A1, 0, 0)", lines.path, 2), "0\n2\n4\n6\n8\n");
    EXPECT_EQ(xlhost::batch("PROBE.WTYPE(A:A)", lines.path, 2), "64\n");
    EXPECT_FALSE(xlhost::escape_report().pending);
}

// The press comes the scripted time after the first call begins, exactly;
// the call running then is timed to its return, which lies within the
// call's own time as the test sees it from outside.
TEST_F(Escape, AKeyPressedAfterADelayTimesTheRunningCallToItsReturn)
{
    struct Case {
        const char* formula;
        double earliest_return;  // seconds from the press that the call must still run
    };
    const Case cases[] = {
        {"PROBE.WPOLL(10000, 2)", 0},
        {"PROBE.WPOLL(400, 400)", 0.25},
    };
    for (const Case& c : cases) {
        xlhost::reset();
        xlhost::load("probe.xll");
        ASSERT_EQ(xlhost::entry("xlAutoOpen"), 1);
        xlhost::press_escape_after(100ms);
        const auto start = std::chrono::steady_clock::now();
        OPER12 answer = xlhost::evaluate12(c.formula);
        const double took = seconds_of(std::chrono::steady_clock::now() - start);
        EXPECT_EQ(answer[0], OPER12(true)) << c.formula << " saw the break";
        xlhost::EscapeReport report = xlhost::escape_report();
        EXPECT_TRUE(report.pressed);
        ASSERT_TRUE(report.after_first_call) << c.formula;
        EXPECT_NEAR(*report.after_first_call, 0.1, 1e-6) << c.formula;
        ASSERT_TRUE(report.time_to_return) << c.formula;
        EXPECT_GE(*report.time_to_return, c.earliest_return) << c.formula;
        EXPECT_LE(*report.time_to_return, took - 0.1) << c.formula;
        EXPECT_EQ(report.polls, static_cast<int>(static_cast<double>(answer[1])));
        EXPECT_EQ(report.polls_pending, 1);
    }
}

// A press between calls finds none running; one scripted for a poll that
// never comes is no press at all.
TEST_F(Escape, APressWithNoCallRunningTimesNothing)
{
    xlhost::press_escape_after(200ms);
    EXPECT_EQ(xlhost::evaluate12("PROBE.WABORT()"), OPER12(false));
    std::this_thread::sleep_for(300ms);
    xlhost::EscapeReport report = xlhost::escape_report();
    EXPECT_TRUE(report.pressed);
    EXPECT_TRUE(report.pending);
    ASSERT_TRUE(report.after_first_call);
    EXPECT_NEAR(*report.after_first_call, 0.2, 1e-6);
    EXPECT_FALSE(report.time_to_return);
    EXPECT_EQ(xlhost::evaluate12("PROBE.WABORT()"), OPER12(true));

    xlhost::reset();
    xlhost::press_escape_at_poll(3);
    host_testing::call(xlAbort, {});
    EXPECT_EQ(host_testing::call(xlAbort, {}), OPER(false));
    report = xlhost::escape_report();
    EXPECT_FALSE(report.pressed);
    EXPECT_FALSE(report.pending);
    EXPECT_EQ(report.polls, 2);
    EXPECT_EQ(host_testing::call(xlAbort, {}), OPER(true));
    EXPECT_FALSE(xlhost::escape_report().after_first_call) << "pressed before any call of a worksheet function";
}

}  // namespace
