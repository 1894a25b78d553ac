// xlhost.exe on the command line, run as a child program against the probe
// add-in: printed values, listing, batch runs, commands, scripted answers,
// leak reports, crashes, and the host without the wide callback.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// One argument as the child's command line parser reads it back.
std::string quoted(const std::string& arg)
{
    std::string result = "\"";
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        result.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        result += c;
    }
    result.append(2 * backslashes, '\\');
    return result + "\"";
}

class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& content = {})
    {
        char directory[MAX_PATH];
        char name[MAX_PATH];
        GetTempPathA(MAX_PATH, directory);
        GetTempFileNameA(directory, "xlh", 0, name);
        path = name;
        std::ofstream(path, std::ios::binary) << content;
    }
    ~TemporaryFile() { DeleteFileA(path.c_str()); }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    std::string content() const
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::string path;
};

HANDLE inheritable(const std::string& path)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
}

Outcome run(const std::string& program, const std::vector<std::string>& args)
{
    TemporaryFile out;
    TemporaryFile err;
    std::string command = quoted(program);
    for (const std::string& arg : args) {
        command += ' ';
        command += quoted(arg);
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = inheritable(out.path);
    startup.hStdError = inheritable(err.path);
    PROCESS_INFORMATION process{};
    Outcome result;
    if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD status = 0;
        GetExitCodeProcess(process.hProcess, &status);
        result.status = static_cast<int>(status);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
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
    Outcome r = xlhost({"probe.xll", "PROBE.SUM(1, 2, 3)", "PROBE.JOIN(\"say \"\"hi\"\"\", \"\")", "PROBE.GRID()",
                    "PROBE.NULL()", "NOPE()", "PROBE.NOT(1)"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "6\nsay \"hi\"\na\tb\nc\td\n#NUM!\n#NAME?\nFALSE\n");
}

TEST(Xlhost, ListsTheRegisteredFunctions)
{
    Outcome r = xlhost({"probe.xll", "--list"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("PROBE.JOIN(First, Second)\n  Category: Probe\n  Help: Joins two texts.\n"
                         "  First: is a text\n  Second: is another text\n  Help topic: probe.chm!7\n"),
              std::string::npos)
        << r.out;
}

TEST(Xlhost, BatchRunsGiveOneResultPerLine)
{
    TemporaryFile lines("one\r\ntwo\n\n" + std::string(256, 'x') + "\n");
    Outcome r = xlhost({"probe.xll", "--batch", lines.path, "PROBE.JOIN(A1, \"!\")", "--batch", lines.path, "PROBE.GRID()"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "one!\ntwo!\n!\n#VALUE!\na\tb\tc\td\na\tb\tc\td\na\tb\tc\td\na\tb\tc\td\n");
}

TEST(Xlhost, RunsCommandsAndAnswersDialogsAndMessageBoxesAsTold)
{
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
    EXPECT_EQ(xlhost({"probe.xll", "--leaks", "PROBE.NAME()", "PROBE.ECHO(PROBE.GRID())"}).status, 0);
    Outcome r = xlhost({"probe.xll", "--leaks", "PROBE.LEAK()", "PROBE.BADFREE()"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("xlhost: leak: xlGetName handed out the text \""), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("xlhost: leak: xlFree of a text that the stand-in never handed out\n"), std::string::npos)
        << r.err;
}

TEST(Xlhost, AFunctionNumberCanBeMadeToFail)
{
    Outcome r = xlhost({"probe.xll", "--fail", "149=32", "PROBE.TWICE(2)"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "#NAME?\n");
}

TEST(Xlhost, ACrashInsideTheAddInIsReported)
{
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
    std::string path = wide.out.substr(wide.out.find('\n') + 1);
    EXPECT_EQ(wide.out, std::to_string(path.size() - 1) + "\n" + path);
}

TEST(Xlhost, TheRealAddInOpensAnswersAndClosesWithoutLeaks)
{
    Outcome r = xlhost({"regex.xll", "--leaks", "--quiet", "--dialog", "cancel",
                        "REGEX.SEARCH(\"key=value\", \"(\\w+)=(\\w+)\")",
                        "REGEX_MATCH_NOT_BOL()+REGEX_MATCH_NOT_EOL()", "--run", "ALERT.FILTER"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "key\nvalue\n3\n1\n");
}

TEST(Xlhost, BadCommandLinesAndFormulasExitWithStatus2)
{
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{}, "xlhost: no add-in given\nusage: xlhost.exe"},
        {{"probe.xll", "--nope"}, "xlhost: unknown option --nope\n"},
        {{"probe.xll", "--batch", "file"}, "xlhost: --batch needs a value\n"},
        {{"probe.xll", "--dialog", "maybe"}, "xlhost: --dialog: expected cancel, ok or ok:STATES, found maybe\n"},
        {{"probe.xll", "--fail", "149"}, "xlhost: --fail: expected FUNCTION=CODE, found 149\n"},
        {{"missing.xll"}, "xlhost: cannot load missing.xll: error 126"},
        {{"probe.xll", "1+"}, "xlhost: formula: expected a value at position 3, found the end: 1+\n"},
    };
    for (const Case& c : cases) {
        Outcome r = xlhost(c.args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
    }
}

}  // namespace
