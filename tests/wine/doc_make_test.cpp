#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "host/control.h"
#include "lumo/utility/handle.h"
#include "support/host_testing.h"
#include "tests/failure.h"
#include "tests/regex_lists.h"
#include "tests/wine/doc_support.h"

namespace {

using doc_test::build_directory;
using doc_test::files_below;
using doc_test::golden_directory;
using doc_test::help_sources;
using doc_test::ProgramFiles;
using doc_test::read;
using doc_test::Scratch;
using doc_test::system_text;
using host_testing::store_alert_level;
namespace fs = std::filesystem;

// The values of IDOK and IDCANCEL, queued as answers to the alerts.
constexpr int ok = 1;
constexpr int cancel = 2;

// regex.xll copied into "Add-ins" of a scratch directory and opened in the
// Excel stand-in, with the help-tool stand-ins as the ProgramFiles tree.
class MakeDoc : public testing::Test {
protected:
    // Member order matters: tools and the paths are built from scratch, and program_files from
    // tools. Destruction runs backwards, so the variable is restored before the directory goes.
    Scratch scratch;
    ProgramFiles tools{scratch.path() / "Program Files"};
    doc_test::ScopedVariable program_files{"ProgramFiles", tools.root.string()};
    fs::path addin = scratch.path() / "Add-ins" / "regex.xll";
    // LUMO.DOC derives this directory and the compiled file below from the add-in's path:
    // Add-ins\regex.xll gives Add-ins\regex and Add-ins\regex.chm.
    fs::path documentation = scratch.path() / "Add-ins" / "regex";
    fs::path chm = scratch.path() / "Add-ins" / "regex.chm";

    void SetUp() override
    {
        // copy_file makes no directories, so Add-ins has to exist first.
        fs::create_directories(addin.parent_path());
        fs::copy_file(build_directory() / "regex.xll", addin);
        xlhost::reset();
    }

    void TearDown() override
    {
        // TearDown runs before the members are destroyed, so the host unloads the add-in before
        // Scratch removes the directory that holds regex.xll.
        xlhost::unload();
        // Puts the default back for later tests, since open() may have stored another level.
        store_alert_level(LUMO_LEVEL_DEFAULT);
    }

    static constexpr DWORD LUMO_LEVEL_DEFAULT = 3;

    // Stores the level before the add-in is loaded, so it is already in place when xlAutoOpen
    // runs.
    void open(DWORD level = LUMO_LEVEL_DEFAULT)
    {
        store_alert_level(level);
        xlhost::load(addin.string());
        ASSERT_EQ(xlhost::entry("xlAutoOpen"), 1);
    }

    std::string install() const { return tools.install().string(); }

    std::string current_directory() const
    {
        char path[MAX_PATH] = {};
        GetCurrentDirectoryA(MAX_PATH, path);
        return path;
    }

    // What one run of a tool records. Comparing it with the whole record also shows that the tool
    // ran exactly once, in the documentation directory.
    std::string run_record(const std::string& command_line) const
    {
        return command_line + "\n" + documentation.string() + "\n";
    }
};

// A function that the opening left to Excel's own is still documented: the test add-in's FALLBACK.TEST, beside
// an Excel that has it built in.
TEST(MakeDocOfAFunctionLeftToExcel, WritesItsTopic)
{
    Scratch scratch;
    ProgramFiles tools{scratch.path() / "Program Files"};
    doc_test::ScopedVariable program_files{"ProgramFiles", tools.root.string()};
    const fs::path addin = scratch.path() / "Add-ins" / "fallback.xll";
    fs::create_directories(addin.parent_path());
    fs::copy_file(build_directory() / "fallback.xll", addin);
    xlhost::reset();
    // Has to come after reset() and before xlAutoOpen, which decides whether the add-in's own
    // function is registered.
    xlhost::add_built_in("FALLBACK.TEST");
    xlhost::load(addin.string());
    ASSERT_EQ(xlhost::entry("xlAutoOpen"), 1);
    // Makes sure the built-in function answers, so the topic found below belongs to one that was
    // not registered.
    ASSERT_EQ(xlhost::evaluate("FALLBACK.TEST(1)"), OPER("FALLBACK.TEST (built in)"));
    EXPECT_EQ(xlhost::run("LUMO.DOC"), 1);
    std::size_t topics = 0;
    for (const std::string& name : help_sources(addin.parent_path() / "fallback")) {
        // Looks for the description inside the topics, because their file names are identifiers
        // and not function names.
        if (name.starts_with("dduexml\\") &&
            read(addin.parent_path() / "fallback" / name).find("Registered only where Excel lacks FALLBACK.TEST.") !=
                std::string::npos)
            ++topics;
    }
    EXPECT_EQ(topics, 1u);
    EXPECT_EQ(xlhost::alerts(), std::vector<std::string>{});
    // No fixture cleans up here: the add-in is unloaded before scratch is destroyed, and reset()
    // follows so that the built-in does not reach other tests.
    xlhost::unload();
    xlhost::reset();
}

TEST_F(MakeDoc, IsRegisteredFirstOnOpeningAsACommandWithoutHelpTopic)
{
    open();
    std::vector<xlhost::Registration> registrations = xlhost::registrations();
    ASSERT_FALSE(registrations.empty());
    const xlhost::Call& call = registrations.front().call;
    // Six arguments end at the macro type; the help topic of xlfRegister would come later in the
    // list.
    ASSERT_EQ(call.args.size(), 6u);
    EXPECT_EQ(lumo::text_view(call.args[0]), addin.string());
    EXPECT_EQ(lumo::text_view(call.args[1]), "_lumo_make_doc@0");
    EXPECT_EQ(lumo::text_view(call.args[3]), "LUMO.DOC");
    // Macro type 2 registers a command, where 1 would be a worksheet function.
    EXPECT_EQ(call.args[5], OPER(2.0));
    EXPECT_TRUE(registrations.front().active);
    ASSERT_EQ(xlhost::entry("xlAutoRemove"), 1);
    // The command stays registered after xlAutoRemove.
    EXPECT_TRUE(xlhost::registrations().front().active);
}

TEST_F(MakeDoc, BuildsTheHelpSourcesRunsTheToolsAndLeavesTheCompiledFileBesideTheAddIn)
{
    open();
    EXPECT_EQ(xlhost::run("LUMO.DOC"), 1);

    EXPECT_TRUE(xlhost::message_boxes().empty());
    EXPECT_EQ(xlhost::leaks(), std::vector<std::string>{});
    // The command changes the directory of the whole process and leaves it changed.
    EXPECT_EQ(current_directory(), documentation.string());
    char dxroot[MAX_PATH] = {};
    GetEnvironmentVariableA("DXROOT", dxroot, MAX_PATH);
    EXPECT_EQ(dxroot, tools.sandcastle().string());

    // A topic gives one file in dduexml and one in xmlcomp, and five project files are added: ten
    // topics would make 25 files.
    EXPECT_EQ(doc_test::expect_golden(documentation, "regex").size(), regex_lists::topics * 2 + 5);

    // Only the last entry must be absent, since the compiled file ends up beside the add-in.
    // Output in chm and Chm is one directory, as Windows names ignore case.
    for (const char* entry : {"output\\html", "output\\icons\\icons.txt", "output\\scripts\\scripts.txt",
                              "output\\styles\\styles.txt", "output\\media", "Intellisense", "chm\\html",
                              "chm\\icons\\icons.txt", "chm\\scripts\\scripts.txt", "chm\\styles\\styles.txt",
                              "reference_content.xml", "shared_content.xml", "Chm\\regex.hhp", "Chm\\regex.chm"})
        EXPECT_EQ(fs::exists(documentation / entry), std::string(entry) != "Chm\\regex.chm") << entry;
    // Only *.xml files are taken from config; conceptual.config is used where it is, through the
    // /config option.
    EXPECT_FALSE(fs::exists(documentation / "readme.txt"));
    EXPECT_FALSE(fs::exists(documentation / "conceptual.config"));
    EXPECT_EQ(files_below(documentation / "output" / "html").size(), regex_lists::topics);

    // Spaces count in these comparisons: the command lines begin with one, and two stand before
    // manifest.xml.
    EXPECT_EQ(tools.runs("BuildAssembler"),
              run_record(" /config:\"" + install() + "\\config\\conceptual.config\"  manifest.xml"));
    EXPECT_EQ(tools.runs("ChmBuilder"),
              run_record(" /project:regex /html:output\\html /lcid:1033 /toc:Toc.xml /out:Chm"));
    EXPECT_EQ(tools.runs("DBCSFix"), run_record(" /d:Chm /l:1033"));
    EXPECT_EQ(tools.runs("hhc"), run_record(" Chm\\regex.hhp"));

    // Three of the four tools have a log; DBCSFix runs without one.
    EXPECT_EQ(read(documentation / "BuildAssembler.log"), tools.output("BuildAssembler"));
    EXPECT_EQ(read(documentation / "ChmBuilder.log"), tools.output("ChmBuilder"));
    EXPECT_EQ(read(documentation / "HelpCompiler.log"), tools.output("hhc"));
    EXPECT_GT(read(documentation / "BuildAssembler.log").size(), 255u);

    EXPECT_EQ(read(chm), "Compiled help stand-in\n" + read(documentation / "Chm" / "regex.hhp"));
}

TEST_F(MakeDoc, RunningTwiceRebuildsFromScratch)
{
    open();
    ASSERT_EQ(xlhost::run("LUMO.DOC"), 1);
    // Planted between the runs, so it survives only if the second run keeps the old directory.
    doc_test::write(documentation / "stale" / "left-over.txt", "from the first run");
    ASSERT_EQ(xlhost::run("LUMO.DOC"), 1);
    EXPECT_FALSE(fs::exists(documentation / "stale"));
    EXPECT_TRUE(xlhost::message_boxes().empty());
    std::string log = read(documentation / "HelpCompiler.log");
    std::string both_runs = tools.output("hhc");
    // The tool's own record grows over both runs while the log holds the last one only, so the
    // record is the log twice.
    EXPECT_EQ(both_runs, log + log);
    EXPECT_EQ(read(chm), "Compiled help stand-in\n" + read(documentation / "Chm" / "regex.hhp"));
    EXPECT_EQ(xlhost::leaks(), std::vector<std::string>{});
}

TEST_F(MakeDoc, AMissingHelpCompilerIsReportedAfterTheSourcesAndTheProjectExist)
{
    // An outdated compiled file, which must be gone even though the build fails.
    doc_test::write(chm, "old compiled help");
    tools.remove("hhc");
    open();
    xlhost::answer_message_box(ok);
    EXPECT_EQ(xlhost::run("LUMO.DOC"), 0);
    std::vector<xlhost::Box> boxes = xlhost::message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, system_text(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(boxes[0].caption, "Error");
    // 0x11 is MB_OKCANCEL (0x01) with MB_ICONERROR (0x10).
    EXPECT_EQ(boxes[0].style, 0x11u);
    EXPECT_EQ(help_sources(documentation), files_below(golden_directory("regex")));
    EXPECT_TRUE(fs::exists(documentation / "output" / "html"));
    EXPECT_TRUE(fs::exists(documentation / "Chm" / "regex.hhp"));
    // The log is not created for a tool that could not be started.
    EXPECT_FALSE(fs::exists(documentation / "HelpCompiler.log"));
    EXPECT_FALSE(fs::exists(chm));
    EXPECT_EQ(xlhost::leaks(), std::vector<std::string>{});
}

TEST_F(MakeDoc, WithTheErrorBitClearAFailureIsSilent)
{
    tools.remove("hhc");
    // 3 & ~1 is 2: only the lowest bit is cleared. No answer is queued, because no box may appear.
    open(LUMO_LEVEL_DEFAULT & ~1u);
    EXPECT_EQ(xlhost::run("LUMO.DOC"), 0);
    EXPECT_TRUE(xlhost::message_boxes().empty());
}

TEST_F(MakeDoc, AToolThatExitsWithAnErrorDoesNotStopTheBuild)
{
    // Exit codes are ignored; what counts in the end is whether a compiled file exists.
    tools.exit_code("BuildAssembler", 5);
    tools.exit_code("DBCSFix", 7);
    open();
    EXPECT_EQ(xlhost::run("LUMO.DOC"), 1);
    EXPECT_TRUE(fs::exists(chm));
    EXPECT_TRUE(xlhost::message_boxes().empty());
}

TEST_F(MakeDoc, MissingPresentationAndConfigurationFoldersAreNoFailure)
{
    fs::remove_all(tools.sandcastle() / "Presentation");
    fs::remove_all(tools.install() / "config");
    open();
    EXPECT_EQ(xlhost::run("LUMO.DOC"), 1);
    EXPECT_TRUE(xlhost::message_boxes().empty());
    // The target folders are created even when there is nothing to copy into them.
    EXPECT_TRUE(fs::is_empty(documentation / "output" / "icons"));
    EXPECT_TRUE(fs::is_empty(documentation / "chm" / "styles"));
    // The tool is still run without its configuration, and its complaint goes to the log.
    EXPECT_NE(read(documentation / "BuildAssembler.log").find("configuration not found"), std::string::npos);
    EXPECT_TRUE(fs::exists(chm));
}

TEST_F(MakeDoc, AMissingCompiledFileAtTheEndIsReportedWithTheLogs)
{
    // Puts a program in the place of hhc that starts and ends normally but compiles nothing. The
    // old one is removed first because copy_file refuses an existing target.
    fs::remove(tools.tool("hhc"));
    fs::copy_file(tools.tool("DBCSFix"), tools.tool("hhc"));
    doc_test::write(chm, "old compiled help");
    open();
    xlhost::answer_message_box(ok);
    EXPECT_EQ(xlhost::run("LUMO.DOC"), 0);
    std::vector<xlhost::Box> boxes = xlhost::message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "The help tools compiled no Chm\\regex.chm: see BuildAssembler.log, ChmBuilder.log and "
                             "HelpCompiler.log in " + documentation.string() + ".");
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_FALSE(fs::exists(chm));
    EXPECT_EQ(current_directory(), documentation.string());
    EXPECT_EQ(xlhost::leaks(), std::vector<std::string>{});
}

TEST_F(MakeDoc, ADocumentationDirectoryInUseCannotBeRebuilt)
{
    doc_test::write(documentation / "busy.txt", "held open");
    // Share mode 0 keeps the file from being deleted, so the old directory cannot be cleared. The
    // handle closes at the end of the test body, before TearDown.
    lumo::Handle busy(CreateFileA((documentation / "busy.txt").string().c_str(), GENERIC_READ, 0, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_NE(busy, INVALID_HANDLE_VALUE);
    open();
    xlhost::answer_message_box(ok);
    EXPECT_EQ(xlhost::run("LUMO.DOC"), 0);
    std::vector<xlhost::Box> boxes = xlhost::message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, system_text(ERROR_SHARING_VIOLATION));
}

TEST_F(MakeDoc, AFailedTopicIsReportedAndTheOthersAreStillWritten)
{
    open();
    // Set after open(), so that only the command meets the failure.
    xlhost::set_return_code(xlfConcatenate, xlretFailed);
    // One answer for each expected alert: OK lets the next failure be reported, Cancel ends the
    // reporting but not the build.
    xlhost::answer_message_box(ok);
    xlhost::answer_message_box(cancel);
    EXPECT_EQ(xlhost::run("LUMO.DOC"), 1);
    // Every function topic fails; Cancel in the second alert silences the rest.
    std::vector<xlhost::Box> boxes = xlhost::message_boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Excel returned command failed.");
    std::set<std::string> topics = files_below(documentation / "dduexml");
    // These two topics are still written.
    EXPECT_EQ(topics, (std::set<std::string>{"0e03ff60-0000-0000-0000-000000000000.xml",
                                             "4308a749-0000-0000-0000-000000000000.xml"}));
    // The companion files are complete even for topics that failed.
    EXPECT_EQ(files_below(documentation / "xmlcomp").size(), regex_lists::topics);
    EXPECT_TRUE(fs::exists(chm));
}

TEST_F(MakeDoc, AnAddInPathWithoutBaseNameIsReported)
{
    // The stand-in still finds the module by its file name alone.
    xlhost::set_answer(xlGetName, OPER("regex.xll"));
    open();
    xlhost::answer_message_box(ok);
    EXPECT_EQ(xlhost::run("LUMO.DOC"), 0);
    std::vector<xlhost::Box> boxes = xlhost::message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    // The name has no backslash, so _tcsrchr finds none and the check fails before a directory is
    // made.
    EXPECT_TRUE(is_ensure(boxes[0].text, "lumo/maml/make_doc_win32.cpp", "module_name",
                          "b = _tcsrchr(path, _T('\\\\'))"));
    EXPECT_FALSE(fs::exists(documentation));
}

}  // namespace
