// xlhost.exe on the command line, run as a child program against the probe
// add-in: printed values, listing, batch runs by line and over column A:A (on
// worker threads too) and their timing line, commands, scripted answers,
// Excel's built-in functions, leak reports, Esc pressed at a moment and its
// report, callbacks from threads Excel did not create, crashes, Unicode in and
// out, and the host without the wide callback.
#include <gtest/gtest.h>

#include <windows.h>

#include <regex>
#include <string>
#include <vector>

#include "support/host_testing.h"

namespace {

// What one child process left behind: run fills the two texts from temporary files after the
// process has ended, so they are complete when a test reads them.
struct Outcome {
    // Stays -1 when the child could not be started, a value no test here expects, so a missing
    // program shows as a failed status check.
    int status = -1;
    std::string out;
    std::string err;
};

// One argument (UTF-8) as the child's command line parser reads it back.
std::string quoted(const std::string& arg)
{
    // The argument is put in quotes even when it has no spaces, so that an empty one, as in the
    // --built-in case with "", still arrives as an argument of its own.
    std::string result = "\"";
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count as escapes only in front of a quote. Before a quote they are doubled
        // and one more is added for the quote itself, so one backslash and a quote become three
        // backslashes and a quote; before any other character they stay as they are, so paths pass
        // unchanged.
        result.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        result += c;
    }
    // Trailing backslashes stand right before the closing quote and must be doubled, or the last
    // one would escape that quote and run this argument into the next. An argument ending in one
    // backslash ends in two.
    result.append(2 * backslashes, '\\');
    return result + "\"";
}

using host_testing::TemporaryFile;

// The first call only measures, the second fills the buffer. The length is given explicitly, so no
// terminator is counted and null characters inside the text survive; an empty text measures 0 and
// gives an empty string.
std::wstring wide(const std::string& text)
{
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), n);
    return result;
}

// The way back from wide, in the same two steps. The last two arguments must be null for CP_UTF8,
// which has no default character.
std::string utf8(const std::wstring& text)
{
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), n, nullptr, nullptr);
    return result;
}

// Creates or empties the file and opens it for writing with a handle that a child process can
// inherit. The caller owns the handle and has to close it.
HANDLE inheritable(const std::string& path)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
}

// Runs a program to its end and collects its exit status and both outputs. The outputs go to files
// and not to pipes, so the wait needs no reader on the side: a child that prints a lot cannot
// block on a full pipe while this process waits for it.
Outcome run(const std::string& program, const std::vector<std::string>& args)
{
    TemporaryFile out;
    TemporaryFile err;
    std::string command = quoted(program);
    for (const std::string& arg : args) {
        command += ' ';
        command += quoted(arg);
    }
    // CreateProcessW may write into its command line, so it gets the buffer of a local, modifiable
    // string.
    std::wstring wide_command = wide(command);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // With this flag all three standard handles are taken from the structure, which is why the
    // input is filled in as well although no test feeds it.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = inheritable(out.path);
    startup.hStdError = inheritable(err.path);
    PROCESS_INFORMATION process{};
    Outcome result;
    // With no application name the program is taken from the first word of the command line. The
    // TRUE lets the child inherit handles, without which the redirected outputs would not reach
    // it.
    if (CreateProcessW(nullptr, wide_command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                       &process)) {
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD status = 0;
        GetExitCodeProcess(process.hProcess, &status);
        result.status = static_cast<int>(status);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    // Closed whether or not the child started, and before the files are read, so that this process
    // no longer holds them open for writing.
    CloseHandle(startup.hStdOutput);
    CloseHandle(startup.hStdError);
    result.out = out.content();
    result.err = err.content();
    return result;
}

Outcome xlhost(const std::vector<std::string>& args)
{
    return run("xlhost.exe", args);
}

TEST(Xlhost, PrintsEachFormulasValueAsACellShowsIt)
{
    // Six formulas give seven lines, because the two by two grid prints as two rows with tabs
    // between the cells. Error values are ordinary results here: the status stays 0.
    Outcome r = xlhost({"probe.xll", "PROBE.SUM(1, 2, 3)", "PROBE.JOIN(\"say \"\"hi\"\"\", \"\")", "PROBE.GRID()",
                    "PROBE.NULL()", "NOPE()", "PROBE.NOT(1)"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "6\nsay \"hi\"\na\tb\nc\td\n#NUM!\n#NAME?\nFALSE\n");
}

TEST(Xlhost, ListsTheRegisteredFunctionsOfBothWidths)
{
    Outcome r = xlhost({"probe.xll", "--list"});
    EXPECT_EQ(r.status, 0) << r.err;
    for (const char* join : {"PROBE.JOIN", "PROBE.WJOIN"}) {
        EXPECT_NE(r.out.find(std::string(join) +
                             "(First, Second)\n  Category: Probe\n  Help: Joins two texts.\n"
                             "  First: is a text\n  Second: is another text\n  Help topic: probe.chm!7\n"),
                  std::string::npos)
            << r.out;
    }
    // A PROBE.WIDE() missing from the listing fails here too, since npos is less than no position.
    EXPECT_LT(r.out.find("PROBE.WIDE()"), r.out.find("PROBE.WJOIN(")) << "one order for both widths";
}

TEST(Xlhost, BatchRunsGiveOneResultPerLine)
{
    // The four lines cover both line endings, an empty line, which still gets its call and answers
    // "!", and a text of 256 characters, one more than a narrow text can hold. In a batch a grid
    // is written out flat, a, b, c and d on one row, so that each input line keeps exactly one
    // output line.
    TemporaryFile lines("one\r\ntwo\n\n" + std::string(256, 'x') + "\n");
    Outcome r = xlhost({"probe.xll", "--batch", lines.path, "PROBE.JOIN(A1, \"!\")", "--batch", lines.path, "PROBE.GRID()"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "one!\ntwo!\n!\n#VALUE!\na\tb\tc\td\na\tb\tc\td\na\tb\tc\td\na\tb\tc\td\n");
}

// A:A is every line at once: one call, whatever the file holds, its result's
// rows one per line.
TEST(Xlhost, ABatchOverColumnAAIsOneCallWithAllLinesAsOneArray)
{
    // Five lines: the fourth is one code unit longer than a cell's text can be and so becomes
    // #VALUE!, and the last has no line feed.
    TemporaryFile lines("\xEF\xBB\xBFone\r\ntwo\n\n" + std::string(32768, 'x') + "\n東京");
    TemporaryFile one_line("only\n");
    TemporaryFile empty;
    // The input is held by reference, so the temporary files must be declared before the table and
    // outlive it.
    struct Case {
        const TemporaryFile& input;
        const char* formula;
        const char* expected;
    };
    // The 64 is xltypeMulti: the column arrives as an array even when the file has one line or
    // none, and an empty file counts as one empty row. PROBE.WJOIN and PROBE.WWEIGH answer a
    // single #VALUE! for all five lines, because the one call fails as a whole. The narrow
    // PROBE.ECHO shows 東京 as two question marks.
    const Case cases[] = {
        {lines, "PROBE.WFREE(A:A)", "one\ntwo\n\n#VALUE!\n東京\n"},
        {lines, "a:a", "one\ntwo\n\n#VALUE!\n東京\n"},
        {lines, "PROBE.WTYPE(A:A)", "64\n"},
        {lines, "PROBE.ECHO(A:A)", "one\ntwo\n\n#VALUE!\n??\n"},
        {lines, "PROBE.WJOIN(A:A, \"!\")", "#VALUE!\n"},
        {lines, "PROBE.WWEIGH(FALSE, A:A, 0, 0)", "#VALUE!\n"},
        {one_line, "PROBE.WTYPE(A:A)", "64\n"},
        {empty, "PROBE.WTYPE(A:A)", "64\n"},
        {empty, "PROBE.WFREE(A:A)", "\n"},
    };
    for (const Case& c : cases) {
        Outcome r = xlhost({"probe.xll", "--leaks", "--batch", c.input.path, c.formula});
        // With --leaks a text that was not given back would turn the status into 1, so this also
        // checks that the large arrays were released.
        EXPECT_EQ(r.status, 0) << c.formula << ": " << r.err;
        EXPECT_EQ(r.out, c.expected) << c.formula;
    }
}

// Each line of the column is the text A1 would be for it: the byte order mark
// skipped, CR LF ending a line, a null character kept, bytes that are not
// UTF-8 as U+FFFD, at most 32,767 UTF-16 code units (a character beyond the
// Basic Multilingual Plane taking two), the last line without its line feed.
TEST(Xlhost, ColumnAAHoldsEachLineAsCellA1Would)
{
    // 16,383 characters of two code units make 32,766. One é more reaches 32,767 and still fits;
    // one more 😀 makes 32,768 and is refused.
    std::string pairs;
    for (int i = 0; i < 16383; ++i)
        pairs += "😀";
    struct Line {
        std::string text;
        std::string shown;
    };
    // The text with the null character is built with its length, 6, since a plain literal would
    // end at the null. In the bad line \xFF becomes one U+FFFD and the cut-off sequence \xE6\x9D
    // together becomes one more.
    const Line lines[] = {
        {"one\r", "one"},
        {"", ""},
        {std::string("nul\0in", 6), std::string("nul\0in", 6)},
        {"bad \xFF\xE6\x9D", "bad \uFFFD\uFFFD"},
        {"café 東京", "café 東京"},
        {std::string(32767, 'x'), std::string(32767, 'x')},
        {std::string(32768, 'y'), "#VALUE!"},
        {pairs + "é", pairs + "é"},
        {pairs + "😀", "#VALUE!"},
        {"last", "last"},
    };
    std::string content = "\xEF\xBB\xBF";
    std::string expected;
    for (const Line& line : lines) {
        content += line.text + "\n";
        expected += line.shown + "\n";
    }
    // Takes away the line feed after "last" in the file only. The expected output keeps it,
    // because the host ends every result with one.
    content.pop_back();
    TemporaryFile file(content);
    // The column through a function, each line as A1, and the bare column have to print the same
    // bytes, so one expectation serves all three.
    for (const char* formula : {"PROBE.WFREE(A:A)", "PROBE.WFREE(A1)", "a:a"}) {
        Outcome r = xlhost({"probe.xll", "--leaks", "--batch", file.path, formula});
        EXPECT_EQ(r.status, 0) << formula << ": " << r.err;
        EXPECT_EQ(r.out, expected) << formula;
    }
}

// --timing prints one line for a batch; over A:A it also names how long the
// add-in's call took, which lies within the batch and is nothing at all when
// the formula calls no function.
TEST(Xlhost, TimingABatchOverColumnAANamesTheAddInsCall)
{
    TemporaryFile lines("one\ntwo\n");
    // Group 1 is the file, group 2 the seconds of the batch and group 3 the seconds of the call,
    // unmatched when the line does not name it. The whole error output has to match, so an extra
    // line fails the test as well.
    const std::regex timing(R"(xlhost: batch of (.+) took (\d+\.\d{4}) s(?: \(the add-in's call (\d+\.\d{4}) s\))?\n)");
    struct Case {
        const char* formula;
        bool names_the_call;
        // Looked at only when the call is named: it decides between a time within the batch and
        // exactly zero.
        bool calls_the_addin;
    };
    const Case cases[] = {
        {"PROBE.WFREE(A:A)", true, true},
        {"a:a", true, false},
        {"PROBE.WFREE(A1)", false, true},
    };
    for (const Case& c : cases) {
        Outcome r = xlhost({"probe.xll", "--timing", "--batch", lines.path, c.formula});
        EXPECT_EQ(r.status, 0) << c.formula << ": " << r.err;
        std::smatch figures;
        ASSERT_TRUE(std::regex_match(r.err, figures, timing)) << r.err;
        EXPECT_EQ(figures[1], lines.path) << c.formula;
        EXPECT_EQ(figures[3].matched, c.names_the_call) << r.err;
        // Group 3 may be turned into a number only when it matched; std::stod throws on an empty
        // text.
        if (c.names_the_call && c.calls_the_addin) {
            EXPECT_LE(std::stod(figures[3]), std::stod(figures[2])) << r.err;
        }
        else if (c.names_the_call) {
            EXPECT_EQ(figures[3], "0.0000") << r.err;
        }
    }
}

// Every line polls xlAbort once, and Esc goes down at the third poll: the
// lines after it are left, empty, and the report times the third line's call.
TEST(Xlhost, EscAtAPollStopsTheBatchAndIsReported)
{
    TemporaryFile lines("a\nb\nc\nd\ne\nf\n");
    Outcome r = xlhost({"probe.xll", "--escape-at-poll", "3", "--batch", lines.path, "PROBE.WPOLL(0, 0)"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The second column is the number of polls in that call, 1 for each line. Lines a and b see no
    // break, c is the third poll and sees it, and d, e and f leave three empty lines, so the
    // output still has six. A stopped batch is no failure, hence the status 0.
    EXPECT_EQ(r.out, "FALSE\t1\nFALSE\t1\nTRUE\t1\n\n\n\n");
    const std::regex report(
        "xlhost: Esc stopped the batch of (.+): 3 of 6 calculations not made\n"
        R"(xlhost: Esc pressed \d+\.\d{4} s after the first call began; )"
        R"(the call running then returned \d+\.\d{4} s later; xlAbort calls: 3 \(1 with the break pending\)\n)");
    std::smatch figures;
    ASSERT_TRUE(std::regex_match(r.err, figures, report)) << r.err;
    EXPECT_EQ(figures[1], lines.path);
}

// The press comes exactly the given time after the first call began; a call
// that polls returns soon after it, one that sleeps through it only when its
// sleep ends. A scripted press whose moment never comes is reported as none.
TEST(Xlhost, EscAfterADelayIsTimedToTheReturnOfTheRunningCall)
{
    // Two polls have the break pending in both cases: the one that ends PROBE.WPOLL and the one
    // PROBE.WABORT makes afterwards.
    const std::regex report(
        R"(xlhost: Esc pressed 0\.0500 s after the first call began; )"
        R"(the call running then returned (\d+\.\d{4}) s later; xlAbort calls: (\d+) \(2 with the break pending\)\n)");
    struct Case {
        const char* formula;
        double earliest_return;
        double latest_return;
    };
    // In the second case the press comes 0.05 s into a wait of 400 ms, which leaves about 0.35 s
    // until the return; the floor of 0.3 s tells it from a call that noticed the press at once.
    const Case cases[] = {
        {"PROBE.WPOLL(20000, 1)", 0, 10},
        {"PROBE.WPOLL(400, 400)", 0.3, 10},
    };
    for (const Case& c : cases) {
        Outcome r = xlhost({"probe.xll", "--escape-after", "50", c.formula, "PROBE.WABORT()"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out.substr(0, 5), "TRUE\t") << c.formula;
        // From the first line feed on, only the second formula's answer is left. Its TRUE shows
        // that reading the break in the first call did not clear it.
        EXPECT_EQ(r.out.substr(r.out.find('\n')), "\nTRUE\n") << "the break is still pending";
        std::smatch figures;
        ASSERT_TRUE(std::regex_match(r.err, figures, report)) << r.err;
        EXPECT_GE(std::stod(figures[1]), c.earliest_return) << r.err;
        EXPECT_LT(std::stod(figures[1]), c.latest_return) << r.err;
        // The first five characters are "TRUE" and the tab, so the number starts at 5, and
        // std::stoi stops at the line feed after it. PROBE.WABORT adds one poll.
        EXPECT_EQ(std::stoi(figures[2]), std::stoi(r.out.substr(5)) + 1) << "its polls and the last formula's";
    }
    // Neither moment comes: the only formula polls once, short of two, and is done long before a
    // minute has passed.
    Outcome never = xlhost({"probe.xll", "--escape-at-poll", "2", "--escape-after", "60000", "PROBE.WABORT()"});
    EXPECT_EQ(never.out, "FALSE\n");
    EXPECT_EQ(never.err, "xlhost: Esc not pressed; xlAbort calls: 1 (0 with the break pending)\n");
}

TEST(Xlhost, ACallbackFromAThreadExcelDidNotCreateIsReported)
{
    TemporaryFile lines("a\nb\n");
    // 336 is xlfConcatenate. Called from the foreign thread it answers 32, xlretFailed; the two
    // batch lines answer 0, xlretSuccess. The fault is reported although --quiet is given.
    Outcome r = xlhost({"probe.xll", "--leaks", "--quiet", "PROBE.WFOREIGN(336, \"x\")", "--threads", "2", "--batch",
                        lines.path, "PROBE.WCALLBACK(336, A1)"});
    EXPECT_EQ(r.status, 1) << "a fault of the add-in, as a leak is";
    EXPECT_EQ(r.out, "32\n0\n0\n");
    EXPECT_EQ(r.err, "[stand-in] a callback from a thread Excel did not create: xlfConcatenate (wide), answered "
                     "xlretFailed\n"
                     "xlhost: 1 callback from a thread Excel did not create, answered xlretFailed\n");
    // The same callback from the host's own worker threads alone is no fault, so the status goes
    // back to 0.
    Outcome on_workers = xlhost({"probe.xll", "--leaks", "--threads", "2", "--batch", lines.path, "PROBE.WCALLBACK(336, A1)"});
    EXPECT_EQ(on_workers.status, 0) << on_workers.err;
}

TEST(Xlhost, ReadsItsCommandLineAndWritesItsOutputInUtf8)
{
    Outcome r = xlhost({"probe.xll", "PROBE.WJOIN(\"東京 \", \"café 😀\")", "PROBE.WCOUNTED(\"😀\", \"ß\")",
                        "PROBE.JOIN(\"café\", \"東京 😀\")", "\"東京\""});
    EXPECT_EQ(r.status, 0) << r.err;
    // In the third line the narrow function keeps é, which Latin-1 has, and turns each character
    // beyond Latin-1 into one question mark, 😀 included although it takes two UTF-16 code units.
    EXPECT_EQ(r.out, "東京 café 😀\n😀ß\ncafé?? ?\n東京\n");
}

TEST(Xlhost, LoadsAnAddInFromAPathBeyondAscii)
{
    wchar_t directory[MAX_PATH];
    GetTempPathW(MAX_PATH, directory);
    // The temporary path already ends in a backslash, so the name is simply appended. The ø lies
    // outside ASCII but inside Latin-1, which lets the narrow functions carry the path too.
    std::wstring path = std::wstring(directory) + L"pr\u00F8be.xll";
    // FALSE allows overwriting, so a copy left by an interrupted run does not stop this one.
    ASSERT_TRUE(CopyFileW(L"probe.xll", path.c_str(), FALSE));
    std::string utf8_path = utf8(path);
    Outcome r = xlhost({utf8_path, "PROBE.TWICE(2)", "PROBE.WWEIGH(TRUE, 0, 0, 0)", "PROBE.NAME()"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "4\n1\n" + utf8_path + "\n") << "the narrow registrations too, the path being Latin-1";
    // Possible only now that run has waited for the child to end: Windows does not delete a
    // library while a process has it loaded.
    DeleteFileW(path.c_str());
}

TEST(Xlhost, BatchFilesAreUtf8AndACellHoldsUpTo32767CodeUnits)
{
    std::string longest(32767, 'x');
    std::string too_long;
    // 16,384 characters give 32,768 code units, one past the limit, although the count of
    // characters is far below it.
    for (int i = 0; i < 16384; ++i)
        too_long += "😀";  // two UTF-16 code units each
    std::string y255(255, 'y');
    std::string y256(256, 'y');
    TemporaryFile lines("\xEF\xBB\xBF東京\r\ncafé 😀\n" + y255 + "\n" + y256 + "\n" + longest + "\n" + too_long + "\n");
    // Joining with an empty text gives each line back unchanged, so the results show the limits of
    // the input itself. The wide batch refuses only the last of the six lines, the narrow one the
    // last three, starting at 256 characters.
    Outcome r = xlhost({"probe.xll", "--batch", lines.path, "PROBE.WJOIN(A1, \"\")", "--batch", lines.path,
                        "PROBE.JOIN(A1, \"\")"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "東京\ncafé 😀\n" + y255 + "\n" + y256 + "\n" + longest + "\n#VALUE!\n" +
                         "??\ncafé ?\n" + y255 + "\n#VALUE!\n#VALUE!\n#VALUE!\n")
        << "the byte order mark skipped, the narrow letter in Latin-1 up to 255 characters";
}

TEST(Xlhost, ThreadsGiveTheSingleThreadOutputInInputOrder)
{
    std::string content;
    for (int i = 0; i < 300; ++i)
        content += "line " + std::to_string(i) + " 東京\n";
    // Each line carries its number and PROBE.WFREE gives it back, so the expected output is the
    // file itself and a result out of place shows at once.
    TemporaryFile lines(content);
    for (const char* threads : {"1", "4", "16"}) {
        Outcome r = xlhost({"probe.xll", "--leaks", "--threads", threads, "--batch", lines.path, "PROBE.WFREE(A1)"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, content) << threads << " threads";
    }
}

TEST(Xlhost, LeaksAreReportedAfterAThreadedBatch)
{
    TemporaryFile lines("a\nb\nc\n");
    Outcome r = xlhost({"probe.xll", "--leaks", "--threads", "3", "--batch", lines.path, "PROBE.WKEEP(A1)"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "0\n0\n0\n");
    // Each leak is looked for on its own, without regard to order, since the three calls may run
    // on different workers.
    for (const char* text : {"a", "b", "c"}) {
        std::string leak = std::string("xlhost: leak: xlfConcatenate handed out the text \"") + text +
                           "\" that was never given back with xlFree\n";
        EXPECT_NE(r.err.find(leak), std::string::npos) << r.err;
    }
}

TEST(Xlhost, RunsCommandsAndAnswersDialogsAndMessageBoxesAsTold)
{
    // Scripted answers are used up one by one. The first command gets OK, and the second finds no
    // answer left and is cancelled; the first message box gets Cancel, which is 2, and the second
    // falls back to OK, which is 1. The first two lines of output come from the commands.
    Outcome r = xlhost({"probe.xll", "--dialog", "ok:0", "--run", "PROBE.COMMAND", "--run", "PROBE.COMMAND",
                    "--message-box", "cancel", "PROBE.BOX(\"Sure?\")", "PROBE.BOX(\"Again?\")"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "1\n1\n2\n1\n");
    EXPECT_EQ(r.err,
              "[xlfDialogBox] Probe, answered OK\n"
              "[xlcAlert] OK row 2 check FALSE\n"
              "[xlfDialogBox] Probe, answered Cancel\n"
              "[xlcAlert] Cancel\n"
              "[MessageBoxA] Probe (style 0x1), answered Cancel: Sure?\n"
              "[MessageBoxA] Probe (style 0x1), answered OK: Again?\n");
    EXPECT_EQ(xlhost({"probe.xll", "--quiet", "--run", "PROBE.COMMAND"}).err, "");
}

TEST(Xlhost, ReportsLeaksAndBadFrees)
{
    // The clean run comes first: functions that give their texts back, a nested call among them,
    // leave the status at 0, so the 1 below comes from the two faulty functions.
    EXPECT_EQ(xlhost({"probe.xll", "--leaks", "PROBE.NAME()", "PROBE.ECHO(PROBE.GRID())"}).status, 0);
    Outcome r = xlhost({"probe.xll", "--leaks", "PROBE.LEAK()", "PROBE.BADFREE()"});
    EXPECT_EQ(r.status, 1);
    // The text stops at the opening quote because what follows is the add-in's path, which depends
    // on where the test runs.
    EXPECT_NE(r.err.find("xlhost: leak: xlGetName handed out the text \""), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("xlhost: leak: xlFree of a text that the stand-in never handed out\n"), std::string::npos)
        << r.err;
}

TEST(Xlhost, AFunctionNumberCanBeMadeToFail)
{
    // 149 is xlfRegister and 32 is xlretFailed. With every registration failing the add-in still
    // loads, but its functions are unknown, so the formula is a #NAME? and no failure of the host.
    Outcome r = xlhost({"probe.xll", "--fail", "149=32", "PROBE.TWICE(2)"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "#NAME?\n");
}

TEST(Xlhost, ACrashInsideTheAddInIsReported)
{
    // The third formula is never reached, so its 4 must not show up in the output. 0xC0000005 is
    // the access violation, and the report ends with the module in which it happened.
    Outcome r = xlhost({"probe.xll", "PROBE.TWICE(1)", "PROBE.CRASH()", "PROBE.TWICE(2)"});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "2\n") << "what came before the crash is printed";
    EXPECT_NE(r.err.find("xlhost: crashed with exception 0xC0000005 at 0x"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("probe.xll\n"), std::string::npos) << r.err;
}

TEST(Xlhost, TheNarrowHostHasNoWideCallback)
{
    EXPECT_EQ(run("xlhost-narrow.exe", {"probe.xll", "PROBE.WIDE()"}).out, "-1\n");
    Outcome wide = xlhost({"probe.xll", "PROBE.WIDE()", "PROBE.NAME()"});
    // The second line of the output still has its line feed, hence the size less one in the next
    // check: PROBE.WIDE answers the length of the path that PROBE.NAME returns, or -1 when there
    // is no wide callback.
    std::string path = wide.out.substr(wide.out.find('\n') + 1);
    EXPECT_EQ(wide.out, std::to_string(path.size() - 1) + "\n" + path);
}

TEST(Xlhost, TheRealAddInOpensAnswersAndClosesWithoutLeaks)
{
    // The two groups come back one below the other and fill the first two lines, 3 is the sum of
    // the two constants, and 1 is the answer of the command, whose dialog is cancelled.
    Outcome r = xlhost({"regex.xll", "--leaks", "--quiet", "--dialog", "cancel",
                        "REGEX.SEARCH(\"key=value\", \"(\\w+)=(\\w+)\")",
                        "REGEX_MATCH_NOT_BOL()+REGEX_MATCH_NOT_EOL()", "--run", "ALERT.FILTER"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "key\nvalue\n3\n1\n");
}

// The wide twins broadcast an array, so a column answers what its lines
// answer one at a time, whether on the main thread or on a worker.
TEST(Xlhost, TheRealAddInAnswersColumnAAAsItAnswersEachLineAsA1)
{
    TemporaryFile lines("\xEF\xBB\xBFkey=value\r\nCafé=東京\r\n\r\nnone\r\nx=1\r\n");
    // The # stands for the reference, which run_all puts in, so that the same three formulas run
    // over A1 and over the column.
    const std::string formulas[] = {"REGEX.MATCH(#, \"[a-z]+=\\w+\")", "REGEX.SEARCH(#, \"[a-z]+\")",
                                    "REGEX.REPLACE(#, \"=\", \" is \")"};
    auto run_all = [&](const char* reference, const char* threads) {
        std::vector<std::string> args = {"regex.xll", "--leaks", "--quiet", "--threads", threads};
        // Taken by value, because the replacement changes the text and the list is used again for
        // the next run.
        for (std::string formula : formulas) {
            formula.replace(formula.find('#'), 1, reference);
            args.insert(args.end(), {"--batch", lines.path, formula});
        }
        Outcome r = xlhost(args);
        EXPECT_EQ(r.status, 0) << reference << ": " << r.err;
        return r.out;
    };
    // Five lines for each formula. Café=東京 does not match the first, since the letter before the
    // equals sign is é and not in a-z, and the second finds only "af" in it. On the empty line the
    // search has no match, #NULL!, while the replacement leaves the line empty.
    const std::string answers = "TRUE\nFALSE\nFALSE\nFALSE\nTRUE\n"
                                "key\naf\n#NULL!\nnone\nx\n"
                                "key is value\nCafé is 東京\n\nnone\nx is 1\n";
    EXPECT_EQ(run_all("A1", "1"), answers);
    EXPECT_EQ(run_all("A:A", "1"), answers);
    EXPECT_EQ(run_all("a:a", "4"), answers);

    Outcome groups = xlhost({"regex.xll", "--quiet", "--batch", lines.path, "REGEX.SEARCH(A:A, \"(\\S+)=(\\S+)\")"});
    EXPECT_EQ(groups.out, "key\tvalue\nCafé\t東京\n#NULL!\t#N/A\n#NULL!\t#N/A\nx\t1\n")
        << "a row without groups is padded to the widest row, as Excel shows an array";
}

// --built-in names Excel's own functions: their calls answer for themselves, and the test add-in, which registers
// FALLBACK.TEST only where Excel lacks it, leaves it out of the listing; with the wide callback and without it.
TEST(Xlhost, BuiltInFunctionsComeBeforeTheAddInsAndTheAddInLeavesThemOut)
{
    const std::string listed = "FALLBACK.TEST(Number)\n";
    for (const char* program : {"xlhost.exe", "xlhost-narrow.exe"}) {
        Outcome lacking = run(program, {"fallback.xll", "--leaks", "FALLBACK.TEST(1)", "REGEXTEST(1)", "--list"});
        EXPECT_EQ(lacking.status, 0) << program << ": " << lacking.err;
        // Searching backwards from position 0 can only find the text at the very start, so this
        // checks what the output begins with.
        EXPECT_EQ(lacking.out.rfind("2\n#NAME?\n", 0), 0u) << program << ": " << lacking.out;
        EXPECT_NE(lacking.out.find(listed), std::string::npos) << program << ": " << lacking.out;

        // The names of both --built-in options add up. They are matched without regard to case,
        // but the answer spells each name as the option gave it.
        Outcome built_in = run(program,
                               {"fallback.xll", "--leaks", "--built-in", "regextest,Fallback.Test", "--built-in",
                                "OTHER", "FALLBACK.TEST(1)", "REGEXTEST(1)", "other()", "--list"});
        EXPECT_EQ(built_in.status, 0) << program << ": " << built_in.err;
        EXPECT_EQ(built_in.out.rfind("Fallback.Test (built in)\nregextest (built in)\nOTHER (built in)\n", 0), 0u)
            << program << ": " << built_in.out;
        EXPECT_EQ(built_in.out.find(listed), std::string::npos) << program << ": " << built_in.out;
        // Shows that the listing was printed at all, so that the missing FALLBACK.TEST above means
        // something.
        EXPECT_NE(built_in.out.find("FALLBACK.ALWAYS(Number)\n"), std::string::npos) << program << ": " << built_in.out;
        EXPECT_EQ(built_in.err, "") << program;
    }
}

TEST(Xlhost, BadCommandLinesAndFormulasExitWithStatus2)
{
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    TemporaryFile lines("a\nb\n");
    // One line more than the 1,048,576 rows of a worksheet column.
    TemporaryFile too_many_lines(std::string(1048577, '\n'));
    // The messages are compared as beginnings. Those without a line feed at the end, the usage and
    // the failed load, go on with text that is not checked here. A --batch followed by one word is
    // incomplete, as it takes a file and a formula.
    const Case cases[] = {
        {{}, "xlhost: no add-in given\nusage: xlhost.exe"},
        {{"probe.xll", "--nope"}, "xlhost: unknown option --nope\n"},
        {{"probe.xll", "--batch", "file"}, "xlhost: --batch needs a value\n"},
        {{"probe.xll", "--dialog", "maybe"}, "xlhost: --dialog: expected cancel, ok or ok:STATES, found maybe\n"},
        {{"probe.xll", "--fail", "149"}, "xlhost: --fail: expected FUNCTION=CODE, found 149\n"},
        {{"probe.xll", "--threads", "0", "--batch", "file", "A1"}, "xlhost: --threads: expected 1 to 1024 threads, found 0\n"},
        {{"probe.xll", "--threads", "1025", "--batch", "file", "A1"},
         "xlhost: --threads: expected 1 to 1024 threads, found 1025\n"},
        {{"probe.xll", "--threads", "many"}, "xlhost: --threads: not a number: many\n"},
        {{"probe.xll", "--threads", "2", "A1"}, "xlhost: --threads applies to --batch, and there is none\n"},
        {{"probe.xll", "--escape-after", "-1"}, "xlhost: --escape-after: expected 0 or more milliseconds, found -1\n"},
        {{"probe.xll", "--escape-after", "soon"}, "xlhost: --escape-after: not a number: soon\n"},
        {{"probe.xll", "--escape-at-poll", "0"}, "xlhost: --escape-at-poll: expected 1 or more polls, found 0\n"},
        {{"probe.xll", "--built-in", "A,,B"}, "xlhost: --built-in: expected NAME[,NAME...], found A,,B\n"},
        {{"probe.xll", "--built-in", ""}, "xlhost: --built-in: expected NAME[,NAME...], found \n"},
        {{"probe.xll", "--built-in"}, "xlhost: --built-in needs a value\n"},
        {{"missing.xll"}, "xlhost: cannot load missing.xll: error 126"},
        {{"probe.xll", "1+"}, "xlhost: formula: expected a value at position 3, found the end: 1+\n"},
        {{"probe.xll", "--batch", lines.path, "PROBE.WJOIN(A1, PROBE.WFREE(a:a))"},
         "xlhost: a batch formula takes each line as cell A1 or all of them as column A:A, not both\n"},
        {{"probe.xll", "--batch", too_many_lines.path, "PROBE.WTYPE(A:A)"},
         "xlhost: column A:A holds at most 1048576 lines, not 1048577\n"},
    };
    for (const Case& c : cases) {
        Outcome r = xlhost(c.args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
    }
}

}  // namespace
