#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>

#include "lumo/maml/process.h"
#include "tests/failure.h"
#include "tests/wine/doc_support.h"

namespace {

using doc_test::ProgramFiles;
using doc_test::read;
using doc_test::Scratch;
namespace fs = std::filesystem;

class RunProcess : public testing::Test {
protected:
    Scratch scratch;
    ProgramFiles tools{scratch.path() / "Program Files"};

    std::string dbcsfix() const { return tools.tool("DBCSFix").string(); }
};

TEST_F(RunProcess, LogHoldsEverythingTheToolWroteInOrder)
{
    EXPECT_NE(lumo::run_process(dbcsfix().c_str(), " /d:Chm /l:1033", "DBCSFix.log"), 0);
    std::string written = tools.output("DBCSFix");
    EXPECT_GT(written.size(), 255u);
    EXPECT_NE(written.find("a note on standard error"), std::string::npos);
    EXPECT_EQ(read(scratch.path() / "DBCSFix.log"), written);
    // The closing line is 23 characters long with its line break. Finding it last shows the tool
    // had finished when run_process returned.
    EXPECT_EQ(written.substr(written.size() - 23), "DBCSFix stand-in: done\n");
}

TEST_F(RunProcess, OutputFarBeyondThePipeBufferArrivesWhole)
{
    // With this much output a tool blocks on a full pipe unless it is read while the tool runs, so
    // waiting for the exit first would hang.
    tools.chatter("DBCSFix", 3000);
    EXPECT_NE(lumo::run_process(dbcsfix().c_str(), " /d:Chm /l:1033", "DBCSFix.log"), 0);
    std::string written = tools.output("DBCSFix");
    EXPECT_GT(written.size(), 100000u);
    EXPECT_EQ(read(scratch.path() / "DBCSFix.log"), written);
}

TEST_F(RunProcess, ToolGetsTheCommandLineAndTheCurrentDirectory)
{
    EXPECT_NE(lumo::run_process(dbcsfix().c_str(), " /d:Chm /l:1033", "DBCSFix.log"), 0);
    EXPECT_EQ(tools.runs("DBCSFix"), " /d:Chm /l:1033\n" + scratch.path().string() + "\n");
}

TEST_F(RunProcess, WithoutALogFileItWaitsForTheTool)
{
    // Without the third argument no log is made, but the call still returns only after the tool's
    // last line is written.
    EXPECT_NE(lumo::run_process(dbcsfix().c_str(), " /d:Chm /l:1033"), 0);
    std::string written = tools.output("DBCSFix");
    EXPECT_EQ(written.substr(written.size() - 23), "DBCSFix stand-in: done\n");
    EXPECT_FALSE(fs::exists(scratch.path() / "DBCSFix.log"));
}

TEST_F(RunProcess, AnErrorExitCodeIsNotItsConcern)
{
    tools.exit_code("DBCSFix", 3);
    EXPECT_NE(lumo::run_process(dbcsfix().c_str(), " /d:Chm /l:1033", "DBCSFix.log"), 0);
    EXPECT_NE(lumo::run_process(dbcsfix().c_str(), " /d:Chm /l:1033"), 0);
}

TEST_F(RunProcess, AMissingToolIsNotStarted)
{
    tools.remove("hhc");
    EXPECT_EQ(lumo::run_process(tools.tool("hhc").string().c_str(), " Chm\\regex.hhp", "HelpCompiler.log"), 0);
    // The error of the failed start is still readable after run_process has returned.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(fs::exists(scratch.path() / "HelpCompiler.log"));
}

TEST_F(RunProcess, AnExistingLogFileFailsAfterTheToolStarted)
{
    doc_test::write(scratch.path() / "DBCSFix.log", "from before");
    // The log is opened only after the start and never replaces a file, so the failure is raised
    // with the tool already running.
    std::string message = failure_of([&] { lumo::run_process(dbcsfix().c_str(), " /d:Chm /l:1033", "DBCSFix.log"); });
    EXPECT_TRUE(is_ensure(message, "lumo/utility/file.cpp", "File::Create::Create", "h_ != INVALID_HANDLE_VALUE"));
    // Nothing has waited for the tool here, so its record is polled for up to 200 * 50 ms, ten
    // seconds.
    for (int wait = 0; wait < 200 && tools.runs("DBCSFix").empty(); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(tools.runs("DBCSFix"), " /d:Chm /l:1033\n" + scratch.path().string() + "\n");
    EXPECT_EQ(read(scratch.path() / "DBCSFix.log"), "from before");
}

TEST_F(RunProcess, ACommandLineThatFitsTheBufferIsPassedWhole)
{
    // The fixed part is 19 characters, so the line comes to 2047, the longest that passes the
    // check; with its terminator it takes 2048.
    std::string line = " /d:Chm /l:1033 /x:" + std::string(2047 - 19, 'x');
    ASSERT_EQ(line.size(), 2047u);
    EXPECT_NE(lumo::run_process(dbcsfix().c_str(), line.c_str(), "DBCSFix.log"), 0);
    EXPECT_EQ(tools.runs("DBCSFix"), line + "\n" + scratch.path().string() + "\n");
}

TEST_F(RunProcess, ALongerCommandLineIsRefusedBeforeAnythingStarts)
{
    // One character more, 2048, is no longer below the limit.
    std::string line = " /d:Chm /l:1033 /x:" + std::string(2048 - 19, 'x');
    std::string message = failure_of([&] { lumo::run_process(dbcsfix().c_str(), line.c_str(), "DBCSFix.log"); });
    EXPECT_TRUE(is_ensure(message, "lumo/maml/process.cpp", "lumo::run_process",
                          "std::strlen(command_line) < command_line_limit"));
    // Gives a tool started by mistake time to leave a record; without the pause an empty record
    // would prove little.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(tools.runs("DBCSFix"), "");
    EXPECT_FALSE(fs::exists(scratch.path() / "DBCSFix.log"));
}

}  // namespace
