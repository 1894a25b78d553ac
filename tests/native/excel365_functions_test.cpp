// REGEXTEST, REGEXEXTRACT and REGEXREPLACE through their exported procedures natively, as Excel 365 answers them:
// the documented examples, a table per function (modes, occurrences from both ends, the replacement's syntax and its
// errors, case, PCRE2's language, Unicode, surrogate pairs and unpaired ones, empty matches, cells of 32,767
// characters and results longer than a cell), the arguments read as the REGEX.* twins read them, the failures with
// their alerts, arrays, and the narrow procedures' bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lumo/alert.h"
#include "lumo/returned.h"
#include "regex/regex.h"
#include "support/alert_level.h"
#include "support/fake_platform.h"
#include "tests/shown.h"
#include "tests/values.h"

namespace {

using test_values::column;
using test_values::error;
using test_values::missing;

OPER12 number(double value)
{
    return OPER12(value);
}

// The arguments are copies, so the procedure can be given their addresses. One left out is still
// passed, as a missing value, because the procedure takes a fixed number of pointers.
std::string test(OPER12 text, OPER12 pattern, OPER12 case_sensitivity = missing())
{
    return taken(lumo_regextest12(&text, &pattern, &case_sensitivity));
}

std::string extract(OPER12 text, OPER12 pattern, OPER12 mode = missing(), OPER12 case_sensitivity = missing())
{
    return taken(lumo_regexextract12(&text, &pattern, &mode, &case_sensitivity));
}

std::string replace(OPER12 text, OPER12 pattern, OPER12 replacement, OPER12 occurrence = missing(),
                    OPER12 case_sensitivity = missing())
{
    return taken(lumo_regexreplace12(&text, &pattern, &replacement, &occurrence, &case_sensitivity));
}

// Both sides are text, the answer as shown() writes it: quotes around a string, commas between
// columns, semicolons between rows. A braced list is evaluated from left to right before
// expect_all compares anything, so alerts pile up in the order of the cases.
struct Case {
    std::string answer;
    std::string expected;
};

class Excel365Functions : public fake::AlertLevelTest {
protected:
    void SetUp() override
    {
        AlertLevelTest::SetUp();
        // Both kinds of alert are switched on, so an empty list of boxes means that nothing was
        // reported, not that it was muted.
        set_level(lumo::LUMO_ALERT_ERROR | lumo::LUMO_ALERT_WARNING);
    }

    static const std::vector<fake::Box>& boxes() { return fake::platform().boxes; }

    static void expect_all(const std::vector<Case>& cases)
    {
        // Cases are counted from 1 in the message, to be found by counting down the list.
        for (std::size_t k = 0; k < cases.size(); ++k)
            EXPECT_EQ(cases[k].answer, cases[k].expected) << "case " << k + 1;
    }
};

TEST_F(Excel365Functions, TestFindsAnyPartOfTheText)
{
    // In the atomic group's case a+ takes the three letters and gives none back, so the last a has
    // nothing to match. The emoji is two UTF-16 units but one character, hence one dot matches it
    // and two do not.
    expect_all({
        {test(u"alpha", u"ph"), "TRUE"},
        {test(u"alpha", u"^ph"), "FALSE"},
        {test(u"alpha", u""), "TRUE"},
        {test(u"", u"^$"), "TRUE"},
        {test(u"Alpha", u"alpha"), "FALSE"},
        {test(u"Alpha", u"alpha", number(1)), "TRUE"},
        {test(u"Alpha", u"(?i)alpha"), "TRUE"},
        {test(u"price: $30", u"(?<=\\$)\\d+"), "TRUE"},
        {test(u"price: 30", u"(?<=\\$)\\d+"), "FALSE"},
        {test(u"aaa", u"^(?>a+)a"), "FALSE"},
        {test(u"abab", u"^(?<pair>ab)\\k<pair>$"), "TRUE"},
        {test(u"東京", u"^\\p{L}+$"), "TRUE"},
        {test(u"東京1", u"^\\p{L}+$"), "FALSE"},
        {test(u"é", u"^\\w$"), "TRUE"},
        {test(u"😀", u"^.$"), "TRUE"},
        {test(u"😀", u"^..$"), "FALSE"},
    });
    EXPECT_TRUE(boxes().empty());
}

TEST_F(Excel365Functions, CaseFoldingIsUnicodes)
{
    // The three sigmas, capital, small and final, are one letter when case is ignored. The
    // replacement therefore changes the four sigmas of the text and leaves both alphas, which
    // shown() writes as escapes.
    expect_all({
        {test(u"É", u"é"), "FALSE"},
        {test(u"É", u"é", number(1)), "TRUE"},
        {test(u"Σ", u"ς", number(1)), "TRUE"},
        {test(u"ς", u"Σ", number(1)), "TRUE"},
        {test(u"σ", u"ς", number(1)), "TRUE"},
        {test(u"σ", u"ς"), "FALSE"},
        {replace(u"ΣΑΣ σας", u"σ", u"s", missing(), number(1)), "'s\\u0391s s\\u03B1s'"},
        {replace(u"Été", u"é", u"e", missing(), number(1)), "'ete'"},
        {test(u"ß", u"\\w"), "TRUE"},
    });
}

TEST_F(Excel365Functions, AnUnpairedSurrogateIsMatchedAroundNotRefused)
{
    // The literal is in two pieces because b is a hexadecimal digit and would otherwise be read as
    // part of the escape.
    const OPER12 broken(u"a\xD800" u"b");
    // The lone surrogate is no character to the pattern: a dot does not match it, so a.b fails,
    // while a replacement of the characters around it carries it over unchanged.
    expect_all({
        {test(broken, u"b"), "TRUE"},
        {test(broken, u"^a"), "TRUE"},
        {test(broken, u"a.b"), "FALSE"},
        {replace(broken, u".", u"x"), "'x\\uD800x'"},
        {extract(broken, u"\\w", number(1)), "{'a','b'}"},
    });
    EXPECT_TRUE(boxes().empty());
}

TEST_F(Excel365Functions, ExtractAnswersTheFirstMatchEveryMatchOrTheFirstMatchsGroups)
{
    // Mode 0 answers the first match, 1 the whole matches in a row, 2 the first match's groups.
    // With two digits wanted, 1 is too short and 333 yields 33 with one digit left over. A group
    // that took no part keeps its place as an empty text. The mode is cut to a whole number, so
    // 1.9 is 1, and the text 2 counts as 2, which finds no groups in the pattern. The last case is
    // empty because \d* already matches nothing before the x.
    expect_all({
        {extract(u"O my Luve red rose", u"O my (\\w+) red (\\w+)"), "'O my Luve red rose'"},
        {extract(u"O my Luve red rose", u"O my (\\w+) red (\\w+)", number(2)), "{'Luve','rose'}"},
        {extract(u"a1b22c333", u"\\d+"), "'1'"},
        {extract(u"a1b22c333", u"\\d+", number(1)), "{'1','22','333'}"},
        {extract(u"a1b22c333", u"(\\d)(\\d)", number(1)), "{'22','33'}"},
        {extract(u"a1b22", u"[a-z](\\d+)", number(2)), "{'1'}"},
        {extract(u"ac", u"(a)(b)?(c)", number(2)), "{'a','','c'}"},
        {extract(u"k=v", u"(?<key>\\w)=(?<value>\\w)", number(2)), "{'k','v'}"},
        {extract(u"abc", u"b", number(2)), "#N/A"},
        {extract(u"abc", u"x"), "#N/A"},
        {extract(u"abc", u"x", number(1)), "#N/A"},
        {extract(u"abc", u"(x)", number(2)), "#N/A"},
        {extract(u"ABC", u"b", number(0), number(1)), "'B'"},
        {extract(u"a1", u"\\d", number(1.9)), "{'1'}"},
        {extract(u"a1", u"\\d", OPER12(true)), "{'1'}"},
        {extract(u"a1", u"\\d", OPER12(u"2")), "#N/A"},
        {extract(u"Straße 東京", u"\\p{L}+", number(1)), "{'Stra\\u00DFe','\\u6771\\u4EAC'}"},
        {extract(u"x12", u"\\d*"), "''"},
    });
    EXPECT_TRUE(boxes().empty());
}

TEST_F(Excel365Functions, EmptyMatchesAdvanceByAWholeCharacter)
{
    // In baaac, a* matches empty before b, then aaa, then empty before c and at the end, which
    // gives four elements and, replaced, -b--c-. After an empty match the search must step over a
    // whole surrogate pair, or two emojis would give more than three matches and a replacement
    // could split one.
    expect_all({
        {extract(u"abc", u"x*", number(1)), "{'','','',''}"},
        {extract(u"baaac", u"a*", number(1)), "{'','aaa','',''}"},
        {extract(u"😀😀", u"", number(1)), "{'','',''}"},
        {extract(u"ab", u"\\b", number(1)), "{'',''}"},
        {replace(u"abc", u"", u"-"), "'-a-b-c-'"},
        {replace(u"baaac", u"a*", u"-"), "'-b--c-'"},
        {replace(u"😀é", u"", u"-"), "'-\\uD83D\\uDE00-\\u00E9-'"},
        {replace(u"", u"", u"-"), "'-'"},
        {replace(u"abc", u"", u"-", number(-1)), "'abc-'"},
        {replace(u"abc", u"", u"-", number(2)), "'a-bc'"},
    });
}

TEST_F(Excel365Functions, ReplaceReplacesEveryMatchOrOneCountedFromEitherEnd)
{
    // The text has four zeros, so -4 is the same one as 1, and 5 or -5 names none and leaves the
    // text as it was. Fractions are cut towards zero: -1.9 is the last match, where rounding down
    // would make it the second from the end.
    expect_all({
        {replace(u"0000abcd", u"0", u"1", number(-1)), "'0001abcd'"},
        {replace(u"0000abcd", u"0", u"1"), "'1111abcd'"},
        {replace(u"0000abcd", u"0", u"1", number(0)), "'1111abcd'"},
        {replace(u"0000abcd", u"0", u"1", number(1)), "'1000abcd'"},
        {replace(u"0000abcd", u"0", u"1", number(2)), "'0100abcd'"},
        {replace(u"0000abcd", u"0", u"1", number(4)), "'0001abcd'"},
        {replace(u"0000abcd", u"0", u"1", number(-4)), "'1000abcd'"},
        {replace(u"0000abcd", u"0", u"1", number(5)), "'0000abcd'"},
        {replace(u"0000abcd", u"0", u"1", number(-5)), "'0000abcd'"},
        {replace(u"0000abcd", u"0", u"1", number(2.9)), "'0100abcd'"},
        {replace(u"0000abcd", u"0", u"1", number(-1.9)), "'0001abcd'"},
        {replace(u"0000abcd", u"x", u"1"), "'0000abcd'"},
        {replace(u"aAa", u"a", u"x"), "'xAx'"},
        {replace(u"aAa", u"a", u"x", missing(), number(1)), "'xxx'"},
    });
    EXPECT_TRUE(boxes().empty());
}

TEST_F(Excel365Functions, TheReplacementNamesGroupsAndEscapes)
{
    const OPER12 name(u"John Smith");
    const OPER12 two(u"(\\w+) (\\w+)");
    // shown() doubles a backslash, so the escaped backslash stands for one, and an unknown escape
    // or a trailing backslash stays as written. Digits are read together: $01 is group 1, but $10
    // is group ten, not group 1 and a zero, and fails for want of such a group. The last case has
    // no match at all and still fails, so the replacement is checked whether or not it is used.
    expect_all({
        {replace(name, two, u"$2, $1"), "'Smith, John'"},
        {replace(name, two, u"\\2 \\1"), "'Smith John'"},
        {replace(name, two, u"[$0]"), "'[John Smith]'"},
        {replace(name, two, u"[\\0]"), "'[John Smith]'"},
        {replace(name, two, u"$$1"), "'$1'"},
        {replace(name, two, u"\\\\1"), "'\\\\1'"},
        {replace(name, two, u"a\\nb\\tc\\rd"), "'a\\u000Ab\\u0009c\\u000Dd'"},
        {replace(name, two, u"\\q\\"), "'\\\\q\\\\'"},
        {replace(name, two, u"$01"), "'John'"},
        {replace(name, two, u"$2$1"), "'SmithJohn'"},
        {replace(u"ac", u"(a)(b)?(c)", u"[$2]"), "'[]'"},
        {replace(u"k=v", u"(?<key>\\w)=(\\w)", u"$2=$1"), "'v=k'"},
        {replace(name, two, u"$3"), "#VALUE!"},
        {replace(name, two, u"\\3"), "#VALUE!"},
        {replace(name, two, u"$10"), "#VALUE!"},
        {replace(name, two, u"${1}"), "#VALUE!"},
        {replace(u"k=v", u"(?<key>\\w)=(\\w)", u"${key}"), "#VALUE!"},
        {replace(name, two, u"$x"), "#VALUE!"},
        {replace(name, two, u"cost $"), "#VALUE!"},
        {replace(name, u"x", u"$1"), "#VALUE!"},
    });
    EXPECT_TRUE(boxes().empty()) << "a replacement that stands for nothing is Excel's #VALUE!, not a failure";
}

TEST_F(Excel365Functions, ArgumentsAreReadAsTheTwinsReadThemAndErrorsAnswerThemselves)
{
    // The case argument is cut to a whole number and must then be 0 or 1: 1.5, TRUE and the text 1
    // pass, 2 and -1 do not. Of two error values the earlier argument's is the answer. An error
    // value also comes before the pattern is compiled: the lone parenthesis beside #REF! raises no
    // alert.
    expect_all({
        {test(number(12.5), u"^12\\.5$"), "TRUE"},
        {test(OPER12(true), u"^TRUE$"), "TRUE"},
        {test(OPER12(), u"^$"), "TRUE"},
        {test(u"3", number(3)), "TRUE"},
        {replace(u"a", u"a", OPER12(false)), "'FALSE'"},
        {test(u"A", u"a", number(1.5)), "TRUE"},
        {test(u"A", u"a", OPER12(true)), "TRUE"},
        {test(u"A", u"a", OPER12(u"1")), "TRUE"},
        {test(u"A", u"a", number(2)), "#VALUE!"},
        {test(u"A", u"a", number(-1)), "#VALUE!"},
        {test(u"A", u"a", OPER12(u"x")), "#VALUE!"},
        {extract(u"a", u"a", number(3)), "#VALUE!"},
        {extract(u"a", u"a", number(-1)), "#VALUE!"},
        {test(error(xlerrDiv0), u"a"), "#DIV/0!"},
        {test(u"a", error(xlerrNA)), "#N/A"},
        {test(u"a", u"a", error(xlerrNum)), "#NUM!"},
        {test(error(xlerrNull), error(xlerrNA)), "#NULL!"},
        {extract(u"a", u"(", error(xlerrRef)), "#REF!"},
        {replace(u"a", u"a", error(xlerrName)), "#NAME?"},
        {replace(u"a", u"a", u"b", error(xlerrDiv0)), "#DIV/0!"},
    });
    EXPECT_TRUE(boxes().empty()) << "an error value is an answer, not a failure";
}

TEST_F(Excel365Functions, AnInvalidPatternAlertsWithPcre2sMessageAndOffset)
{
    expect_all({
        {test(u"abc", u"(ab"), "#VALUE!"},
        {extract(u"abc", u"a[b"), "#VALUE!"},
        {replace(u"abc", u"a)", u"x"), "#VALUE!"},
        {test(u"abc", u"\\p{Nope}"), "#VALUE!"},
    });
    // Box k belongs to case k. Offsets count from 0 into the pattern, so an unclosed (ab is
    // reported at 3, its end, and the stray parenthesis of a) at 1, where it stands.
    ASSERT_EQ(boxes().size(), 4u);
    EXPECT_EQ(boxes()[0].text, "missing closing parenthesis at offset 3");
    EXPECT_EQ(boxes()[1].text, "missing terminating ] for character class at offset 3");
    EXPECT_EQ(boxes()[2].text, "unmatched closing parenthesis at offset 1");
    EXPECT_EQ(boxes()[3].text, "unknown property after \\P or \\p at offset 8");
}

TEST_F(Excel365Functions, AMatchThatReachesPcre2sLimitGivesUpWithAnAlert)
{
    // Forty letters can be split between the inner and the outer repeat in 2 to the 39th ways, and
    // the exclamation mark makes each of them fail at the end, so matching stops at the limit long
    // before it has tried them.
    const std::u16string endless = std::u16string(40, u'a') + u"!";
    EXPECT_EQ(test(endless.c_str(), u"^(a+)+$"), "#VALUE!");
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, "The pattern takes too long on this text: matching reached PCRE2's match limit.");
    EXPECT_EQ(test(endless.c_str(), u"(?:a|b)*!"), "TRUE") << "an ordinary pattern on the same text answers";
}

// Down a column, cells of one pattern that keep reaching PCRE2's limit give up as the REGEX.* functions' cells that
// run out of steps do: after sixteen in a row the rest of them are not tried, and the others still answer.
TEST_F(Excel365Functions, CellsThatKeepReachingPcre2sLimitStopBeingTried)
{
    const std::u16string endless = std::u16string(40, u'a') + u"!";
    OPER12 patterns(40, 1);
    // The first 39 rows share the pattern that gives up. The last has another one, so their run of
    // failures does not count against it.
    for (std::size_t k = 0; k < patterns.size(); ++k)
        patterns[k] = k == 39 ? u"^a+" : u"^(a+)+$";
    std::string expected = "{";
    for (std::size_t k = 0; k < 39; ++k)
        expected += "#VALUE!;";
    EXPECT_EQ(test(endless.c_str(), patterns), expected + "TRUE}");
    ASSERT_EQ(boxes().size(), 1u);
    // Sixteen cells are tried and fail, and the other 23 of the 39 are answered untried. The two
    // counts are kept apart, and one alert carries both.
    EXPECT_EQ(boxes()[0].text, "The pattern takes too long on this text: matching reached PCRE2's match limit.\n\n"
                               "16 cells of this call failed.\n\n23 cells were not tried, since 16 cells like them "
                               "had given up in a row.");
}

TEST_F(Excel365Functions, CellsOf32767CharactersMatchAndLongerResultsFail)
{
    const std::u16string full(32767, u'a');
    const std::u16string alternating = [] {
        std::u16string text;
        for (std::size_t i = 0; i < 32767; ++i)
            text += i % 2 ? u'b' : u'a';
        return text;
    }();
    EXPECT_EQ(test(alternating.c_str(), u"^(a|b)*$"), "TRUE") << "a deep pattern on the JIT's stack";
    // There is no c to find, yet the answer must be a plain FALSE: the check for no boxes below
    // would catch a match limit reached on the way.
    EXPECT_EQ(test(alternating.c_str(), u"^(?:(a)|b)*c"), "FALSE");
    EXPECT_EQ(replace(full.c_str(), u"a", u"b"), "'" + std::string(32767, 'b') + "'");
    EXPECT_EQ(extract(full.c_str(), u"a+$"), "'" + std::string(32767, 'a') + "'");
    EXPECT_TRUE(boxes().empty());
    // The last letter becomes two, which makes 32,768 characters, one more than a cell holds.
    EXPECT_EQ(replace(full.c_str(), u"a$", u"bb"), "#VALUE!");
    EXPECT_EQ(replace(full.c_str(), u"", u"-"), "#VALUE!") << "given up long before 65,535 characters";
    // Four empty matches of 16,384 characters and the three letters make 65,539, a length that
    // would look like 3 if it were kept in 16 bits.
    EXPECT_EQ(replace(u"abc", u"", std::u16string(16384, u'x').c_str()), "#VALUE!");
    ASSERT_EQ(boxes().size(), 3u);
    for (const fake::Box& box : boxes())
        EXPECT_EQ(box.text, "The result is longer than the 32767 characters a cell can hold.");
    // An empty pattern matches once more than there are characters. Each element shows as two
    // quotes, with a comma between neighbours and a pair of braces, hence three per element and
    // one more.
    EXPECT_EQ(extract(std::u16string(16382, u'a').c_str(), u"", number(1)).size(), 16383u * 3 + 1)
        << "16,383 empty matches, the most an array holds";
    // One character more gives 16,384 matches, and the call fails instead of cutting the row
    // short.
    EXPECT_EQ(extract(std::u16string(16383, u'a').c_str(), u"", number(1)), "#VALUE!");
    EXPECT_EQ(boxes().back().text, "The answer would have 16384 columns, more than an array holds.");
}

TEST_F(Excel365Functions, OverManyCellsEachAnswersItsFirstElement)
{
    // Once an argument has several cells, an answer that would be a row keeps its first element,
    // so mode 1 on a1b2 leaves 1. Arguments of unequal height are paired by row: two patterns
    // against three modes leave the third row without a pattern, which is #N/A. The 3 given for 00
    // names no match, and the text stays.
    expect_all({
        {test(column({OPER12(u"abc"), OPER12(u"xyz"), error(xlerrDiv0)}), u"b"), "{TRUE;FALSE;#DIV/0!}"},
        {extract(column({OPER12(u"a1b2"), OPER12(u"c3"), OPER12(u"d")}), u"\\d", number(1)), "{'1';'3';#N/A}"},
        {extract(column({OPER12(u"k=v"), OPER12(u"x=y")}), u"(\\w)=(\\w)", number(2)), "{'k';'x'}"},
        {extract(u"a1", column({OPER12(u"\\d"), OPER12(u"\\w")}), column({number(0), number(1), number(2)})),
         "{'1';'a';#N/A}"},
        {replace(column({OPER12(u"0000"), OPER12(u"00")}), u"0", u"1", column({number(-1), number(3)})),
         "{'0001';'00'}"},
    });
    EXPECT_TRUE(boxes().empty());
    // Two patterns are invalid but one box appears: it has the message of the first in cell order
    // and the count of both, while the good cells still answer.
    EXPECT_EQ(test(u"a", column({OPER12(u"a"), OPER12(u"("), OPER12(u"["), OPER12(u"b")})),
              "{TRUE;#VALUE!;#VALUE!;FALSE}");
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, "missing closing parenthesis at offset 1\n\n2 cells of this call failed.");
}

OPER narrow(const char* text)
{
    return OPER(text);
}

TEST_F(Excel365Functions, NarrowCellsAreBytesACharacter)
{
    // An argument left out, as the narrow procedures receive it.
    const OPER none = [] {
        OPER value;
        value.xltype = xltypeMissing;
        return value;
    }();
    // Four bytes, the last of them above ASCII and no UTF-8 sequence by itself.
    OPER cafe = narrow("caf\xE9");
    // The lambdas take copies to have addresses to pass, and turn the answer into text at once,
    // before another call is made.
    auto test8 = [&](OPER text, OPER pattern, OPER case_sensitivity) {
        return shown(*lumo_regextest(&text, &pattern, &case_sensitivity));
    };
    auto extract8 = [&](OPER text, OPER pattern, OPER mode) {
        OPER case_sensitivity = none;
        return shown(*lumo_regexextract(&text, &pattern, &mode, &case_sensitivity));
    };
    auto replace8 = [&](OPER text, OPER pattern, OPER replacement, OPER occurrence) {
        OPER case_sensitivity = none;
        return shown(*lumo_regexreplace(&text, &pattern, &replacement, &occurrence, &case_sensitivity));
    };
    // A dot takes one byte, so the word counts four characters, but the accented byte is no word
    // character here, unlike the accented letter in the wide function. It comes back as the same
    // character in an answer.
    expect_all({
        {test8(cafe, narrow("^.{4}$"), none), "TRUE"},
        {test8(cafe, narrow("^\\w+$"), none), "FALSE"},
        {test8(narrow("ABC"), narrow("b"), OPER(1.0)), "TRUE"},
        {test8(narrow("ABC"), narrow("b"), OPER(2.0)), "#VALUE!"},
        {test8(OPER(lumo::xlerr{xlerrDiv0}), narrow("b"), none), "#DIV/0!"},
        {test8(OPER(2.5), narrow("\\."), none), "TRUE"},
        {extract8(narrow("O my Luve red rose"), narrow("O my (\\w+) red (\\w+)"), OPER(2.0)), "{'Luve','rose'}"},
        {extract8(cafe, narrow("."), OPER(1.0)), "{'c','a','f','\\u00E9'}"},
        {extract8(cafe, narrow("x"), none), "#N/A"},
        {replace8(narrow("0000abcd"), narrow("0"), narrow("1"), OPER(-1.0)), "'0001abcd'"},
        {replace8(narrow("John Smith"), narrow("(\\w+) (\\w+)"), narrow("$2, $1"), none), "'Smith, John'"},
        {replace8(narrow("abc"), narrow(""), narrow("-"), none), "'-a-b-c-'"},
    });
    // 254 letters have 255 places for an empty match. The length follows the same sum as for wide
    // cells: three per element and one more.
    EXPECT_EQ(extract8(narrow(std::string(254, 'a').c_str()), narrow(""), OPER(1.0)).size(), 255u * 3 + 1)
        << "255 empty matches, the most a narrow array holds";
    EXPECT_TRUE(boxes().empty());
    const std::string long_text(200, 'a');
    // 200 letters doubled make 400, past the 255 a narrow text can hold. The invalid pattern
    // follows it, so its alert is the second box.
    EXPECT_EQ(replace8(narrow(long_text.c_str()), narrow("a"), narrow("bb"), none), "#VALUE!");
    EXPECT_EQ(test8(narrow("abc"), narrow("(ab"), none), "#VALUE!");
    ASSERT_EQ(boxes().size(), 2u);
    EXPECT_EQ(boxes()[0].text, "The result is longer than the 255 characters a cell can hold.");
    EXPECT_EQ(boxes()[1].text, "missing closing parenthesis at offset 3");
}

}  // namespace
