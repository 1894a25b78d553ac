// Which registration Excel sees, by version: this program exports the wide
// callback, so from Excel 2007 on the add-in registers the functions that
// have wide twins in their wide form only, and before it exactly the narrow
// descriptions; either way the function wizard lists each function once, with
// the same texts and help topics. The twins then answer Unicode text and
// whole cells through their registrations.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/control.h"
#include "support/host_testing.h"
#include "support/wide_callback.h"
#include "tests/regex_lists.h"

namespace {

template <class X>
std::string text(const X& x)
{
    auto view = lumo::text_view(x);
    std::string out;
    for (auto c : view)
        out.push_back(static_cast<char>(c));
    return out;
}

// The function text and type text of every xlfRegister call of one width.
std::vector<std::string> registered(bool wide)
{
    std::vector<std::string> found;
    for (const xlhost::Call& call : xlhost::calls(xlfRegister)) {
        if (call.wide != wide)
            continue;
        found.push_back(wide ? text(call.args12[3]) + " " + text(call.args12[2])
                             : text(call.args[3]) + " " + text(call.args[2]));
    }
    return found;
}

using Versions = host_testing::RegexAddInTest;

TEST_F(Versions, FromExcel2007TheTwinsRegisterWideOnly)
{
    ASSERT_EQ(xlhost::entry("xlAutoOpen"), 1);
    EXPECT_EQ(registered(false), (std::vector<std::string>{"LUMO.DOC ", "ALERT.FILTER "}));
    std::vector<std::string> wide;
    for (const regex_lists::FlagConstant& c : regex_lists::flag_constants)
        wide.push_back(c.name + std::string(" Q$"));
    wide.insert(wide.end(), {"REGEX.MATCH QQQQ$", "REGEX.REPLACE QQQQQ$", "REGEX.SEARCH QQQQ$", "REGEXTEST QQQQ$",
                             "REGEXEXTRACT QQQQQ$", "REGEXREPLACE QQQQQQ$"});
    EXPECT_EQ(registered(true), wide);
    EXPECT_TRUE(xlhost::alerts().empty());
}

TEST_F(Versions, BeforeExcel2007EveryNarrowDescriptionRegistersAsBefore)
{
    xlhost::set_version(0x0B00);
    ASSERT_EQ(xlhost::entry("xlAutoOpen"), 1);
    EXPECT_TRUE(registered(true).empty());
    std::vector<std::string> narrow = registered(false);
    ASSERT_EQ(narrow.size(), regex_lists::registrations);
    EXPECT_EQ(narrow[1], "REGEX_FORMAT_DEFAULT R");
    EXPECT_EQ(narrow[1 + regex_lists::constants], "REGEX.MATCH ACCJ");
    for (const xlhost::Call& call : xlhost::calls())
        EXPECT_FALSE(call.wide);
}

TEST_F(Versions, TheWizardListsEachFunctionOnceWithTheSameTextsInEitherVersion)
{
    ASSERT_EQ(xlhost::entry("xlAutoOpen"), 1);
    const std::string wide = xlhost::function_wizard();
    ASSERT_EQ(xlhost::entry("xlAutoRemove"), 1);
    xlhost::reset();
    xlhost::set_version(0x0B00);
    ASSERT_EQ(xlhost::entry("xlAutoOpen"), 1);
    const std::string narrow = xlhost::function_wizard();
    EXPECT_EQ(wide, narrow);
    std::size_t listed = 0;
    for (std::size_t at = wide.find("REGEX.MATCH("); at != std::string::npos; at = wide.find("REGEX.MATCH(", at + 1))
        ++listed;
    EXPECT_EQ(listed, 1u);
}

// Removing before Excel 2007; from it on, AddInInExcel.RemoveUnregistersAllButLumoDoc covers it.
TEST_F(Versions, BeforeExcel2007RemoveUnregistersWhatOpenRegistered)
{
    xlhost::set_version(0x0B00);
    ASSERT_EQ(xlhost::entry("xlAutoOpen"), 1);
    ASSERT_EQ(host_testing::active_registrations().size(), regex_lists::registrations);
    ASSERT_EQ(xlhost::entry("xlAutoRemove"), 1);
    std::vector<xlhost::Registration> left = host_testing::active_registrations();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(text(left[0].call.args[3]), "LUMO.DOC");
    EXPECT_TRUE(xlhost::alerts().empty());
}

TEST_F(Versions, TheTwinsAnswerUnicodeAndWholeCells)
{
    ASSERT_EQ(xlhost::entry("xlAutoOpen"), 1);
    EXPECT_EQ(xlhost::evaluate12("REGEX.MATCH(\"東京\", \"\\S+\")"), OPER12(true));
    OPER12 groups(2, 1);
    groups[0] = u"café";
    groups[1] = u"東京";
    EXPECT_EQ(xlhost::evaluate12("REGEX.SEARCH(\"café=東京\", \"(\\S+)=(\\S+)\")"), groups);
    EXPECT_EQ(xlhost::evaluate12("REGEX.REPLACE(\"naïve café\", \"[à-ÿ]\", \"_\")"), OPER12(u"na_ve caf_"));
    EXPECT_EQ(xlhost::evaluate12("REGEX.SEARCH(12.5, \"\\d+\")"), OPER12(u"12"));
    EXPECT_EQ(xlhost::evaluate12("REGEX_MATCH_NOT_BOL()+REGEX_MATCH_NOT_EOL()"), OPER12(3.0));
    const std::string cell(32767, 'a');
    OPER12 whole = xlhost::evaluate12("REGEX.REPLACE(\"" + cell + "\", \"a$\", \"b\")");
    ASSERT_EQ(whole.xltype, xltypeStr);
    EXPECT_EQ(lumo::text_view(whole).size(), 32767u);
    EXPECT_EQ(lumo::text_view(whole).back(), u'b');
    EXPECT_TRUE(xlhost::message_boxes().empty());
}

// Arrays and the three option flags through the registrations, as a
// worksheet passes them; a column long enough to be shared out among the
// add-in's workers answers what each of its cells answers alone.
TEST_F(Versions, TheTwinsTakeArraysAndTheOptionFlags)
{
    ASSERT_EQ(xlhost::entry("xlAutoOpen"), 1);
    OPER12 matched(2, 1);
    matched[0] = OPER12(true);
    matched[1] = OPER12(false);
    EXPECT_EQ(xlhost::evaluate12("REGEX.MATCH({\"abc\";\"xyz\"}, \"a.c\")"), matched);
    OPER12 rows(3, 2);
    const OPER12 texts[] = {OPER12(u"k"), OPER12(u"v"), OPER12(lumo::xlerr{xlerrNull}), OPER12(lumo::xlerr{xlerrNA}),
                            OPER12(u"a"), OPER12(u"b")};
    for (std::size_t k = 0; k < 6; ++k)
        rows[k] = texts[k];
    EXPECT_EQ(xlhost::evaluate12("REGEX.SEARCH({\"k=v\";\"none\";\"a=b\"}, \"(\\w+)=(\\w+)\")"), rows);
    EXPECT_EQ(xlhost::evaluate12("REGEX.MATCH(\"Café\", \"CAFÉ\", REGEX_ICASE())"), OPER12(true));
    EXPECT_EQ(xlhost::evaluate12("REGEX.SEARCH(\"one\ntwo\", \"^t\\w+\", REGEX_MULTILINE())"), OPER12(u"two"));
    EXPECT_EQ(xlhost::evaluate12("REGEX.SEARCH(\"one\ntwo\", \"^t\\w+\")"), OPER12(lumo::xlerr{xlerrNull}));
    OPER12 every(3, 1);
    every[0] = u"1";
    every[1] = u"22";
    every[2] = u"333";
    EXPECT_EQ(xlhost::evaluate12("REGEX.SEARCH(\"a1 b22 c333\", \"\\d+\", REGEX_SEARCH_ALL())"), every);

    std::string column = "{";
    for (int i = 0; i < 6000; ++i)
        column += (i ? ";\"" : "\"") + std::string(i % 7 == 0 ? "x" : "key") + std::to_string(i) + "=v\"";
    column += "}";
    OPER12 all = xlhost::evaluate12("REGEX.REPLACE(" + column + ", \"^key(\\d+)\", \"$1\")");
    ASSERT_EQ(all.rows(), 6000u);
    std::size_t differing = 0;
    for (int i = 0; i < 6000; i += 97) {
        const std::string cell = std::string(i % 7 == 0 ? "x" : "key") + std::to_string(i) + "=v";
        differing += !(xlhost::evaluate12("REGEX.REPLACE(\"" + cell + "\", \"^key(\\d+)\", \"$1\")") == all[i]);
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_TRUE(xlhost::message_boxes().empty());
}

// A row of 16,383 subjects against a column of 300,000 patterns asks for an
// answer of 4.9 billion cells, within a sheet: more than a 32-bit process can
// address, which it knows from the extent alone, and more memory than the
// 64-bit process can have. The call answers its failure value, with the
// alert that says which.
TEST_F(Versions, AnAnswerThereIsNoMemoryForIsAFailureWithTheAlert)
{
    ASSERT_EQ(xlhost::entry("xlAutoOpen"), 1);
    auto constant = [](int count, char separator) {
        std::string text = "{";
        for (int i = 0; i < count; ++i)
            text += (i ? std::string(1, separator) : "") + "\"a\"";
        return text + "}";
    };
    EXPECT_EQ(xlhost::evaluate12("REGEX.MATCH(" + constant(16383, ',') + ", " + constant(300000, ';') + ")"),
              OPER12(false));
    const std::vector<xlhost::Box> boxes = xlhost::message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, sizeof(void*) == 4
                                 ? "The answer of 300000 rows and 16383 columns is larger than a 32-bit process can "
                                   "address."
                                 : "There is not memory enough for an answer of 300000 rows and 16383 columns.");
}

}  // namespace
