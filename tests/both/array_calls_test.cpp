// A wide twin over a column long enough to be shared out among workers, in
// every build: each cell answers exactly what a call over its values alone
// answers, in order, whatever the others are (ASCII, Unicode, long, failing).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lumo/returned.h"
#include "regex/regex.h"
#include "tests/shown.h"

namespace {

TEST(ArrayCalls, ACellAnswersWhatACallOverItsValuesAnswers)
{
    std::vector<std::u16string> subjects;
    for (int i = 0; i < 12000; ++i) {
        std::u16string s = u"key" + std::u16string(1, u'a' + i % 26) + (i % 3 ? u"=value" : u"=東京");
        subjects.push_back(i % 997 == 0 ? std::u16string(3000, u'y') + s : s);
    }
    OPER12 column(subjects.size(), 1);
    for (std::size_t i = 0; i < subjects.size(); ++i)
        column[i] = subjects[i].c_str();
    // Every fourth cell's pattern is invalid: its cell fails.
    OPER12 patterns(4, 1);
    const char16_t* pattern_texts[] = {u"(\\w+)=", u"[=]\\S+", u"(", u"y+k"};
    for (std::size_t i = 0; i < 4; ++i)
        patterns[i] = pattern_texts[i];
    OPER12 one_pattern(u"=\\S+$");
    OPER12 format(u"<$&>");
    OPER12 flags;

    XLOPER12* replaced = lumo_regex_replace12(&column, &one_pattern, &format, &flags);
    ASSERT_EQ(replaced->xltype, xltypeMulti | xlbitDLLFree);
    std::size_t differing = 0;
    for (std::size_t i = 0; i < subjects.size(); ++i) {
        OPER12 alone(subjects[i].c_str());
        differing += taken(lumo_regex_replace12(&alone, &one_pattern, &format, &flags)) !=
                     shown(replaced->val.array.lparray[i]);
    }
    xlAutoFree12(replaced);
    EXPECT_EQ(differing, 0u);

    // The patterns' column against the subjects' column: #N/A past the
    // fourth row, as the patterns end there.
    XLOPER12* matched = lumo_regex_match12(&column, &patterns, &flags);
    ASSERT_EQ(matched->xltype, xltypeMulti | xlbitDLLFree);
    for (std::size_t i = 0; i < 4; ++i) {
        OPER12 alone(subjects[i].c_str());
        OPER12 pattern(pattern_texts[i]);
        EXPECT_EQ(taken(lumo_regex_match12(&alone, &pattern, &flags)), shown(matched->val.array.lparray[i]));
    }
    std::size_t not_available = 0;
    for (std::size_t i = 4; i < subjects.size(); ++i)
        not_available += matched->val.array.lparray[i].xltype == xltypeErr &&
                         matched->val.array.lparray[i].val.err == xlerrNA;
    xlAutoFree12(matched);
    EXPECT_EQ(not_available, subjects.size() - 4);

    // A search a row each: the groups along the row, or the cell's single
    // answer (#NULL! where nothing matched, as in the Unicode cells since \w
    // is ASCII; #N/A where it failed), then #N/A to the widest row's end. One
    // pattern for every subject, then a pattern a subject, whose rows differ.
    const char16_t* row_patterns[] = {u"(\\w+)=(\\w+)", u"\\w+=", u"(\\w)(\\w)(\\w)"};
    OPER12 one(row_patterns[0]);
    OPER12 each(subjects.size(), 1);
    for (std::size_t i = 0; i < subjects.size(); ++i)
        each[i] = row_patterns[i % 3];
    const std::string past_the_end = shown(OPER12(lumo::xlerr{xlerrNA}));
    for (OPER12* patterns : {&one, &each}) {
        const std::size_t width = patterns == &one ? 2 : 3;
        XLOPER12* searched = lumo_regex_search12(&column, patterns, &flags);
        ASSERT_EQ(searched->xltype, xltypeMulti | xlbitDLLFree);
        ASSERT_EQ(searched->val.array.rows, static_cast<int>(subjects.size()));
        ASSERT_EQ(searched->val.array.columns, static_cast<int>(width));
        differing = 0;
        for (std::size_t i = 0; i < subjects.size(); ++i) {
            OPER12 alone(subjects[i].c_str());
            XLOPER12* expected = lumo_regex_search12(&alone, &(*patterns)[i % patterns->size()], &flags);
            const bool array = (expected->xltype & ~xlbitDLLFree) == xltypeMulti;
            const std::size_t count =
                array ? static_cast<std::size_t>(expected->val.array.rows) * expected->val.array.columns : 1;
            for (std::size_t j = 0; j < width; ++j) {
                const std::string element = shown(searched->val.array.lparray[width * i + j]);
                differing += j >= count ? element != past_the_end
                                        : element != shown(array ? expected->val.array.lparray[j] : *expected);
            }
            xlAutoFree12(expected);
        }
        xlAutoFree12(searched);
        EXPECT_EQ(differing, 0u) << (patterns == &one ? "one pattern" : "a pattern a subject");
    }
}

}  // namespace
