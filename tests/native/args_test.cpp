/*
 * Checks the argument lists that XArgs builds to describe functions, commands and help topics to
 * Excel. The constructor chosen fixes the shape of the list, AddArg extends a function's list, and
 * Documentation gives it a topic id. Finally pointers() fills in the module text and help topic
 * through calls to the fake Excel, which is why those tests call act_like_excel first.
 */
#include <gtest/gtest.h>

#include "lumo/args.h"
#include "tests/failure.h"
#include "tests/shown.h"
#include "support/fake_excel.h"

namespace {

using Args = lumo::XArgs<XLOPER>;

// Matches the text of the failed condition, so rewording an ensure expression in the library
// breaks these tests even when its meaning is the same.
bool fails_with(const std::function<void()>& step, const std::string& condition)
{
    return failure_of(step).find("ensure: \"" + condition + "\" failed") != std::string::npos;
}

Args regex_match()
{
    return Args("A", "?lumo_regex_match", "REGEX.MATCH")
        .AddArg("C", "Subject", "is the text to be matched")
        .AddArg("C", "Pattern", "is the regular expression")
        .AddArg("J", "Flags", "are optional flags describing the type of match to perform ");
}

class Descriptions : public testing::Test {
protected:
    void SetUp() override { fake::reset(); }
};

// Elements 0 to 9 are the fixed part of a function's list; help for the arguments follows from
// element 10.
TEST_F(Descriptions, FunctionWithoutArgumentsHasTenElements)
{
    Args a("R", "_lumo_REGEX_MATCH_ANY@0", "REGEX_MATCH_ANY");
    EXPECT_EQ(a.size(), 10u);
    EXPECT_EQ(a[1], OPER("_lumo_REGEX_MATCH_ANY@0"));
    EXPECT_EQ(a[2], OPER("R"));
    EXPECT_EQ(a[3], OPER("REGEX_MATCH_ANY"));
    EXPECT_EQ(a[4].xltype, xltypeStr);
    EXPECT_EQ(static_cast<double>(a[4]), 0) << "an empty text, not the empty value";
    EXPECT_EQ(a[5], OPER(1.0));
    for (std::size_t i : {0u, 6u, 7u, 8u, 9u})
        EXPECT_EQ(a[i].xltype, xltypeNil) << i;
    EXPECT_EQ(a.topic_id(), 0u);
}

TEST_F(Descriptions, ArgumentsJoinTypeAndArgumentTextsAndAddHelp)
{
    Args a = regex_match();
    // The return type comes first, then one letter for each argument: A, then C, C and J.
    EXPECT_EQ(a[2], OPER("ACCJ"));
    EXPECT_EQ(a[4], OPER("Subject, Pattern, Flags"));
    EXPECT_EQ(a.size(), 13u);
    EXPECT_EQ(a.arg_count(), 3u);
    // Argument numbers count from 1, and the help for argument i sits at element 9 + i.
    EXPECT_EQ(&a.ArgumentHelp(1), &a[10]);
    EXPECT_EQ(a.ArgumentHelp(3), OPER("are optional flags describing the type of match to perform "));
    EXPECT_EQ(a.Arg(1).name, OPER("Subject"));
    EXPECT_EQ(a.Arg(3).type, OPER("J"));
}

TEST_F(Descriptions, AccessorChecks)
{
    Args a = regex_match();
    // Number 0 would land on element 9, which is not argument help. Number 4 gives 9 + 4 = 13, one
    // past the last of 13 elements.
    EXPECT_TRUE(fails_with([&] { a.ArgumentHelp(0); }, "i > 0"));
    EXPECT_TRUE(fails_with([&] { a.ArgumentHelp(4); }, "9 + i < arg_.size()"));
    EXPECT_TRUE(fails_with([&] { a.Arg(0); }, "i != 0"));
    EXPECT_NE(failure_of([&] { a.ArgumentHelp(0); }).find("file: lumo/args.h"), std::string::npos);
}

// Element 5 tells the shapes apart: 1 for a function, 2 for a command and -1 for a topic that
// stands alone.
TEST_F(Descriptions, CommandAndStandAloneTopicShapes)
{
    Args command("_lumo_alert_filter@0", "ALERT.FILTER");
    EXPECT_EQ(command.size(), 6u);
    EXPECT_EQ(command[1], OPER("_lumo_alert_filter@0"));
    EXPECT_EQ(command[3], OPER("ALERT.FILTER"));
    EXPECT_EQ(command[5], OPER(2.0));
    EXPECT_EQ(command[2].xltype, xltypeNil);
    EXPECT_EQ(command[4].xltype, xltypeNil);

    Args topic("Regex");
    EXPECT_EQ(topic.size(), 7u);
    EXPECT_EQ(topic[5], OPER(-1.0));
    EXPECT_EQ(topic[6], OPER("Regex"));
    EXPECT_EQ(topic.topic_id(), lumo::topic_hash("Regex"));
    EXPECT_EQ(topic.topic_id(), 0x0e03ff60u);
}

TEST_F(Descriptions, TopicHash)
{
    // The hash starts at 5381 and for each byte multiplies by 33 and adds the byte, wrapping at 32
    // bits. For "abc" it runs 177670, 5863208, 193485963.
    EXPECT_EQ(lumo::topic_hash("abc"), 193485963u);
    EXPECT_EQ(lumo::topic_hash(""), 5381u);
    EXPECT_EQ(lumo::topic_hash("REGEX.MATCH"), 2636074363u);
    EXPECT_EQ(lumo::topic_hash("\xff"), 5381u * 33 + 255) << "bytes are taken unsigned";
}

TEST_F(Descriptions, DocumentationGivesTopicOnce)
{
    Args a = regex_match();
    a.Documentation("first", "links");
    EXPECT_EQ(a.topic_id(), lumo::topic_hash("REGEX.MATCH"));
    // The id was fixed by the first Documentation call, so renaming the function and documenting
    // it again replaces the texts but not the topic.
    a[3] = "RENAMED";
    a.Documentation("second", "");
    EXPECT_EQ(a.topic_id(), lumo::topic_hash("REGEX.MATCH"));
    EXPECT_EQ(a.documentation(), "second");
    EXPECT_EQ(a.related_topics(), "");

    Args topic("Regex");
    topic.Documentation("body", "");
    EXPECT_EQ(topic.topic_id(), lumo::topic_hash("Regex"));
}

TEST_F(Descriptions, ArgTypeNamesFirstLetter)
{
    // Only the first letter counts, so "ACCJ" names the type of its A, and case matters: J is
    // known but j is not.
    const std::pair<const char*, const char*> cases[] = {
        {"A", "Bool"}, {"L", "Bool"}, {"B", "Num"}, {"E", "Num"}, {"C", "Str"}, {"D", "Str"}, {"F", "Str"},
        {"G", "Str"}, {"H", "Int"}, {"I", "Short"}, {"M", "Short"}, {"J", "Long"}, {"N", "Long"},
        {"K", "Array"}, {"P", "Range"}, {"R", "Reference"}, {"!", "Volatile"}, {"#", "Uncalced"},
        {"$", "ThreadSafe"}, {"&", "ClusterSafe"}, {"ACCJ", "Bool"}, {"Q", "???Unknown???"},
        {"O", "???Unknown???"}, {"U", "???Unknown???"}, {"j", "???Unknown???"},
    };
    for (auto [type, name] : cases)
        EXPECT_STREQ(lumo::ArgType(OPER(type)), name) << type;
    // An empty text passes the type check and fails on its length, while a number already fails
    // the type check.
    EXPECT_TRUE(fails_with([] { lumo::ArgType(OPER("")); }, "type.val.str[0] > 0"));
    EXPECT_TRUE(fails_with([] { lumo::ArgType(OPER(1.0)); }, "type.xltype == xltypeStr"));
}

TEST_F(Descriptions, BuilderFailuresAreKeptNotThrown)
{
    Args command("_lumo_alert_filter@0", "ALERT.FILTER");
    // A command holds nil where a function holds its type and argument texts, so there is no text
    // to join to. The failure is read from build_failure instead of being caught.
    EXPECT_NO_THROW(command.AddArg("C", "Subject", "help"));
    EXPECT_NE(command.build_failure().find("ensure: \"xltype == xltypeStr\" failed"), std::string::npos);
    // An XLOPER text keeps its length in one byte, so 256 characters is one too many.
    std::string long_name(256, 'x');
    Args too_long("R", "_x@0", long_name.c_str());
    EXPECT_NE(too_long.build_failure().find("n <= limits<XLOPER>::maxchars"), std::string::npos);
}

TEST_F(Descriptions, PointersCarryModuleTextAndHelpTopic)
{
    fake::act_like_excel();
    Args a = regex_match();
    a.Documentation("doc", "");
    XLOPER** p = a.pointers();
    EXPECT_EQ(fake::text_of(*p[0]), fake::addin_path);
    EXPECT_EQ(a[0].xltype, xltypeNil) << "element 0 itself is untouched";
    // Element 0 is skipped because its pointer leads to the module text; the other pointers lead
    // straight to the list's own elements.
    for (std::size_t i = 1; i < a.size(); ++i)
        EXPECT_EQ(p[i], static_cast<XLOPER*>(&a[i]));
    EXPECT_EQ(a[8], OPER("C:\\Add-ins\\regex.chm!2636074363"));
    auto concatenations = fake::calls_of(xlfConcatenate);
    ASSERT_EQ(concatenations.size(), 1u);
    EXPECT_EQ(concatenations[0].args[1], OPER("!"));
    EXPECT_EQ(concatenations[0].args[2], OPER(2636074363.0));

    // The count may be 0 here, since an earlier test in the same process may already have fetched
    // the module text. What matters is that a second call does not add to it.
    std::size_t fetched = fake::calls_of(xlGetName).size();
    EXPECT_LE(fetched, 1u);
    a.pointers();
    EXPECT_EQ(fake::calls_of(xlGetName).size(), fetched) << "the module text is fetched once per process";
    EXPECT_EQ(fake::calls_of(xlfConcatenate).size(), 2u) << "the help topic is rebuilt on every call";
}

TEST_F(Descriptions, PointersWithoutTopicLeaveHelpTopicAlone)
{
    fake::act_like_excel();
    Args a("R", "_lumo_REGEX_MATCH_ANY@0", "REGEX_MATCH_ANY");
    a.pointers();
    EXPECT_EQ(a[8].xltype, xltypeNil);
    EXPECT_TRUE(fake::calls_of(xlfConcatenate).empty());
}

TEST_F(Descriptions, PointersRefuseThirtyElements)
{
    fake::act_like_excel();
    Args a("R", "_f@0", "F");
    // Ten fixed elements plus 19 arguments make 29, the largest size accepted; one more makes 30
    // and is refused.
    for (int i = 0; i < 19; ++i)
        a.AddArg("J", "x", "h");
    EXPECT_EQ(a.size(), 29u);
    EXPECT_NO_THROW(a.pointers());
    a.AddArg("J", "x", "h");
    EXPECT_TRUE(fails_with([&] { a.pointers(); }, "size() < limits<X>::maxargs"));
}

TEST_F(Descriptions, CommandWithDocumentationCannotBuildPointers)
{
    fake::act_like_excel();
    Args command("_c@0", "C.CMD");
    // Documentation gives the command a topic id, so pointers() tries to write the help topic to
    // element 8, but a command's list ends at element 5.
    command.Documentation("doc", "");
    EXPECT_NE(command.topic_id(), 0u);
    EXPECT_TRUE(fails_with([&] { command.pointers(); }, "i < size(x)"));
}

}  // namespace
