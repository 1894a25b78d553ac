// The wide twins over a column long enough to be shared out among workers, in every build: each cell of the answer
// answers exactly what the call over that cell's values alone answers, in order, whatever the others are (ASCII,
// Unicode, long, failing). A search answers a row a subject, its groups along the row or its single answer, then #N/A
// to the widest row's end; past the end of a shorter column of arguments a row is #N/A.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "lumo/array_call.h"
#include "lumo/returned.h"
#include "regex/regex.h"
#include "tests/shown.h"

namespace {

using Call = XLOPER12* (*)(std::vector<OPER12>& arguments);

XLOPER12* match(std::vector<OPER12>& a)
{
    return lumo_regex_match12(&a[0], &a[1], &a[2]);
}

XLOPER12* replace(std::vector<OPER12>& a)
{
    return lumo_regex_replace12(&a[0], &a[1], &a[2], &a[3]);
}

XLOPER12* search(std::vector<OPER12>& a)
{
    return lumo_regex_search12(&a[0], &a[1], &a[2]);
}

XLOPER12* regextest(std::vector<OPER12>& a)
{
    return lumo_regextest12(&a[0], &a[1], &a[2]);
}

XLOPER12* regexextract(std::vector<OPER12>& a)
{
    return lumo_regexextract12(&a[0], &a[1], &a[2], &a[3]);
}

XLOPER12* regexreplace(std::vector<OPER12>& a)
{
    return lumo_regexreplace12(&a[0], &a[1], &a[2], &a[3], &a[4]);
}

// The subjects, a column long enough to be shared out: ASCII, Unicode every third, and every 997th a long one.
const OPER12& subjects()
{
    static const OPER12 column = [] {
        OPER12 texts(12000, 1);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const std::u16string s = u"key" + std::u16string(1, u'a' + i % 26) + (i % 3 ? u"=value" : u"=東京");
            texts[i] = (i % 997 == 0 ? std::u16string(3000, u'y') + s : s).c_str();
        }
        return texts;
    }();
    return column;
}

// The texts in turn down a column as long as the subjects'.
OPER12 cycled(std::initializer_list<const char16_t*> texts)
{
    OPER12 column(subjects().size(), 1);
    for (std::size_t i = 0; i < column.size(); ++i)
        column[i] = texts.begin()[i % texts.size()];
    return column;
}

// The values of row i: an array argument's i-th, any other argument itself; none past the end of an array.
std::optional<std::vector<OPER12>> row_values(const std::vector<OPER12>& arguments, std::size_t i)
{
    std::vector<OPER12> row;
    for (const OPER12& argument : arguments) {
        if (argument.xltype == xltypeMulti && i >= argument.size())
            return std::nullopt;
        row.push_back(argument.xltype == xltypeMulti ? OPER12(argument[i]) : argument);
    }
    return row;
}

// How a cell of a call over many keeps the answer of the call over its values alone: all of it along the row, or,
// for a cell that holds one value, its first element.
enum class Kept { along_the_row, first_element };

// A row of the answer as the call over the row's values alone answers it, laid along width elements: that answer's
// elements in turn, or the answer itself, then #N/A; longer than width where that answer has more elements.
std::string laid_along(const XLOPER12& alone, std::size_t width, Kept kept = Kept::along_the_row)
{
    const bool array = (alone.xltype & ~xlbitDLLFree) == xltypeMulti;
    const std::size_t elements = array && kept == Kept::along_the_row
                                     ? static_cast<std::size_t>(alone.val.array.rows) * alone.val.array.columns
                                     : 1;
    std::string row;
    for (std::size_t j = 0; j < std::max(width, elements); ++j) {
        row += j ? "," : "";
        row += j < elements ? shown(array ? alone.val.array.lparray[j] : alone) : shown_error(xlerrNA);
    }
    return row;
}

// Row i of an array answer, its elements one after the other.
std::string row_of(const XLOPER12& answer, std::size_t i, std::size_t width)
{
    std::string row;
    for (std::size_t j = 0; j < width; ++j) {
        row += j ? "," : "";
        row += shown(answer.val.array.lparray[i * width + j]);
    }
    return row;
}

// The first row of the call's answer that differs from what the call over that row's values alone answers, with
// its subject and both answers; empty when there is none.
std::string first_differing_row(Call call, std::vector<OPER12>& arguments, const XLOPER12& answer, std::size_t width,
                                Kept kept = Kept::along_the_row)
{
    const std::string past_the_end = laid_along(OPER12(lumo::xlerr{xlerrNA}), width);
    for (std::size_t i = 0; i < static_cast<std::size_t>(answer.val.array.rows); ++i) {
        std::string expected = past_the_end;
        std::string alone = "nothing, past the end of a column of arguments";
        if (std::optional<std::vector<OPER12>> row = row_values(arguments, i)) {
            XLOPER12* single = call(*row);
            expected = laid_along(*single, width, kept);
            alone = taken(single);
        }
        const std::string in_call = row_of(answer, i, width);
        if (in_call != expected)
            return "row " + std::to_string(i + 1) + ", subject " + shown(arguments[0][i]) + ": the call answers " +
                   in_call + " there, the call over its values alone " + alone;
    }
    return "";
}

// The call over its arguments answers an array of a row a subject by width, and each of its rows is what the call
// over that row's values alone answers.
void expect_rows_answer_alone(const char* what, Call call, std::vector<OPER12> arguments, std::size_t width,
                              Kept kept = Kept::along_the_row)
{
    XLOPER12* answer = call(arguments);
    ASSERT_EQ(answer->xltype, xltypeMulti | xlbitDLLFree) << what;
    ASSERT_EQ(answer->val.array.rows, static_cast<int>(subjects().size())) << what;
    ASSERT_EQ(answer->val.array.columns, static_cast<int>(width)) << what;
    EXPECT_EQ(first_differing_row(call, arguments, *answer, width, kept), "") << what;
    xlAutoFree12(answer);
}

// The third pattern is invalid: its cells fail.
const std::initializer_list<const char16_t*> four_patterns = {u"(\\w+)=", u"[=]\\S+", u"(", u"y+k"};

TEST(ArrayCalls, EachCellOfAMatchAnswersWhatTheCallOverItAloneAnswers)
{
    OPER12 four(four_patterns.size(), 1);
    for (std::size_t i = 0; i < four.size(); ++i)
        four[i] = four_patterns.begin()[i];
    expect_rows_answer_alone("one pattern", match, {subjects(), OPER12(u"^y*key[a-m]"), OPER12()}, 1);
    expect_rows_answer_alone("a pattern a subject", match, {subjects(), cycled(four_patterns), OPER12()}, 1);
    expect_rows_answer_alone("patterns for the first four subjects only", match, {subjects(), four, OPER12()}, 1);
}

TEST(ArrayCalls, EachCellOfAReplacementAnswersWhatTheCallOverItAloneAnswers)
{
    const OPER12 format(u"<$&>");
    expect_rows_answer_alone("one pattern", replace, {subjects(), OPER12(u"=\\S+$"), format, OPER12()}, 1);
    expect_rows_answer_alone("a pattern a subject", replace, {subjects(), cycled(four_patterns), format, OPER12()}, 1);
}

TEST(ArrayCalls, EachRowOfASearchWithOnePatternAnswersWhatTheCallOverItsSubjectAloneAnswers)
{
    expect_rows_answer_alone("no groups found in the Unicode cells", search,
                             {subjects(), OPER12(u"(\\w+)=(\\w+)"), OPER12()}, 2);
    expect_rows_answer_alone("groups found in every cell", search, {subjects(), OPER12(u"(\\w+)=(\\S+)"), OPER12()}, 2);
}

// The patterns find two groups, none and three: the rows are as wide as the widest.
TEST(ArrayCalls, EachRowOfASearchWithAPatternASubjectAnswersWhatTheCallOverItsValuesAloneAnswers)
{
    expect_rows_answer_alone("a pattern a subject", search,
                             {subjects(), cycled({u"(\\w+)=(\\w+)", u"\\w+=", u"(\\w)(\\w)(\\w)"}), OPER12()}, 3);
}

// Excel 365's functions, whose cells over many keep the first element of an answer of many: the third pattern is
// invalid, the fourth finds nothing in most cells, and the sixth reaches PCRE2's match limit on the long cells.
const std::initializer_list<const char16_t*> pcre2_patterns = {u"(\\w+)=", u"(?<=[=])\\p{L}+", u"(",
                                                              u"y+k",      u"",                u"^(y+)+$"};

TEST(ArrayCalls, EachCellOfExcel365sFunctionsAnswersWhatTheCallOverItAloneAnswers)
{
    const OPER12 none;
    expect_rows_answer_alone("test, a pattern a subject", regextest, {subjects(), cycled(pcre2_patterns), none}, 1);
    expect_rows_answer_alone("test, case by cell", regextest,
                             {subjects(), OPER12(u"KEY[A-M]"), cycled({u"0", u"1", u"2"})}, 1);
    for (const char16_t* mode : {u"0", u"1", u"2"})
        expect_rows_answer_alone("extract, a pattern a subject", regexextract,
                                 {subjects(), cycled(pcre2_patterns), OPER12(mode), none}, 1, Kept::first_element);
    expect_rows_answer_alone("extract, the mode by cell", regexextract,
                             {subjects(), OPER12(u"(\\w)(\\w)"), cycled({u"0", u"1", u"2", u"3"}), none}, 1,
                             Kept::first_element);
    expect_rows_answer_alone("replace, a pattern a subject", regexreplace,
                             {subjects(), cycled(pcre2_patterns), OPER12(u"<$0>"), none, none}, 1);
    const OPER12 occurrences = cycled({u"0", u"2", u"-1", u"-3", u"99"});
    expect_rows_answer_alone("replace, occurrences from both ends", regexreplace,
                             {subjects(), OPER12(u"\\w"), OPER12(u"_"), occurrences, none}, 1);
}

// Calls over columns of cells longer than a calculation thread's stack would hold, on many threads at once: each
// wants more workers than the pool may have, the long cells of each caller wait for a worker with a large stack, and
// every call answers what the calls over each cell alone answer, no cell failing.
TEST(ArrayCalls, ConcurrentCallsOverLongCellsAnswerWhatTheCallsOverEachCellAnswer)
{
    constexpr std::size_t calls = 15;
    OPER12 long_cells(5000, 1);
    for (std::size_t i = 0; i < long_cells.size(); ++i)
        long_cells[i] = (std::u16string(800 + i % 7, u'k') + u"=" + std::u16string(1 + i % 5, u'0' + i % 10)).c_str();
    std::vector<OPER12> arguments{long_cells, OPER12(u"(k+)=(\\d+)"), OPER12()};
    std::vector<XLOPER12*> answers(calls);
    std::vector<std::thread> callers;
    for (std::size_t t = 0; t < calls; ++t)
        callers.emplace_back([&, t] {
            std::vector<OPER12> own = arguments;
            answers[t] = search(own);
        });
    for (std::thread& caller : callers)
        caller.join();
    for (std::size_t t = 0; t < calls; ++t) {
        ASSERT_EQ(answers[t]->xltype, xltypeMulti | xlbitDLLFree) << "call " << t;
        ASSERT_EQ(answers[t]->val.array.rows, 5000) << "call " << t;
        if (t == 0)
            EXPECT_EQ(first_differing_row(search, arguments, *answers[0], 2), "");
        else
            EXPECT_EQ(taken(answers[t]), shown(*answers[0])) << "call " << t;
    }
    xlAutoFree12(answers[0]);
    EXPECT_LE(lumo::cell_workers().most_busy(), lumo::worker_cap);
}

}  // namespace
