// What the Flags bits do when they are added up, through REGEX.REPLACE, whose answer shows every match: each bit of
// a sum keeps its own effect, REGEX_MATCH_PREV_AVAIL lifts only the flags of the first position, the options join
// the match and format flags, and bits without a meaning change nothing (each flag alone is a case of the
// functions' own tests); then the rules of their translation into the facility's flags.
#include <gtest/gtest.h>

#include <string>

#include "regex/facility.h"
#include "regex/flags.h"
#include "regex/regex.h"

namespace {

namespace rc = std::regex_constants;

using namespace regex;

struct Sum {
    std::int32_t flags;
    std::string subject;
    std::string pattern;
    std::string format;
    std::string expected;
};

const Sum sums[] = {
    {REGEX_MATCH_DEFAULT + REGEX_FORMAT_DEFAULT, "a-b-c", "-", "$&$&", "a--b--c"},
    {REGEX_MATCH_NOT_BOL + REGEX_MATCH_NOT_EOL, "ab", "^a|b$", "x", "ab"},
    {REGEX_MATCH_NOT_BOW + REGEX_MATCH_NOT_EOW, "ab", "\\b", "|", "ab"},
    {REGEX_MATCH_PREV_AVAIL + REGEX_MATCH_NOT_BOL + REGEX_MATCH_NOT_EOL, "ab", "^a|b$", "x", "xb"},
    {REGEX_MATCH_PREV_AVAIL + REGEX_MATCH_NOT_BOW + REGEX_MATCH_NOT_EOW, "ab", "\\b", "|", "|ab"},
    {REGEX_FORMAT_SED + REGEX_FORMAT_FIRST_ONLY, "a-b-c", "(-)", "[\\1]", "a[-]b-c"},
    {REGEX_ICASE + REGEX_FORMAT_FIRST_ONLY, "AaA", "a", "x", "xaA"},
    {REGEX_ICASE + REGEX_MATCH_CONTINUOUS, "AaBa", "a", "x", "xxBa"},
    {REGEX_MULTILINE + REGEX_MATCH_NOT_EOL, "a\nb", "$", "|", "a|\nb"},
    {REGEX_MULTILINE + REGEX_MATCH_PREV_AVAIL + REGEX_MATCH_NOT_BOL, "a\nb", "^", "|", "|a\n|b"},
    {REGEX_MULTILINE + REGEX_MATCH_NOT_NULL, "a\n\nb", "^$|b", "x", "a\n\nx"},
    {REGEX_ICASE + REGEX_MULTILINE + REGEX_FORMAT_NO_COPY, "A\nxa\na", "^a", "<$&>", "<A><a>"},
    {REGEX_SEARCH_ALL + REGEX_FORMAT_FIRST_ONLY, "a-b-c", "-", "+", "a+b-c"},
    {0x0080 + 0x0200 + 0x2000 + 0x4000 + 0x80000 + std::int32_t(0x80000000), "a-b", "^a|-", "+", "++b"},
};

TEST(FlagSums, EachBitOfASumKeepsItsOwnEffect)
{
    for (const Sum& s : sums) {
        EXPECT_EQ(lumo_regex_replace(s.subject.c_str(), s.pattern.c_str(), s.format.c_str(), s.flags), s.expected)
            << s.subject << " ~ " << s.pattern << " -> " << s.format << " flags " << s.flags;
    }
}

TEST(FacilityFlags, PrevAvailNeverReachesTheFacilityAndIgnoresNotBolAndNotBow)
{
    EXPECT_EQ(regex::facility_flags(REGEX_MATCH_PREV_AVAIL), rc::match_default);
    EXPECT_EQ(regex::facility_flags(REGEX_MATCH_PREV_AVAIL | REGEX_MATCH_NOT_BOL | REGEX_MATCH_NOT_BOW),
              rc::match_default);
    EXPECT_EQ(regex::facility_flags(REGEX_MATCH_PREV_AVAIL | REGEX_MATCH_NOT_EOL), rc::match_not_eol);
}

TEST(FacilityFlags, BitsWithoutMeaningAreIgnored)
{
    for (std::int32_t unknown : {0x0080, 0x0200, 0x2000, 0x4000, 0x80000, std::int32_t(0x80000000)}) {
        EXPECT_EQ(regex::facility_flags(unknown), rc::match_default) << unknown;
        EXPECT_EQ(regex::facility_flags(unknown | regex::REGEX_MATCH_ANY), rc::match_any) << unknown;
    }
}

TEST(FacilityFlags, TheOptionBitsAreNoMatchFlagsButSyntaxOptions)
{
    for (std::int32_t option : {REGEX_ICASE, REGEX_MULTILINE, REGEX_SEARCH_ALL})
        EXPECT_EQ(regex::facility_flags(option | regex::REGEX_MATCH_ANY), rc::match_any) << option;
    EXPECT_EQ(regex::syntax_options(0), rc::ECMAScript);
    EXPECT_EQ(regex::syntax_options(REGEX_ICASE), rc::ECMAScript | rc::icase);
    EXPECT_EQ(regex::syntax_options(REGEX_MULTILINE | REGEX_SEARCH_ALL), rc::ECMAScript | rc::multiline);
    EXPECT_EQ(regex::syntax_options(REGEX_ICASE | REGEX_MULTILINE | regex::REGEX_MATCH_NOT_BOL),
              rc::ECMAScript | rc::icase | rc::multiline);
    EXPECT_EQ(REGEX_ICASE, 65536);
    EXPECT_EQ(REGEX_MULTILINE, 131072);
    EXPECT_EQ(REGEX_SEARCH_ALL, 262144);
}

}  // namespace
