// The three worksheet functions and the thirteen constants, called through
// their exported procedures natively: results, static results, alerts, the
// budget's failure path, the shared pattern cache. Every case of the tables is
// also run through the operations with and without the counting iterator, and
// both must agree.
#include <gtest/gtest.h>

#include <locale>
#include <string>
#include <utility>
#include <vector>

#include "lumo/alert_level.h"
#include "regex/facility.h"
#include "regex/operations.h"
#include "regex/pattern_cache.h"
#include "regex/regex.h"
#include "support/alert_level.h"
#include "support/fake_platform.h"
#include "tests/failure.h"

namespace {

// A value as Excel shows it: 'text', #NULL!, #N/A, {'a';'b'}.
std::string shown(const XLOPER& x)
{
    // The whole xltype is compared, flag bits included, so a value that carries a bit such as
    // xlbitDLLFree besides its type falls through to the default and shows as "type" and a number.
    switch (x.xltype) {
    case xltypeStr:
        return "'" + std::string(lumo::text_view(x)) + "'";
    case xltypeErr:
        return x.val.err == xlerrNull ? "#NULL!" : x.val.err == xlerrNA ? "#N/A" : "#ERR" + std::to_string(x.val.err);
    case xltypeNum:
        return std::to_string(x.val.num);
    case xltypeMulti: {
        std::string text = "{";
        // The separator is a semicolon whatever the array's shape, so one row of two and two rows
        // of one give the same text; a test that cares about the shape has to look at the extent
        // itself.
        for (std::size_t i = 0; i < size(x); ++i)
            text += (i ? ";" : "") + shown(lumo::index(x, i));
        return text + "}";
    }
    default:
        return "type " + std::to_string(x.xltype);
    }
}

// The first match as the export shows it, from the operations' results.
template <class Walk>
std::string shown_search(std::string_view subject, const std::string& pattern, std::int32_t flags)
{
    Walk walk;
    regex::Regex compiled(pattern);
    auto mr = regex::first_match(walk, subject, compiled, flags);
    // No match is not the same as a match of no characters: "x*" on "abc" matches the empty text
    // at its start and shows '', while with flag 32, which refuses empty matches, it ends here
    // with #NULL!.
    if (mr.empty())
        return "#NULL!";
    if (mr.size() == 1)
        return "'" + mr.str(0) + "'";
    std::string text = "{";
    // Starts at 1 to leave out the whole match. A group that took no part gives an empty text and
    // keeps its place: "(a)|(b)" on "ab" gives {'a';''}.
    for (std::size_t i = 1; i < mr.size(); ++i)
        text += (i > 1 ? ";'" : "'") + mr.str(i) + "'";
    return text + "}";
}

template <class Walk>
bool operation_match(std::string_view subject, const std::string& pattern, std::int32_t flags)
{
    Walk walk;
    return regex::matches(walk, subject, regex::Regex(pattern), flags);
}

template <class Walk>
std::string operation_replace(std::string_view subject, const std::string& pattern, const std::string& format,
                              std::int32_t flags)
{
    Walk walk;
    return regex::replaced(walk, subject, regex::Regex(pattern), format.c_str(), flags);
}

// Both must stay above the tables that copy them: objects at namespace scope in one source file
// are built in the order of their definitions. An "x" before group_254 makes a subject of 255
// characters, the limit that a test below goes past.
const std::string group_254 = std::string(254, 'g');
const std::string group_255 = std::string(255, 'g');

struct MatchCase {
    std::string subject;
    std::string pattern;
    std::int32_t flags;
    bool expected;
};

// The flags are sums of the constants' numbers. 1 and 2 stop ^ and $ at the ends of the subject, 4
// and 8 do so for \b, and 256 overrides 1 and 4: "^abc" fails with 1 and matches with 1 + 256.
// Format flags such as 2048 change no match.
const MatchCase match_cases[] = {
    {"abc", "a.c", 0, true},
    {"abcd", "a.c", 0, false},
    {"", "", 0, true},
    {"ABC", "abc", 0, false},
    {"abc", "^abc$", 3, false},
    {"abc", "abc", 3, true},
    {"abc", "^abc", 1, false},
    {"abc", "abc$", 2, false},
    {"abc", "\\babc", 4, false},
    {"abc", "abc\\b", 8, false},
    {"abc", "^abc", 1 + 256, true},
    {"abc", "\\babc", 4 + 256, true},
    {"", "a*", 32, false},
    {"", "a*", 0, true},
    {"abc", "abc", 1024 + 2048 + 4096, true},
    {"abc", "abc", 128 + 512 + 8192, true},
    {"abc", "a|ab|abc", 16, true},
    {group_255, "g*", 0, true},
    // A byte is a character from 0 to 255: ranges compare unsigned.
    {"\xe9", "[a-\xe9]", 0, true},
    {"\xe8", "[a-\xe9]", 0, true},
    {"\xea", "[a-\xe9]", 0, false},
    {"\xff", "[ -\xff]", 0, true},
    {"\x1f", "[ -\xff]", 0, false},
    {"\xff", "[\\x00-\\xff]", 0, true},
    {"\x7f\x80", "[\\x7f-\\x80]+", 0, true},
    {"\x80", "[^\\x00-\\x7f]", 0, true},
    {"a", "[^\\x00-\\x7f]", 0, false},
    {"\xe9", "\\u00e9", 0, true},
    {"\\u0141", "\\\\u0141", 0, true},
};

struct ReplaceCase {
    std::string subject;
    std::string pattern;
    std::string format;
    std::int32_t flags;
    std::string expected;
};

// With 2048 the text between matches is dropped, so "a-b-c" leaves just the two replacements "++".
// With 64 each match must start where the last one ended: "aab" becomes "xxb", but "baa" has no
// match at its start and stays as it is. The last row gives 51 x 5 = 255 characters, which just
// fits.
const ReplaceCase replace_cases[] = {
    {"a-b-c", "-", "+", 0, "a+b+c"},
    {"a-b-c", "-", "+", 4096, "a+b-c"},
    {"a-b-c", "-", "+", 2048, "++"},
    {"abc", "(b)", "[$1]", 0, "a[b]c"},
    {"abc", "(b)", "[\\1]", 1024, "a[b]c"},
    {"a.b.c", "\\.", "-", 4096, "a-b.c"},
    {"a.b.c", "\\.", "-", 4096 + 2048, "-"},
    {"ab", "(a)", "<&\\1>", 1024, "<aa>b"},
    {"ab", "b", "[$&$$]", 0, "a[b$]"},
    {"aab", "a", "x", 64, "xxb"},
    {"baa", "a", "x", 64, "baa"},
    {"abc", "x", "y", 0, "abc"},
    {"abc", "", "-", 0, "-a-b-c-"},
    {"abc", "", "-", 32, "abc"},
    {"a b", "^\\w", "X", 1, "a b"},
    {"a b", "^\\w", "X", 1 + 256, "X b"},
    {std::string(51, 'a'), "a", "xxxxx", 0, std::string(255, 'x')},
};

struct SearchCase {
    std::string subject;
    std::string pattern;
    std::int32_t flags;
    std::string expected;
};

const SearchCase search_cases[] = {
    {"abc123", "[0-9]+", 0, "'123'"},
    {"abc", "[0-9]+", 0, "#NULL!"},
    {"key=value", "(\\w+)=(\\w+)", 0, "{'key';'value'}"},
    {"ab", "(a)|(b)", 0, "{'a';''}"},
    {"ab", "(a)(x?)", 0, "{'a';''}"},
    {"xab", "ab", 64, "#NULL!"},
    {"abx", "ab", 64, "'ab'"},
    {"abc", "x*", 32, "#NULL!"},
    {"abc", "x*", 0, "''"},
    {"ab", "^a", 1, "#NULL!"},
    {"ab", "^a", 1 + 256, "'a'"},
    {"ab", "b$", 2, "#NULL!"},
    {"x" + group_254, "x(g+)", 0, "{'" + group_254 + "'}"},
    {group_255, "(g*)", 0, "{'" + group_255 + "'}"},
    {"\xe0\xe9z", "[\xe0-\xff]+", 0, "'\xe0\xe9'"},
    {group_255, "g+", 0, "'" + group_255 + "'"},
    {"2024-01-31", "(\\d{4})-(\\d{2})-(\\d{2})", 0, "{'2024';'01';'31'}"},
};

class RegexFunctions : public fake::AlertLevelTest {
protected:
    void SetUp() override
    {
        AlertLevelTest::SetUp();
        set_level(lumo::LUMO_ALERT_ERROR | lumo::LUMO_ALERT_WARNING);
    }

    static const std::vector<fake::Box>& boxes() { return fake::platform().boxes; }
};

TEST_F(RegexFunctions, MatchTellsWhetherTheWholeSubjectMatches)
{
    for (const MatchCase& c : match_cases) {
        EXPECT_EQ(lumo_regex_match(c.subject.c_str(), c.pattern.c_str(), c.flags), c.expected ? 1 : 0)
            << c.subject << " ~ " << c.pattern << " flags " << c.flags;
    }
    // A pattern that fails also answers 0, like one that does not match. The absence of boxes is
    // what tells that the rows expected false were really tried and did not match.
    EXPECT_TRUE(boxes().empty());
}

TEST_F(RegexFunctions, ReplaceRewritesMatchesWithTheFormat)
{
    for (const ReplaceCase& c : replace_cases) {
        // The returned pointer is to a buffer that the next call overwrites, so it is compared
        // before the loop goes on. As the expected side is a std::string, the texts are compared,
        // not the addresses.
        EXPECT_EQ(lumo_regex_replace(c.subject.c_str(), c.pattern.c_str(), c.format.c_str(), c.flags), c.expected)
            << c.subject << " ~ " << c.pattern << " -> " << c.format << " flags " << c.flags;
    }
    EXPECT_TRUE(boxes().empty());
}

TEST_F(RegexFunctions, SearchGivesTheWholeMatchOrItsGroups)
{
    for (const SearchCase& c : search_cases) {
        const OPER* result = lumo_regex_search(c.subject.c_str(), c.pattern.c_str(), c.flags);
        EXPECT_EQ(shown(*result), c.expected) << c.subject << " ~ " << c.pattern << " flags " << c.flags;
    }
    EXPECT_TRUE(boxes().empty());
}

// The operations are called directly here, without the exported procedures, so the two walks are
// compared with each other; the expected values of the tables are held against the exported
// functions above.
TEST(CountingIterator, ChangesNoResult)
{
    for (const MatchCase& c : match_cases) {
        EXPECT_EQ(operation_match<regex::Bounded>(c.subject, c.pattern, c.flags),
                  operation_match<regex::Unbounded>(c.subject, c.pattern, c.flags))
            << c.subject << " ~ " << c.pattern;
    }
    for (const ReplaceCase& c : replace_cases) {
        EXPECT_EQ(operation_replace<regex::Bounded>(c.subject, c.pattern, c.format, c.flags),
                  operation_replace<regex::Unbounded>(c.subject, c.pattern, c.format, c.flags))
            << c.subject << " ~ " << c.pattern;
    }
    for (const SearchCase& c : search_cases) {
        EXPECT_EQ(shown_search<regex::Bounded>(c.subject, c.pattern, c.flags),
                  shown_search<regex::Unbounded>(c.subject, c.pattern, c.flags))
            << c.subject << " ~ " << c.pattern;
    }
}

// The narrow traits keep the bytes of the word class for the process's locale: every byte, by name and by the
// class's value, as the standard traits have it, there and in a locale whose ctype makes 0xE9 a letter, for which
// they ask the standard traits.
TEST(NarrowTraits, ClassifyTheWordClassAsTheStandardTraits)
{
    // The facet built below keeps a pointer to this table and neither copies nor deletes it, so
    // the vector has to be declared before the locale that uses it, and so outlive it.
    std::vector<std::ctype_base::mask> table(std::ctype<char>::classic_table(),
                                             std::ctype<char>::classic_table() + std::ctype<char>::table_size);
    table[0xE9] |= std::ctype_base::alpha | std::ctype_base::lower | std::ctype_base::print | std::ctype_base::graph;
    const std::locale letters(std::locale(), new std::ctype<char>(table.data()));
    for (const auto& [locale, e_acute_is_word] : {std::pair(std::locale(), false), std::pair(letters, true)}) {
        regex::traits<char> ours;
        std::regex_traits<char> standard;
        ours.imbue(locale);
        standard.imbue(locale);
        static constexpr char w[] = "w";
        const auto word = ours.lookup_classname(w, w + 1);
        EXPECT_TRUE(word == standard.lookup_classname(w, w + 1));
        for (int c = 0; c < 256; ++c) {
            const char byte = static_cast<char>(c);
            EXPECT_EQ(ours.isctype(byte, word), standard.isctype(byte, word)) << c << " in " << locale.name();
        }
        // Two traits that were wrong in the same way would pass the loop. This holds the answer to
        // a known one: no word character in the process's locale, a word character in the other.
        EXPECT_EQ(ours.isctype('\xe9', word), e_acute_is_word);
    }
}

TEST_F(RegexFunctions, SearchResultIsOneStaticValueWhollyReplacedByEachCall)
{
    const OPER* first = lumo_regex_search("key=value", "(\\w+)=(\\w+)", 0);
    EXPECT_EQ(first->xltype, xltypeMulti);
    // From here on first points to the new value too, which is why its type was checked before
    // this call. A text takes the place of the array, so nothing of the old two groups may show.
    const OPER* second = lumo_regex_search("x1", "[0-9]", 0);
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->xltype, xltypeStr);
    EXPECT_EQ(shown(*second), "'1'");
}

TEST_F(RegexFunctions, ReplaceResultIsOneStaticBuffer)
{
    const char* first = lumo_regex_replace("abc", "b", "x", 0);
    const char* second = lumo_regex_replace("abc", "c", "y", 0);
    EXPECT_EQ(second, first);
    EXPECT_STREQ(second, "aby");
}

TEST_F(RegexFunctions, InvalidPatternAlertsWithTheFacilitysTextAndAnswersTheFailureValue)
{
    const std::string facility_text = failure_of([] { std::regex unused("("); });
    ASSERT_FALSE(facility_text.empty());

    // Leaves an array in the static result, so that the #N/A below has to come from the failed
    // call replacing it.
    lumo_regex_search("key=value", "(\\w+)=(\\w+)", 0);
    EXPECT_EQ(lumo_regex_match("abc", "(", 0), 0);
    EXPECT_STREQ(lumo_regex_replace("abc", "(", "x", 0), "");
    EXPECT_EQ(shown(*lumo_regex_search("abc", "(", 0)), "#N/A");

    ASSERT_EQ(boxes().size(), 3u) << "an invalid pattern is never cached: it alerts on every call";
    for (const fake::Box& box : boxes()) {
        EXPECT_EQ(box.text, facility_text);
        EXPECT_EQ(box.caption, "Error");
        EXPECT_EQ(box.style, 0x11u);
    }
}

TEST_F(RegexFunctions, TextsPastTheLimitFailWithTheLengthCheck)
{
    // No narrow subject is that long in Excel, but a group past the limit
    // fails as a whole match does, in the value's own check.
    const std::string subject = "x" + std::string(256, 'g');
    // The subject has 257 characters, of which the group takes 256, one past the limit of 255. The
    // replacements below come to 13 x 20 = 260 and 255 x 255 = 65,025 characters.
    EXPECT_EQ(shown(*lumo_regex_search(subject.c_str(), "x(g+)", 0)), "#N/A");
    EXPECT_EQ(shown(*lumo_regex_search(subject.c_str(), "g+", 0)), "#N/A");
    EXPECT_STREQ(lumo_regex_replace(std::string(13, 'a').c_str(), "a", std::string(20, 'x').c_str(), 0), "");
    EXPECT_STREQ(lumo_regex_replace(std::string(255, 'a').c_str(), "a", std::string(255, 'x').c_str(), 0), "");
    ASSERT_EQ(boxes().size(), 4u);
    for (int i : {0, 1})
        EXPECT_TRUE(is_ensure(boxes()[i].text, "lumo/oper.h", "XOPER<X>::XOPER",
                              "text.size() <= lumo::limits<X>::maxchars"))
            << boxes()[i].text;
    for (int i : {2, 3})
        EXPECT_TRUE(is_ensure(boxes()[i].text, "regex/regex.cpp", "lumo_regex_replace",
                              "result.size() <= limits<XLOPERX>::maxchars"))
            << boxes()[i].text;
}

TEST_F(RegexFunctions, RangeOutOfOrderOrEscapePastTheNarrowCharactersIsRefused)
{
    // 0xE9 is 233 and "a" is 97, so "[\xe9-a]" runs backwards; as signed bytes it would be -23 to
    // 97 and pass. The subject used below is "A", 0x41, which is what 0x0141 would become if it
    // were cut to a byte.
    const std::pair<const char*, std::string> refused[] = {
        {"[\\xff-\\x00]", "Invalid range in bracket expression."},
        {"[\xe9-a]", "Invalid range in bracket expression."},
        {"\\u0141", std::regex_error(std::regex_constants::error_escape).what()},
        {"[\\u0100]", std::regex_error(std::regex_constants::error_escape).what()},
        {"a|[x-\\uFFFF]", std::regex_error(std::regex_constants::error_escape).what()},
    };
    for (const auto& [pattern, text] : refused) {
        fake::reset();
        EXPECT_EQ(lumo_regex_match("A", pattern, 0), 0) << pattern;
        ASSERT_EQ(boxes().size(), 1u) << pattern;
        EXPECT_EQ(boxes()[0].text, text) << pattern;
    }
}

TEST_F(RegexFunctions, SilencedAlertLevelShowsNothingButAnswersTheSame)
{
    set_level(lumo::LUMO_ALERT_WARNING);
    EXPECT_EQ(lumo_regex_match("abc", "(", 0), 0);
    EXPECT_STREQ(lumo_regex_replace("abc", "(", "x", 0), "");
    EXPECT_EQ(shown(*lumo_regex_search("abc", "(", 0)), "#N/A");
    EXPECT_TRUE(boxes().empty());
}

TEST_F(RegexFunctions, CancelInTheAlertSilencesLaterOnes)
{
    // The fake answers the box with Cancel. The first failure then clears the error bit of the
    // alert level, so the second call, with another bad pattern, still answers 0 but opens
    // nothing.
    fake::platform().answer_box = 2;
    EXPECT_EQ(lumo_regex_match("abc", "(", 0), 0);
    EXPECT_EQ(lumo_regex_match("abc", "[", 0), 0);
    EXPECT_EQ(boxes().size(), 1u);
    EXPECT_EQ(std::uint32_t(lumo::lumo_alert_level) & lumo::LUMO_ALERT_ERROR, 0u);
}

TEST_F(RegexFunctions, PatternThatTakesTooLongFailsWithinItsBudget)
{
    // The back-reference keeps the pattern from the lazy automaton, which answers "(a+)+b" at once; the b that every
    // match holds is there, so that the searches try the pattern.
    const std::string subject = std::string(30, 'a') + "!b";
    // "(a+)+" can split 30 letters in 2^29 ways, and after them the matcher finds "!" where b
    // should be. This call answers 0 just as a mismatch would; its box tells them apart.
    EXPECT_EQ(lumo_regex_match(subject.c_str(), "(a+)+b\\1", 0), 0);
    EXPECT_STREQ(lumo_regex_replace(subject.c_str(), "(a+)+b\\1", "x", 0), "");
    EXPECT_EQ(shown(*lumo_regex_search(subject.c_str(), "(a+)+b\\1", 0)), "#N/A");
    // Without the back-reference the same searches end with real answers: no match, the subject
    // unchanged, #NULL!. So the three boxes counted below belong to the three calls above.
    EXPECT_EQ(lumo_regex_match(subject.c_str(), "(a+)+b", 0), 0);
    EXPECT_STREQ(lumo_regex_replace(subject.c_str(), "(a+)+b", "x", 0), subject.c_str());
    EXPECT_EQ(shown(*lumo_regex_search(subject.c_str(), "(a+)+b", 0)), "#NULL!");
    ASSERT_EQ(boxes().size(), 3u);
    for (const fake::Box& box : boxes())
        EXPECT_EQ(box.text, "The pattern takes too long on this text: matching gave up after " +
                                std::to_string(regex::StepBudget::default_steps) + " steps.");
}

// The subject is empty, so there is no character to read, and the limit has to count the steps
// between characters too. 2^28 is 268,435,456 paths.
TEST_F(RegexFunctions, PathsThatTouchNoTextFailWithinTheBudget)
{
    // 2^28 paths through empty alternatives, each ending at a back-reference
    // to a group that never matched.
    EXPECT_EQ(lumo_regex_match("", "(a){0}(?:|){28}\\1", 0), 0);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, "The pattern takes too long on this text: matching gave up after " +
                                   std::to_string(regex::StepBudget::default_steps) + " steps.");
}

TEST_F(RegexFunctions, PatternThatNestsTooDeeplyFailsBeforeTheStackRunsOut)
{
    // Each round of the outer group passes 120 empty groups before it takes one a, so 255 letters
    // lead through 255 x 120 = 30,600 of them. \1 is the first of the empty groups.
    std::string pattern = "(?:";
    for (int i = 0; i < 120; ++i)
        pattern += "()";
    // The back-reference keeps the pattern from the lazy automaton, which needs no stack.
    pattern += "a)*\\1";
    const std::string subject(255, 'a');
    EXPECT_EQ(lumo_regex_match(subject.c_str(), pattern.c_str(), 0), 0);
    EXPECT_STREQ(lumo_regex_replace(subject.c_str(), pattern.c_str(), "x", 0), "");
    EXPECT_EQ(shown(*lumo_regex_search(subject.c_str(), pattern.c_str(), 0)), "#N/A");
    ASSERT_EQ(boxes().size(), 3u);
    for (const fake::Box& box : boxes())
        EXPECT_EQ(box.text, "The pattern is too complex for this text: matching gave up after using " +
                                std::to_string(regex::StepBudget::default_depth / 1024) + " KB of stack.");
}

// 4294967297 is 2^32 + 1 and would wrap to 1 in 32 bits; 2147483648 is one past the largest int.
// The subject "a" matches "a{1}", so a wrapped count would answer 1 here. In the last pattern the
// first alternative would match, yet the whole pattern is refused.
TEST_F(RegexFunctions, CountOrBackReferencePastTheLargestIntIsRefused)
{
    // Left to the facility, the first two would mean "a{1}" and "(a)\1".
    const std::pair<const char*, std::regex_constants::error_type> refused[] = {
        {"a{4294967297}", std::regex_constants::error_badbrace},
        {"a{1,4294967297}", std::regex_constants::error_badbrace},
        {"a{2147483648,}", std::regex_constants::error_badbrace},
        {"(a){99999999999999999999}", std::regex_constants::error_badbrace},
        {"(a)\\4294967297", std::regex_constants::error_backref},
        {"(a)|\\99999999999999999999", std::regex_constants::error_backref},
    };
    for (const auto& [pattern, code] : refused) {
        fake::reset();
        EXPECT_EQ(lumo_regex_match("a", pattern, 0), 0) << pattern;
        ASSERT_EQ(boxes().size(), 1u) << pattern;
        EXPECT_EQ(boxes()[0].text, std::regex_error(code).what()) << pattern;
    }
}

// What counts is the value or the place of the digits, not their length: the zeros in
// "a{00000000000000000002}" still mean 2, and digits after an escaped brace, a bracket or an
// escaped backslash are plain characters.
TEST_F(RegexFunctions, LongDigitRunsThatAreNoCountsStillMatch)
{
    const MatchCase cases[] = {
        {"12345678901234567890", "12345678901234567890", 0, true},
        {"aa", "a{00000000000000000002}", 0, true},
        {"a{12345678901}", "a\\{12345678901\\}", 0, true},
        {"512345678901", "[0-9]12345678901", 0, true},
        {"a:12345678901", "[[:alpha:]]:12345678901", 0, true},
        {"x", "\\012345678901", 0, false},
        {"\\12345678901", "\\\\12345678901", 0, true},
    };
    for (const MatchCase& c : cases)
        EXPECT_EQ(lumo_regex_match(c.subject.c_str(), c.pattern.c_str(), c.flags) != 0, c.expected) << c.pattern;
    // The row expected false would answer the same if its pattern were refused, so this check is
    // what shows that it was accepted.
    EXPECT_TRUE(boxes().empty());
}

TEST_F(RegexFunctions, PatternIsCompiledOnceForAllThreeFunctions)
{
    // The text after the dot is used by no other test here, so the pattern is not in the cache
    // yet. The first call compiles it and the other two find it there.
    const std::string pattern = "(\\w+)@(\\w+)\\.shared-by-three";
    const std::size_t before = regex::pattern_cache().compilations();
    lumo_regex_match("a@b.shared-by-three", pattern.c_str(), 0);
    lumo_regex_replace("a@b.shared-by-three", pattern.c_str(), "$2", 0);
    lumo_regex_search("a@b.shared-by-three", pattern.c_str(), 0);
    EXPECT_EQ(regex::pattern_cache().compilations(), before + 1);
}

struct Constant {
    OPER* (*procedure)();
    double value;
};

TEST(RegexConstants, EachReturnsItsNumberFromOneStaticValue)
{
    const Constant constants[] = {
        {lumo_REGEX_FORMAT_DEFAULT, 0},      {lumo_REGEX_FORMAT_FIRST_ONLY, 4096}, {lumo_REGEX_FORMAT_NO_COPY, 2048},
        {lumo_REGEX_FORMAT_SED, 1024},       {lumo_REGEX_MATCH_ANY, 16},           {lumo_REGEX_MATCH_CONTINUOUS, 64},
        {lumo_REGEX_MATCH_DEFAULT, 0},       {lumo_REGEX_MATCH_NOT_BOL, 1},        {lumo_REGEX_MATCH_NOT_BOW, 4},
        {lumo_REGEX_MATCH_NOT_EOL, 2},       {lumo_REGEX_MATCH_NOT_EOW, 8},        {lumo_REGEX_MATCH_NOT_NULL, 32},
        {lumo_REGEX_MATCH_PREV_AVAIL, 256},
    };
    for (const Constant& c : constants) {
        OPER* first = c.procedure();
        EXPECT_EQ(first->xltype, xltypeNum);
        EXPECT_EQ(first->val.num, c.value);
        EXPECT_EQ(c.procedure(), first);
    }
    // Both values are read in one expression: if the two constants shared one value, the sum would
    // be 1 + 1 or 2 + 2 instead of 3.
    EXPECT_EQ(lumo_REGEX_MATCH_NOT_BOL()->val.num + lumo_REGEX_MATCH_NOT_EOL()->val.num, 3);
}

}  // namespace
