// The wide twins called through their exported procedures natively: values
// read as Excel's own functions read them, errors passed on, failures with
// their alerts, results past a cell's 32,767 characters, and the constants.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lumo/alert.h"
#include "lumo/array_call.h"
#include "lumo/returned.h"
#include "regex/flags.h"
#include "regex/regex.h"
#include "support/alert_level.h"
#include "support/fake_platform.h"
#include "tests/shown.h"
#include "tests/values.h"

namespace {

using test_values::error;
using test_values::missing;

// An array of rows by columns, its values in rows.
OPER12 array(std::size_t rows, std::size_t columns, std::initializer_list<OPER12> values)
{
    OPER12 value(rows, columns);
    std::size_t i = 0;
    // The values fill the array a row at a time, so array(2, 2, {a, b, c, d}) has a and b in its
    // first row. Their number must be rows x columns: nothing here checks it.
    for (const OPER12& v : values)
        value[i++] = v;
    return value;
}

OPER12 column(std::initializer_list<OPER12> values)
{
    return array(values.size(), 1, values);
}

OPER12 row(std::initializer_list<OPER12> values)
{
    return array(1, values.size(), values);
}

// The arguments are taken by value so that the procedure gets addresses of copies that last until
// its answer has become text. Flags left out go in as a missing argument, as Excel passes one.
std::string match(OPER12 subject, OPER12 pattern, OPER12 flags = missing())
{
    return taken(lumo_regex_match12(&subject, &pattern, &flags));
}

std::string replace(OPER12 subject, OPER12 pattern, OPER12 format, OPER12 flags = missing())
{
    return taken(lumo_regex_replace12(&subject, &pattern, &format, &flags));
}

std::string search(OPER12 subject, OPER12 pattern, OPER12 flags = missing())
{
    return taken(lumo_regex_search12(&subject, &pattern, &flags));
}

class WideTwins : public fake::AlertLevelTest {
protected:
    void SetUp() override
    {
        AlertLevelTest::SetUp();
        set_level(lumo::LUMO_ALERT_ERROR | lumo::LUMO_ALERT_WARNING);
    }

    static const std::vector<fake::Box>& boxes() { return fake::platform().boxes; }
};

TEST_F(WideTwins, NumbersAndLogicalValuesAreReadAsTheirGeneralText)
{
    struct Case {
        OPER12 subject;
        std::string found;
    };
    // ".*" matches these texts whole, the empty one too, so the search hands back the text as it
    // was read. 0.1 + 0.2 is not exactly 0.3 as a double, but fifteen digits show it so;
    // 123456789012345 has those fifteen digits and stays plain, while 1e15 would need sixteen and
    // takes an exponent.
    const Case cases[] = {
        {OPER12(12.5), "'12.5'"},
        {OPER12(-0.5), "'-0.5'"},
        {OPER12(0.1 + 0.2), "'0.3'"},
        {OPER12(2636074363.0), "'2636074363'"},
        {OPER12(123456789012345.0), "'123456789012345'"},
        {OPER12(1e15), "'1E+15'"},
        {OPER12(1e-7), "'1E-07'"},
        {OPER12(0.0001), "'0.0001'"},
        {OPER12(0.0), "'0'"},
        {OPER12(true), "'TRUE'"},
        {OPER12(false), "'FALSE'"},
        {OPER12(), "''"},
        {missing(), "''"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(search(c.subject, OPER12(u".*")), c.found);
    EXPECT_EQ(match(OPER12(u"3"), OPER12(3.0)), "TRUE") << "a pattern is read the same way";
    EXPECT_EQ(replace(OPER12(u"a"), OPER12(u"a"), OPER12(true)), "'TRUE'") << "and a replacement";
    EXPECT_TRUE(boxes().empty());
}

TEST_F(WideTwins, FlagsAreWholeNumbersAndMissingFlagsAreNone)
{
    // 1.9 is cut to 1 and so stops the ^; 2 is another flag and does not. 4294967297 is 2^32 + 1
    // and would wrap to 1 in 32 bits, but is refused. -2147483647 fits and has its lowest bit set
    // in two's complement, so it answers FALSE; -2147483648.9 is cut to the smallest integer,
    // whose lowest bit is clear.
    struct Case {
        OPER12 flags;
        std::string matched;
    };
    // Bit 1 is REGEX_MATCH_NOT_BOL: "^abc" no longer matches.
    const Case cases[] = {
        {missing(), "TRUE"},     {OPER12(), "TRUE"},      {OPER12(0.0), "TRUE"},
        {OPER12(1.0), "FALSE"},  {OPER12(1.9), "FALSE"},  {OPER12(2.0), "TRUE"},
        {OPER12(true), "FALSE"}, {OPER12(false), "TRUE"}, {OPER12(u" 1 "), "FALSE"},
        {OPER12(u"x"), "#VALUE!"}, {OPER12(u""), "#VALUE!"}, {OPER12(4294967297.0), "#VALUE!"},
        {OPER12(u"0x1"), "#VALUE!"}, {error(xlerrDiv0), "#DIV/0!"},
        // Truncated toward zero, to a value a 32-bit integer holds.
        {OPER12(-0.5), "TRUE"}, {OPER12(-2147483648.9), "TRUE"}, {OPER12(-2147483649.0), "#VALUE!"},
        {OPER12(2147483648.0), "#VALUE!"}, {OPER12(-2147483647.0), "FALSE"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(match(OPER12(u"abc"), OPER12(u"^abc"), c.flags), c.matched) << shown(c.flags);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(WideTwins, ErrorsAnswerThemselves)
{
    EXPECT_EQ(match(error(xlerrDiv0), OPER12(u"a")), "#DIV/0!");
    EXPECT_EQ(match(OPER12(u"a"), error(xlerrNA)), "#N/A");
    EXPECT_EQ(match(error(xlerrNull), error(xlerrNA)), "#NULL!") << "the first argument's error first";
    EXPECT_EQ(replace(OPER12(u"a"), OPER12(u"a"), error(xlerrName)), "#NAME?");
    EXPECT_TRUE(boxes().empty()) << "an error value is an answer, not a failure";
}

TEST_F(WideTwins, FailuresAlertAndAnswerTheNarrowFunctionsFailureValues)
{
    EXPECT_EQ(match(OPER12(u"abc"), OPER12(u"(")), "FALSE");
    EXPECT_EQ(replace(OPER12(u"abc"), OPER12(u"("), OPER12(u"x")), "''");
    EXPECT_EQ(search(OPER12(u"abc"), OPER12(u"(")), "#N/A");
    EXPECT_EQ(search(OPER12(u"café"), OPER12(u"(é")), "#N/A") << "in the wide engine too";
    ASSERT_EQ(boxes().size(), 4u);
    lumo_regex_match("abc", "(", 0);
    ASSERT_EQ(boxes().size(), 5u);
    for (const fake::Box& box : boxes())
        EXPECT_EQ(box.text, boxes().back().text) << "the same alert as the narrow function's";

    const std::u16string endless = std::u16string(30, u'a') + u"!";
    EXPECT_EQ(match(OPER12(endless.c_str()), OPER12(u"(a+)+b\\1")), "FALSE");
    // rfind with position 0 looks at the start alone, so this checks what the text begins with and
    // leaves out the rest. FALSE is also what a mismatch gives, so the box is needed to tell that
    // the budget ran out.
    EXPECT_EQ(boxes().back().text.rfind("The pattern takes too long on this text", 0), 0u) << boxes().back().text;
}

TEST_F(WideTwins, AResultPastACellsLengthIsAFailureNotACutText)
{
    // Doubled, 20,000 letters make 40,000 characters, well past the limit. The last two calls
    // stand on either side of it: 16,384 x 2 = 32,768 and 16,383 x 2 + 1 = 32,767.
    const std::u16string subject(20000, u'a');
    EXPECT_EQ(replace(OPER12(subject.c_str()), OPER12(u"a"), OPER12(u"bb")), "''");
    EXPECT_EQ(replace(OPER12(subject.c_str()), OPER12(u"a"), OPER12(u"éé")), "''") << "in the wide engine too";
    ASSERT_EQ(boxes().size(), 2u);
    EXPECT_EQ(boxes()[0].text, "The result is longer than the 32767 characters a cell can hold.");
    EXPECT_EQ(boxes()[1].text, boxes()[0].text);
    EXPECT_EQ(replace(OPER12(std::u16string(16384, u'a').c_str()), OPER12(u"a"), OPER12(u"bb")), "''")
        << "32,768 characters do not fit";
    EXPECT_EQ(replace(OPER12((std::u16string(16383, u'a') + u"b").c_str()), OPER12(u"a"), OPER12(u"bb")),
              "'" + std::string(32767, 'b') + "'")
        << "32,767 do";
}

TEST_F(WideTwins, PatternsBeyondTheNarrowCharactersWork)
{
    EXPECT_EQ(match(OPER12(u"Ł"), OPER12(u"\\u0141")), "TRUE");
    EXPECT_EQ(match(OPER12(u"A"), OPER12(u"\\u0041")), "TRUE");
    EXPECT_EQ(match(OPER12(u"東京"), OPER12(u"[\\u4e00-\\u9fff]+")), "TRUE");
    EXPECT_EQ(search(OPER12(u"x 東京 y"), OPER12(u"(\\S+) (\\S+)")), "{'x';'\\u6771\\u4EAC'}");
    EXPECT_EQ(replace(OPER12(u"naïve"), OPER12(u"ï"), OPER12(u"i")), "'naive'");
    EXPECT_EQ(match(OPER12(u"A"), OPER12(u"\\u0141|A")), "TRUE") << "ASCII texts, an escape only the wide engine takes";
    // Checked before the last call, so that the one box counted afterwards is known to come from
    // the bad escape, which has two hexadecimal digits where four are needed.
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(match(OPER12(u"A"), OPER12(u"\\u12")), "FALSE") << "an escape neither engine takes";
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, "Invalid '\\uNNNN' control character in regular expression");
}

TEST_F(WideTwins, LogicalValuesAndErrorsAreSharedConstants)
{
    OPER12 subject(u"abc");
    OPER12 pattern(u"a.c");
    OPER12 flags;
    XLOPER12* first = lumo_regex_match12(&subject, &pattern, &flags);
    EXPECT_EQ(lumo_regex_match12(&subject, &pattern, &flags), first);
    // No xlbitDLLFree is set, so Excel will not hand the value to xlAutoFree12. A shared value
    // that carried the bit could be freed while other cells still use it.
    EXPECT_EQ(first->xltype, xltypeBool);
    OPER12 other(u"xyz");
    XLOPER12* nothing = lumo_regex_search12(&other, &pattern, &flags);
    EXPECT_EQ(nothing->xltype, xltypeErr);
    EXPECT_EQ(lumo_regex_search12(&other, &pattern, &flags), nothing);
    xlAutoFree12(first);
    EXPECT_EQ(first->xltype, xltypeBool) << "giving a constant back leaves it as it is";
}

TEST_F(WideTwins, ConstantsAreTheNarrowNumbersInValuesThatAreNeverFreed)
{
    XLOPER12* wide = lumo_REGEX_FORMAT_FIRST_ONLY12();
    EXPECT_EQ(wide->xltype, xltypeNum) << "shared, so not the caller's to give back";
    EXPECT_EQ(wide->val.num, lumo_REGEX_FORMAT_FIRST_ONLY()->val.num);
    EXPECT_EQ(lumo_REGEX_FORMAT_FIRST_ONLY12(), wide);
    EXPECT_EQ(lumo_REGEX_MATCH_NOT_EOL12()->val.num, 2);
}

TEST_F(WideTwins, ArraysBroadcastAsExcelsOwnFunctionsDo)
{
    struct Case {
        const char* what;
        std::string answer;
        std::string expected;
    };
    // The calls run while this table is built; the loop just compares their answers. A row against
    // a column makes a table: the cell in row r and column c matches subject c with pattern r, so
    // "abc" fits "a.." in the first row and "xbc" fits "x.." in the second. Where one column is
    // shorter, the cells past its end answer #N/A.
    const Case cases[] = {
        {"a column of subjects", match(column({OPER12(u"abc"), OPER12(u"xyz")}), OPER12(u"a.c")), "{TRUE;FALSE}"},
        {"a row against a column",
         match(row({OPER12(u"abc"), OPER12(u"xbc")}), column({OPER12(u"a.."), OPER12(u"x..")})),
         "{TRUE,FALSE;FALSE,TRUE}"},
        {"columns of different lengths",
         match(column({OPER12(u"a"), OPER12(u"b"), OPER12(u"c")}), column({OPER12(u"a"), OPER12(u"b")})),
         "{TRUE;TRUE;#N/A}"},
        {"a table against a value",
         match(array(2, 2, {OPER12(u"ab"), OPER12(u"b"), OPER12(u"aab"), OPER12(u"")}), OPER12(u"a*b")),
         "{TRUE,TRUE;TRUE,FALSE}"},
        {"flags along a row", match(OPER12(u"abc"), OPER12(u"^abc"), row({OPER12(0.0), OPER12(1.0)})),
         "{TRUE,FALSE}"},
        {"a 1 by 1 array", match(column({OPER12(u"abc")}), OPER12(u"abc")), "{TRUE}"},
        {"replacements along a row",
         replace(column({OPER12(u"a-b"), OPER12(u"c-d")}), OPER12(u"-"), row({OPER12(u"+"), OPER12(u"*")})),
         "{'a+b','a*b';'c+d','c*d'}"},
        {"an error among the cells", match(column({OPER12(u"abc"), error(xlerrDiv0)}), OPER12(u"abc")),
         "{TRUE;#DIV/0!}"},
        {"Unicode cells", replace(column({OPER12(u"café"), OPER12(u"naïve")}), OPER12(u"[à-ÿ]"), OPER12(u"_")),
         "{'caf_';'na_ve'}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.answer, c.expected) << c.what;
    EXPECT_TRUE(boxes().empty());
}

TEST_F(WideTwins, FailingCellsAnswerTheirFailureValuesWithOneAlertForTheCall)
{
    EXPECT_EQ(match(OPER12(u"a"), OPER12(u"(")), "FALSE");
    ASSERT_EQ(boxes().size(), 1u);
    const std::string alone = boxes()[0].text;
    // Three cells answer FALSE but two of them fail: "(" and "[" are bad patterns, while "b" is a
    // good one that does not match "a". The count in the alert is therefore 2.
    EXPECT_EQ(match(OPER12(u"a"), column({OPER12(u"a"), OPER12(u"("), OPER12(u"["), OPER12(u"b")})),
              "{TRUE;FALSE;FALSE;FALSE}");
    ASSERT_EQ(boxes().size(), 2u);
    EXPECT_EQ(boxes()[1].text, alone + "\n\n2 cells of this call failed.") << "the first failure's alert";
    EXPECT_EQ(search(column({OPER12(u"x"), OPER12(u"y")}), OPER12(u"(")), "{#N/A;#N/A}");
    EXPECT_EQ(boxes().size(), 3u) << "one more call, one more alert";
}

TEST_F(WideTwins, ASearchOverManySubjectsAnswersARowACell)
{
    // The answer is as wide as its widest row. "nothing" has no match, so its row starts with
    // #NULL! and is filled up with #N/A; a pattern with fewer groups is filled the same way below.
    EXPECT_EQ(search(column({OPER12(u"key=value"), OPER12(u"nothing"), OPER12(u"a=b")}), OPER12(u"(\\w+)=(\\w+)")),
              "{'key','value';#NULL!,#N/A;'a','b'}");
    EXPECT_EQ(search(row({OPER12(u"a1"), OPER12(u"b22"), OPER12(u"c")}), OPER12(u"\\d+")), "{'1';'22';#NULL!}")
        << "a row a subject, whatever the subjects' shape";
    EXPECT_EQ(search(OPER12(u"abc"), column({OPER12(u"(a)(b)"), OPER12(u"(c)")})), "{'a','b';'c',#N/A}");
    EXPECT_EQ(search(column({OPER12(u"k=v")}), OPER12(u"(\\w)=(\\w)")), "{'k';'v'}")
        << "one subject in an array: its groups in a column, as over a single value";
    EXPECT_EQ(search(column({OPER12(u"a"), error(xlerrRef)}), OPER12(u"a")), "{'a';#REF!}");
    // One column of as many cells as the constant says, so the length of the answer depends on it;
    // that is why just the start of the text is compared.
    OPER12 shared_out(lumo::shared_out_cells, 1);
    for (std::size_t i = 0; i < shared_out.size(); ++i)
        shared_out[i] = u"k=v";
    EXPECT_EQ(search(shared_out, OPER12(u"(\\w)=(\\w)")).rfind("{'k','v';'k','v';", 0), 0u)
        << "a call shared out among workers";
    EXPECT_TRUE(boxes().empty());
}

// A record of an array of rows x columns, as Excel passes a range, which may be larger than an OPER12 holds, with
// elements that are the value's records (which it must outlive): all of them, or only the first, so that a call
// must refuse the array from its extent alone, before it reads any other element.
struct ArrayRecord {
    std::vector<XLOPER12> elements;
    XLOPER12 record{};

    ArrayRecord(std::size_t rows, std::size_t columns, const XLOPER12& value, bool only_the_first = false)
        : elements(only_the_first ? 1 : rows * columns, value)
    {
        record.xltype = xltypeMulti;
        // The record points into the vector of this same object, so the vector must not grow
        // afterwards, and a copy of the object would still point to the original's elements.
        record.val.array.lparray = elements.data();
        record.val.array.rows = static_cast<std::int32_t>(rows);
        record.val.array.columns = static_cast<std::int32_t>(columns);
    }
};

// The extents that wrap a 32-bit count of cells, and those past a sheet's rows or columns, each answered with the
// failure value and an alert that names the answer's extent: a search's answer is a row a cell.
TEST_F(WideTwins, AnAnswerLargerThanASheetIsAFailureThatNamesItsExtent)
{
    const OPER12 a(u"a");
    const OPER12 zero(0.0);
    // 1,000,000 x 4,295 is 4,295,000,000, which a 32-bit count would wrap to 32,704, few enough to
    // pass for an answer that fits. A whole column against 16,384 flags makes 2^34, which would
    // wrap to 0. A sheet has 1,048,576 rows and 16,384 columns, so the two arrays named for one
    // more are just past it.
    ArrayRecord million(1000000, 1, a, true);
    ArrayRecord column_and_one(1048577, 1, a, true);
    ArrayRecord row_and_one(1, 16385, a, true);
    ArrayRecord whole_column(1048576, 1, a, true);
    ArrayRecord flags_4295(1, 4295, zero);
    ArrayRecord flags_16384(1, 16384, zero);
    OPER12 two_patterns = row({OPER12(u"a"), OPER12(u"b")});
    OPER12 text(u"a");
    OPER12 none = missing();
    // The call comes in as a function because it must run after the reset, or its box would be
    // lost. An ASSERT leaves just this lambda, so the cases after a failed one still run.
    const auto call = [&](const char* what, auto answer, const char* shown, const char* alert) {
        fake::reset();
        set_level(lumo::LUMO_ALERT_ERROR | lumo::LUMO_ALERT_WARNING);
        EXPECT_EQ(taken(answer()), shown) << what;
        ASSERT_EQ(boxes().size(), 1u) << what;
        EXPECT_EQ(boxes()[0].text, alert) << what;
    };
    call("search, 1,000,000 x 4,295 cells", [&] { return lumo_regex_search12(&million.record, &text, &flags_4295.record); },
         "#N/A", "The answer of 4295000000 rows and 1 columns is larger than a sheet.");
    call("search, a sheet of cells", [&] { return lumo_regex_search12(&whole_column.record, &text, &flags_16384.record); },
         "#N/A", "The answer of 17179869184 rows and 1 columns is larger than a sheet.");
    call("search, a pattern a cell", [&] { return lumo_regex_search12(&whole_column.record, &two_patterns, &none); },
         "#N/A", "The answer of 2097152 rows and 1 columns is larger than a sheet.");
    // From here the answer has the shape of the arguments, not a row a cell, so one argument past
    // the sheet is enough, be it by rows or by columns.
    call("match, a row past a sheet's", [&] { return lumo_regex_match12(&column_and_one.record, &text, &none); },
         "FALSE", "The answer of 1048577 rows and 1 columns is larger than a sheet.");
    call("match, a column past a sheet's", [&] { return lumo_regex_match12(&text, &row_and_one.record, &none); },
         "FALSE", "The answer of 1 rows and 16385 columns is larger than a sheet.");
    call("replace, a row past a sheet's",
         [&] { return lumo_regex_replace12(&text, &text, &column_and_one.record, &none); }, "''",
         "The answer of 1048577 rows and 1 columns is larger than a sheet.");
}

// A whole column has as many rows as a sheet, one more than an OPER12 holds: a search answers a row for each.
TEST_F(WideTwins, ASearchOverAWholeColumnAnswersARowForEachOfItsCells)
{
    const OPER12 first(u"k=1");
    const OPER12 last(u"z=9");
    ArrayRecord whole_column(1048576, 1, first);
    // The last cell differs from the rest, so the last row of the answer shows that the array was
    // read to its end.
    whole_column.elements.back() = last;
    OPER12 pattern(u"(\\w)=(\\d)");
    OPER12 none = missing();
    XLOPER12* answer = lumo_regex_search12(&whole_column.record, &pattern, &none);
    // The bit says that the answer was made for this call and that the caller must give it back:
    // that is the xlAutoFree12 below, after the last element has been read.
    ASSERT_EQ(answer->xltype, xltypeMulti | xlbitDLLFree) << shown(*answer);
    EXPECT_EQ(answer->val.array.rows, 1048576);
    EXPECT_EQ(answer->val.array.columns, 2);
    EXPECT_EQ(shown(answer->val.array.lparray[0]) + shown(answer->val.array.lparray[1]), "'k''1'");
    // Elements lie row after row, so with two groups row r starts at 2 x r, and the last of
    // 1,048,576 rows is number 1048575.
    EXPECT_EQ(shown(answer->val.array.lparray[2 * 1048575]) + shown(answer->val.array.lparray[2 * 1048575 + 1]),
              "'z''9'");
    xlAutoFree12(answer);
    EXPECT_TRUE(boxes().empty()) << boxes()[0].text;
}

TEST_F(WideTwins, EveryMatchIsForOneSubject)
{
    // With this flag the rows are matches instead of subjects, and the columns are groups. So
    // among several cells it has no shape to answer in: the whole call gives #VALUE!, even when
    // just one of the flags has it, and this counts as an answer, without an alert. A subject with
    // no match still gives #NULL!.
    const OPER12 all(static_cast<double>(regex::REGEX_SEARCH_ALL));
    EXPECT_EQ(search(OPER12(u"a1 b2"), OPER12(u"(\\w)(\\d)"), all), "{'a','1';'b','2'}");
    EXPECT_EQ(search(column({OPER12(u"a1 b2")}), OPER12(u"\\d"), all), "{'1';'2'}") << "one subject in an array";
    EXPECT_EQ(search(column({OPER12(u"a1 b2")}), OPER12(u"(\\w)(\\d)"), all), "{'a','1';'b','2'}")
        << "one subject in an array, rows of groups";
    EXPECT_EQ(search(column({OPER12(u"a1"), OPER12(u"b2")}), OPER12(u"\\d"), all), "#VALUE!")
        << "one result a subject cannot hold many matches";
    EXPECT_EQ(search(OPER12(u"a1"), column({OPER12(u"\\d"), OPER12(u"\\w")}), row({OPER12(0.0), all})), "#VALUE!");
    EXPECT_EQ(search(OPER12(u"abc"), OPER12(u"\\d"), all), "#NULL!");
    EXPECT_TRUE(boxes().empty());
}

}  // namespace

namespace {

// A cell that spends nearly its whole budget and answers is no cell giving up: the pattern's cells that ran out
// before it count again from none after it, so the cell after fifteen of them and one more still answers. The
// lookahead, which changes no answer, keeps the pattern to the facility's matcher, which backtracks.
TEST_F(WideTwins, ACellJustUnderItsBudgetAnswersAmongCellsThatGiveUp)
{
    const OPER12 pattern(u"(?:a+)+b|a*(?!b)");
    std::u16string under;
    // Each added letter about doubles the ways "(?:a+)+" can split the text, so the loop soon
    // meets a subject that gives up. under is then the longest that answered, and over has one
    // letter more. Finding both by trial keeps the test from depending on the budget's exact size.
    for (std::u16string subject = u"aaaaaaaaaa"; search(OPER12(subject.c_str()), pattern) != "#N/A"; subject += u'a')
        under = subject;
    const std::u16string over = under + u'a';
    // The loop's last search left its box, which must not count below.
    fake::platform().boxes.clear();
    std::vector<std::u16string> texts(15, over);
    texts.insert(texts.end(), {under, over, under});
    OPER12 subjects(texts.size(), 1);
    for (std::size_t k = 0; k < texts.size(); ++k)
        subjects[k] = texts[k].c_str();
    // The copy turns each 16-bit unit into one byte, which is right because the text is all a's.
    // The second alternative takes them all, so the whole subject is the expected match.
    const std::string answered = "'" + std::string(under.begin(), under.end()) + "'";
    std::string expected = "{";
    for (std::size_t k = 0; k < texts.size(); ++k)
        expected += (k ? ";" : "") + (texts[k] == under ? answered : std::string("#N/A"));
    EXPECT_EQ(search(subjects, pattern), expected + "}");
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text.find("not tried"), std::string::npos) << boxes()[0].text;
}

}  // namespace
