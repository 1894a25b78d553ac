// Batch runs on worker threads, as Excel's multi-threaded recalculation: only
// formulas of thread-safe functions go to the workers (one over the whole
// column as one calculation), callbacks that are not thread-safe answer
// xlretNotThreadSafe there without acting, callbacks from threads of the
// add-in's own answer xlretFailed everywhere, results go back to xlAutoFree12
// on the thread that made them, and the output, the records and the
// allocations are those of a run on one thread.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/host_testing.h"
#include "support/wide_callback.h"
#include "tests/failure.h"

namespace {

using host_testing::lines_of;
using host_testing::TemporaryFile;

// count lines, each made by line(i), with a line feed after each.
template <class Line>
std::string joined_lines(int count, Line line)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += line(i) + "\n";
    return text;
}

std::string cell(int i)
{
    return "cell " + std::to_string(i);
}

class Threads : public host_testing::ProbeTest {
protected:
    static std::string main_thread() { return std::to_string(GetCurrentThreadId()); }
};

TEST_F(Threads, AnyNumberOfWorkersGivesTheSingleThreadOutputInInputOrder)
{
    const int count = 500;
    TemporaryFile texts(joined_lines(count, [](int i) { return cell(i) + " 東京 😀"; }));
    TemporaryFile numbers(joined_lines(count, [](int i) { return std::to_string(i); }));
    struct Run {
        const TemporaryFile& input;
        const char* formula;
        std::string expected;
    };
    const Run runs[] = {
        {texts, "PROBE.WFREE(A1)", texts.content()},
        {numbers, "PROBE.WWEIGH(FALSE, A1, 1, A1)", joined_lines(count, [](int i) { return std::to_string(6 * i + 3); })},
    };
    for (const Run& run : runs) {
        for (int workers : {0, 1, 2, 8, 64})
            EXPECT_EQ(xlhost::batch(run.formula, run.input.path, workers), run.expected)
                << run.formula << " on " << workers << " workers";
    }
}

// Every formula answers the id of the thread it ran on: by line it adds 0 to
// it, over the whole column the column's type code, so that a column is one
// calculation with one answer.
TEST_F(Threads, OnlyFormulasOfThreadSafeFunctionsGoToTheWorkers)
{
    TemporaryFile lines(joined_lines(50, cell));
    struct Run {
        const char* formula;
        int workers;
        bool on_main_thread;
        bool whole_column;
    };
    const Run runs[] = {
        {"PROBE.WTHREAD()", 0, true, false},
        {"PROBE.WTHREAD()", 4, false, false},
        {"PROBE.WTHREAD()+PROBE.CALLBACK(336, \"a\")", 4, false, false},
        {"PROBE.WTHREAD()+PROBE.NEGATE(0)", 4, true, false},
        {"PROBE.WTHREAD()+PROBE.WWEIGH(FALSE, PROBE.WREF(0), 0, 0)", 4, true, false},
        {"PROBE.WTHREAD()+PROBE.WTYPE(A:A)", 0, true, true},
        {"PROBE.WTHREAD()+PROBE.WTYPE(A:A)", 8, false, true},
        {"PROBE.WTHREAD()+PROBE.TYPE(A:A)", 8, true, true},
    };
    for (const Run& run : runs) {
        std::vector<std::string> threads = lines_of(xlhost::batch(run.formula, lines.path, run.workers));
        ASSERT_EQ(threads.size(), run.whole_column ? 1u : 50u) << run.formula;
        for (std::string& thread : threads) {
            if (run.whole_column)
                thread = std::to_string(std::stoul(thread) - xltypeMulti);
            EXPECT_EQ(thread == main_thread(), run.on_main_thread) << run.formula << " on " << run.workers << ": " << thread;
        }
    }
}

struct Callback {
    const char* name;
    int xlfn;
    const char* arguments;  // after the function number, as the formula gives them
    int on_main_thread;     // the return code
    bool thread_safe;
};

const Callback callbacks[] = {
    {"xlGetName", xlGetName, "", xlretSuccess, false},
    {"xlfRegister", xlfRegister, ", \"x\"", xlretSuccess, false},
    {"xlfRegisterId", xlfRegisterId, ", \"x\", \"y\"", xlretSuccess, false},
    {"xlfUnregister", xlfUnregister, ", \"x\"", xlretSuccess, false},
    {"xlfDialogBox", xlfDialogBox, ", \"x\"", xlretSuccess, false},
    {"xlfEvaluate", xlfEvaluate, ", \"1+1\"", xlretSuccess, false},
    {"xlcAlert", xlcAlert, ", \"x\"", xlretSuccess, false},
    {"another command", 0x8000 | 1, "", xlretInvXlfn, false},
    {"xlfConcatenate", xlfConcatenate, ", \"a\", \"b\"", xlretSuccess, true},
    {"xlfText", xlfText, ", 1, \"@\"", xlretSuccess, true},
    {"xlFree", xlFree, "", xlretSuccess, true},
    {"xlAbort", xlAbort, "", xlretSuccess, true},
    {"an unknown worksheet function", 1000, "", xlretInvXlfn, true},
};

TEST_F(Threads, CallbacksThatAreNotThreadSafeAnswer128OnAWorkerWithoutActing)
{
    TemporaryFile one_line("subject\n");
    for (const char* probe : {"PROBE.CALLBACK", "PROBE.WCALLBACK"}) {
        for (const Callback& c : callbacks) {
            std::string formula = std::string(probe) + "(" + std::to_string(c.xlfn) + c.arguments + ")";
            int on_worker = c.thread_safe ? c.on_main_thread : xlretNotThreadSafe;
            EXPECT_EQ(xlhost::batch(formula, one_line.path, 1), std::to_string(on_worker) + "\n") << formula;
            EXPECT_EQ(xlhost::calls(c.xlfn).back().code, on_worker) << formula << ": recorded";
        }
    }
    EXPECT_TRUE(xlhost::alerts().empty());
    EXPECT_TRUE(xlhost::dialogs().empty());
    EXPECT_TRUE(xlhost::leaks().empty());
    for (const char* probe : {"PROBE.CALLBACK", "PROBE.WCALLBACK"}) {
        for (const Callback& c : callbacks) {
            std::string formula = std::string(probe) + "(" + std::to_string(c.xlfn) + c.arguments + ")";
            EXPECT_EQ(xlhost::evaluate12(formula), OPER12(c.on_main_thread)) << formula << " on the main thread";
        }
    }
    EXPECT_EQ(xlhost::alerts(), (std::vector<std::string>{"x", "x"}));
}

// The probe's FOREIGN functions make the callback from a thread of their own,
// called from a formula on the main thread and on a worker; the CALLBACK
// ones make it on the calculation thread itself.
TEST_F(Threads, CallbacksFromAThreadExcelDidNotCreateAnswer32WithoutActing)
{
    TemporaryFile one_line("subject\n");
    const std::string refused = std::to_string(xlretFailed);
    int foreign = 0;
    for (const char* probe : {"PROBE.FOREIGN", "PROBE.WFOREIGN"}) {
        for (const Callback& c : callbacks) {
            std::string formula = std::string(probe) + "(" + std::to_string(c.xlfn) + c.arguments + ")";
            EXPECT_EQ(xlhost::evaluate12(formula), OPER12(xlretFailed)) << formula << " on the main thread";
            EXPECT_EQ(xlhost::batch(formula, one_line.path, 1), refused + "\n") << formula << " on a worker";
            std::vector<xlhost::Call> made = xlhost::calls(c.xlfn);
            ASSERT_GE(made.size(), 2u) << formula;
            for (std::size_t i = made.size() - 2; i < made.size(); ++i) {
                EXPECT_EQ(made[i].code, xlretFailed) << formula << ": recorded";
                EXPECT_EQ(made[i].wide, probe == std::string("PROBE.WFOREIGN")) << formula;
            }
            foreign += 2;
            EXPECT_EQ(xlhost::foreign_callbacks(), foreign) << formula;
        }
    }
    EXPECT_TRUE(xlhost::alerts().empty());
    EXPECT_TRUE(xlhost::dialogs().empty());
    EXPECT_TRUE(xlhost::leaks().empty()) << "nothing handed out";
    EXPECT_EQ(xlhost::escape_report().polls, 0) << "xlAbort not answered";

    for (const char* formula : {"PROBE.WCALLBACK(336, \"a\")", "PROBE.CALLBACK(336, \"a\")", "PROBE.WCALLBACK(16390)"})
        EXPECT_EQ(xlhost::batch(formula, one_line.path, 1), "0\n") << formula << " on the worker itself";
    EXPECT_EQ(xlhost::foreign_callbacks(), foreign);
}

TEST_F(Threads, RecordsAndAllocationsStayWholeAcrossWorkers)
{
    const int count = 400;
    TemporaryFile lines(joined_lines(count, cell));
    std::size_t frees_before = xlhost::calls(xlFree).size();
    EXPECT_EQ(xlhost::batch("PROBE.WCALLBACK(336, A1, \"!\")", lines.path, 8),
              joined_lines(count, [](int) { return std::string("0"); }));
    std::vector<std::u16string> joined;
    for (const xlhost::Call& c : xlhost::calls(xlfConcatenate)) {
        EXPECT_TRUE(c.wide);
        EXPECT_EQ(c.code, xlretSuccess);
        joined.emplace_back(lumo::text_view(c.result12));
    }
    std::vector<std::u16string> expected;
    for (int i = 0; i < count; ++i) {
        std::string text = cell(i) + "!";
        expected.emplace_back(text.begin(), text.end());
    }
    std::sort(joined.begin(), joined.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(joined, expected);
    EXPECT_EQ(xlhost::calls(xlFree).size() - frees_before, static_cast<std::size_t>(count));
    EXPECT_TRUE(xlhost::leaks().empty());

    xlhost::batch("PROBE.WKEEP(A1)", lines.path, 8);
    EXPECT_EQ(xlhost::leaks().size(), static_cast<std::size_t>(count)) << "each kept text once";
}

TEST_F(Threads, ResultsGoBackToXlAutoFree12OnTheThreadThatMadeThem)
{
    const int count = 300;
    TemporaryFile lines(joined_lines(count, cell));
    EXPECT_EQ(xlhost::batch("PROBE.WFREE(PROBE.WFREE(A1))", lines.path, 4), lines.content());
    OPER12 counts(1, 4);
    counts[0] = OPER12(2 * count);  // made
    counts[1] = OPER12(2 * count);  // freed on the thread that made them
    counts[2] = OPER12(0);          // strays: twice, unknown or on another thread
    counts[3] = OPER12(0);          // late: the thread called again first
    EXPECT_EQ(xlhost::evaluate12("PROBE.FREES()"), counts);
}

TEST_F(Threads, AFailureOnAWorkerStopsTheBatch)
{
    host_testing::call(xlfRegister, {OPER(probe_path().c_str()), OPER("probe_twice"), OPER("JK$"), OPER("PROBE.BROKEN")});
    TemporaryFile lines(joined_lines(100, cell));
    EXPECT_EQ(failure_of([&] { xlhost::batch("PROBE.BROKEN(A1)", lines.path, 4); }),
              "type letter 'K' of type text \"JK\" is not one the stand-in can pass");
    EXPECT_EQ(failure_of([&] { xlhost::batch("A1", lines.path, -1); }),
              "a batch runs on 0 or more worker threads, not -1");
}

TEST_F(Threads, MoreWorkersThanLines)
{
    TemporaryFile empty;
    EXPECT_EQ(xlhost::batch("PROBE.WFREE(A1)", empty.path, 16), "");
    TemporaryFile two("a\nb");
    EXPECT_EQ(xlhost::batch("PROBE.WFREE(A1)", two.path, 16), "a\nb\n");
}

}  // namespace
