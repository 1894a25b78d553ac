// The Flags bits and their translation into the facility's flags, bit by bit.
#include <gtest/gtest.h>

#include "regex/facility.h"
#include "regex/flags.h"

namespace {

namespace rc = std::regex_constants;

struct Bit {
    std::int32_t value;
    rc::match_flag_type flag;
};

const Bit bits[] = {
    {regex::REGEX_MATCH_NOT_BOL, rc::match_not_bol},       {regex::REGEX_MATCH_NOT_EOL, rc::match_not_eol},
    {regex::REGEX_MATCH_NOT_BOW, rc::match_not_bow},       {regex::REGEX_MATCH_NOT_EOW, rc::match_not_eow},
    {regex::REGEX_MATCH_ANY, rc::match_any},               {regex::REGEX_MATCH_NOT_NULL, rc::match_not_null},
    {regex::REGEX_MATCH_CONTINUOUS, rc::match_continuous}, {regex::REGEX_FORMAT_SED, rc::format_sed},
    {regex::REGEX_FORMAT_NO_COPY, rc::format_no_copy},     {regex::REGEX_FORMAT_FIRST_ONLY, rc::format_first_only},
};

TEST(FacilityFlags, EachBitBecomesTheFlagOfTheSameMeaning)
{
    for (const Bit& b : bits)
        EXPECT_EQ(regex::facility_flags(b.value), b.flag) << b.value;
    EXPECT_EQ(regex::facility_flags(0), rc::match_default);
}

TEST(FacilityFlags, SumsTranslateToTheUnionOfTheirBits)
{
    std::int32_t all = 0;
    rc::match_flag_type expected = rc::match_default;
    for (const Bit& b : bits) {
        all |= b.value;
        expected |= b.flag;
        EXPECT_EQ(regex::facility_flags(all), expected) << all;
    }
}

TEST(FacilityFlags, PrevAvailNeverReachesTheFacilityAndIgnoresNotBolAndNotBow)
{
    using regex::REGEX_MATCH_NOT_BOL, regex::REGEX_MATCH_NOT_BOW, regex::REGEX_MATCH_NOT_EOL,
        regex::REGEX_MATCH_PREV_AVAIL;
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
    using regex::REGEX_ICASE, regex::REGEX_MULTILINE, regex::REGEX_SEARCH_ALL;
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
