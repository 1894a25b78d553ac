// LUMO.DOC run inside the test program, over a list of the test's own making
// (the add-in's list is the regex add-in's otherwise; see doc_make_test.cpp).
// The error alert is silenced here: this program's message boxes are real.
#include "lumo/alert_level.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <mbctype.h>

#include <string>
#include <vector>

#include "host/control.h"
#include "lumo/maml/make_doc.h"
#include "lumo/maml/link.h"
#include "lumo/register.h"
#include "tests/failure.h"
#include "tests/wine/doc_support.h"

namespace {

using doc_test::ProgramFiles;
using doc_test::read;
using doc_test::Scratch;
namespace fs = std::filesystem;

// Runs the command over the given descriptions as the add-in's list; the
// error alert stays silent.
int make_doc_over(std::vector<lumo::XArgs<XLOPER>*> list)
{
    std::vector<lumo::XArgs<XLOPER>*> saved = AddIn::List();
    AddIn::List() = std::move(list);
    lumo::lumo_alert_level &= ~lumo::LUMO_ALERT_ERROR;
    int answer = lumo_make_doc();
    lumo::lumo_alert_level |= lumo::LUMO_ALERT_ERROR;
    AddIn::List() = saved;
    return answer;
}

// The add-in path is fetched once per process, so every test of this
// program documents the same "tool.xll" in a directory of its own.
class MakeDocDriver : public testing::Test {
protected:
    static fs::path& addin_directory()
    {
        static fs::path directory = Scratch::unique_path("lumo-doc-driver");
        return directory;
    }

    Scratch scratch;
    fs::path addin = addin_directory() / "tool.xll";
    fs::path documentation = addin_directory() / "tool";

    void SetUp() override
    {
        fs::remove_all(addin_directory());
        fs::create_directories(addin_directory());
        xlhost::reset();
        xlhost::set_answer(xlGetName, OPER(addin.string().c_str()));
    }
    void TearDown() override
    {
        fs::current_path(scratch.path());
        doc_test::remove_tree_patiently(addin_directory());
    }
};

TEST_F(MakeDocDriver, WithoutAnyDocumentedDescriptionItFailsAfterClearingTheOldOutput)
{
    doc_test::write(documentation / "old" / "page.htm", "from an earlier run");
    doc_test::write(addin_directory() / "tool.chm", "old compiled help");
    lumo::XArgs<XLOPER> command("_lumo_alert_filter@0", "ALERT.FILTER");
    command.Documentation("A command's documentation is never written.", "");
    lumo::XArgs<XLOPER> undocumented("A", "?f", "F");
    undocumented.Category("C");

    EXPECT_EQ(make_doc_over({&command, &undocumented}), 0);
    EXPECT_TRUE(fs::is_directory(documentation / "dduexml"));
    EXPECT_TRUE(fs::is_empty(documentation / "dduexml"));
    EXPECT_TRUE(fs::is_empty(documentation / "xmlcomp"));
    EXPECT_FALSE(fs::exists(documentation / "old"));
    EXPECT_FALSE(fs::exists(documentation / "manifest.xml"));
    EXPECT_FALSE(fs::exists(addin_directory() / "tool.chm"));
    EXPECT_EQ(fs::current_path(), documentation);
}

// Descriptions that show the generator's edge cases: categories that differ
// only in case ("Mixed" entered first), a category holding only its
// stand-alone topic ("Solo"), a stand-alone topic whose name differs in case
// from its category ("mixed", so not the category's page), documentation that
// begins with markup, a function without arguments, a one-character
// procedure, a topic id above 2^31 (REGEX.MATCH), two functions with the same
// category and function text (the later one stays), and a command and a
// function without documentation, which get no topic.
TEST_F(MakeDocDriver, EdgeCasesGiveTheReviewedSources)
{
    ProgramFiles tools(scratch.path() / "Program Files");
    doc_test::ScopedVariable program_files("ProgramFiles", tools.root.string());
    lumo::XArgs<XLOPER> beta("A", "_Beta@8", "Beta.Func");
    beta.AddArg("A", "Switch", "is a logical value")
        .AddArg("B", "Amount", "is a number")
        .Category("Mixed")
        .FunctionHelp("Tests the switch.")
        .Documentation("<para>Brings its own markup.</para>", xml::Link("alpha.func").str().c_str());
    lumo::XArgs<XLOPER> alpha("R", "?", "alpha.func");
    alpha.Category("mixed").FunctionHelp("Takes no arguments.").Documentation("", "");
    lumo::XArgs<XLOPER> early("A", "?early", "REGEX.MATCH");
    early.AddArg("C", "Subject", "is replaced").Category("MIXED").FunctionHelp("Early.").Documentation("Early.", "");
    lumo::XArgs<XLOPER> command("_lumo_alert_filter@0", "ALERT.FILTER");
    command.Documentation("A command's documentation is never written.", "");
    lumo::XArgs<XLOPER> mixed("mixed");
    mixed.Documentation("<para>Not the page of Mixed.</para>", "");
    lumo::XArgs<XLOPER> solo("Solo");
    solo.Documentation("", "");
    lumo::XArgs<XLOPER> late("A", "?lumo_regex_match", "REGEX.MATCH");
    late.AddArg("C", "Subject", "is the text to be matched")
        .Category("Mixed")
        .FunctionHelp("Late.")
        .Documentation("Plain remarks.", "");
    lumo::XArgs<XLOPER> undocumented("A", "?f", "F");
    undocumented.Category("Mixed");

    ASSERT_EQ(make_doc_over({&beta, &alpha, &early, &command, &mixed, &solo, &late, &undocumented}), 1);
    doc_test::expect_golden(documentation, "edge");
    EXPECT_EQ(read(addin_directory() / "tool.chm"), "Compiled help stand-in\n" + read(documentation / "Chm" / "tool.hhp"));
    EXPECT_EQ(tools.runs("ChmBuilder"),
              " /project:tool /html:output\\html /lcid:1033 /toc:Toc.xml /out:Chm\n" + documentation.string() + "\n");
}

TEST(ModuleName, IsTheFileNameWithoutItsExtension)
{
    struct Case {
        const char* path;
        const char* name;
    };
    const Case cases[] = {
        {"C:\\Add-ins\\regex.xll", "regex"},
        {"C:\\my.add-ins\\regex.v2.xll", "regex.v2"},
        {"\\.xll", ""},
        {"C:\\Add-ins\\regex.", "regex"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(module_name(c.path), c.name) << c.path;
}

TEST(ModuleName, WithoutBaseNameItFails)
{
    struct Case {
        const char* path;
        const char* condition;
    };
    const Case cases[] = {
        {"regex.xll", "b = _tcsrchr(path, _T('\\\\'))"},
        {"C:\\Add-ins\\regex", "e = _tcsrchr(path, _T('.'))"},
        {"C:\\Add.ins\\regex", "b < e"},
    };
    for (const Case& c : cases) {
        std::string message = failure_of([&] { module_name(c.path); });
        EXPECT_TRUE(is_ensure(message, "lumo/maml/make_doc_win32.cpp", "module_name", c.condition)) << c.path;
    }
}

// In a double-byte code page a backslash byte can end a character; only a
// backslash that is a character of its own ends the directory part.
TEST(ModuleName, SearchesRespectDoubleByteCharacters)
{
    ASSERT_EQ(_setmbcp(932), 0);
    std::string name = module_name("C:\\Add-ins\\\x95\x5c.xll");
    _setmbcp(_MB_CP_ANSI);
    EXPECT_EQ(name, "\x95\x5c");
}

}  // namespace
