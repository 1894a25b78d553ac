// LUMO.DOC run inside the test program, over a list of the test's own making
// (the add-in's list is the regex add-in's otherwise; see doc_make_test.cpp).
// The error alert is silenced here: this program's message boxes are real.
#include "lumo/alert.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <mbctype.h>

#include <set>
#include <string>
#include <vector>

#include "host/control.h"
#include "lumo/maml/make_doc.h"
#include "lumo/maml/topic_identifier.h"
#include "lumo/register.h"
#include "tests/wine/doc_support.h"

namespace {

using doc_test::is_ensure;
using doc_test::ProgramFiles;
using doc_test::read;
using doc_test::Scratch;
namespace fs = std::filesystem;

std::string id(const char* name)
{
    return xml::topic_identifier(lumo::topic_hash(name)) + ".xml";
}

// Runs the command over the given descriptions as the add-in's list; the
// error alert stays silent.
int make_doc_over(std::vector<lumo::XArgs<XLOPER>*> list)
{
    std::vector<lumo::XArgs<XLOPER>*> saved = AddIn::List();
    AddIn::List() = std::move(list);
    lumo_alert_level &= ~LUMO_ALERT_ERROR;
    int answer = lumo_make_doc();
    lumo_alert_level |= LUMO_ALERT_ERROR;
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

TEST_F(MakeDocDriver, EveryDocumentedDescriptionGetsItsFilesAndTheMapKeepsTheLaterOfTwo)
{
    ProgramFiles tools(scratch.path() / "Program Files");
    doc_test::ScopedVariable program_files("ProgramFiles", tools.root.string());
    lumo::XArgs<XLOPER> solo("Solo");
    solo.Documentation("<para>Alone.</para>", "");
    lumo::XArgs<XLOPER> first("A", "?first", "F");
    first.Category("Cat").FunctionHelp("First.").Documentation("", "");
    lumo::XArgs<XLOPER> second("A", "?second", "f");
    second.Category("cat").FunctionHelp("Second.").Documentation("", "");
    lumo::XArgs<XLOPER> command("_lumo_alert_filter@0", "ALERT.FILTER");
    command.Documentation("", "");

    EXPECT_EQ(make_doc_over({&solo, &first, &command, &second}), 1);
    std::set<std::string> topics;
    for (const auto& entry : fs::directory_iterator(documentation / "dduexml"))
        topics.insert(entry.path().filename().string());
    EXPECT_EQ(topics, (std::set<std::string>{id("Solo"), id("F"), id("f")}));
    EXPECT_EQ(read(documentation / "Alias.h"), "IDH_second=html\\" + xml::topic_identifier(lumo::topic_hash("f")) + ".htm\n");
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
        try {
            module_name(c.path);
            ADD_FAILURE() << c.path << ": no failure";
        }
        catch (const std::exception& e) {
            EXPECT_TRUE(is_ensure(e.what(), "lumo/maml/make_doc_win32.cpp", "module_name", c.condition)) << c.path;
        }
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
