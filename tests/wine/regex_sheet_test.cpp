// The real regex.xll through the stand-in over a sheet's extents: a batch over column A:A is one call with every
// line in one array, as many as a sheet has rows, and array constants give the other arguments' extents. A whole
// column is answered a row a cell; an answer larger than a sheet, or than the process can address (in the 32-bit
// build), is the function's failure value with an alert that names its extent, never a count that wrapped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "host/control.h"
#include "support/host_testing.h"
#include "support/wide_callback.h"

namespace {

using host_testing::TemporaryFile;

std::string repeated(const std::string& text, std::size_t times)
{
    std::string all;
    all.reserve(text.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        all += text;
    return all;
}

// An array constant of one row of zeros, as flags.
std::string zeros(std::size_t columns)
{
    std::string row = repeated("0,", columns);
    row.back() = '}';
    return row.insert(0, 1, '{');
}

// The stand-in loads and opens the add-in once for all tests, whose records they keep: a test looks at the message
// boxes its own calls add.
class RegexOverASheet : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        xlhost::reset();
        addin_ = new xlhost::LoadedAddIn("regex.xll");
        ASSERT_EQ(xlhost::entry("xlAutoOpen"), 1);
    }
    static void TearDownTestSuite()
    {
        xlhost::entry("xlAutoClose");
        delete addin_;
        addin_ = nullptr;
    }

    static inline xlhost::LoadedAddIn* addin_ = nullptr;
};

TEST_F(RegexOverASheet, AWholeColumnIsAnsweredARowACell)
{
    TemporaryFile lines(repeated("k=1\n", 1048575) + "z=9\n");
    struct Case {
        std::string formula;
        std::string first;
        std::string last;
    };
    const Case cases[] = {
        {"REGEX.SEARCH(A:A, \"(\\w)=(\\d)\")", "k\t1\n", "z\t9\n"},
        {"REGEX.SEARCH(A:A, \"\\d\")", "1\n", "9\n"},
        {"REGEX.MATCH(A:A, \"k=1\")", "TRUE\n", "FALSE\n"},
        {"REGEX.REPLACE(A:A, \"=\", \"\")", "k1\n", "z9\n"},
    };
    const std::size_t boxes = xlhost::message_boxes().size();
    for (const Case& c : cases) {
        const std::string output = xlhost::batch(c.formula, lines.path);
        EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1048576) << c.formula;
        EXPECT_EQ(output.substr(0, c.first.size()), c.first) << c.formula;
        EXPECT_EQ(output.substr(output.size() - c.last.size()), c.last) << c.formula;
        EXPECT_EQ(output.substr(output.size() - c.last.size() - c.first.size(), c.first.size()), c.first)
            << c.formula << ": the row before the last";
    }
    EXPECT_EQ(xlhost::message_boxes().size(), boxes) << xlhost::message_boxes().back().text;
    EXPECT_TRUE(xlhost::leaks().empty());
}

TEST_F(RegexOverASheet, AnAnswerLargerThanASheetIsTheFailureValueWithAnAlertThatNamesItsExtent)
{
    TemporaryFile million(repeated("a\n", 1000000));
    TemporaryFile column(repeated("a\n", 1048576));
    struct Case {
        const TemporaryFile* lines;
        std::string formula;
        std::string output;
        std::string alert;
    };
    std::vector<Case> cases = {
        {&million, "REGEX.SEARCH(A:A, \"a\", " + zeros(4295) + ")", "#N/A\n",
         "The answer of 4295000000 rows and 1 columns is larger than a sheet."},
        {&column, "REGEX.SEARCH(A:A, \"a\", " + zeros(16384) + ")", "#N/A\n",
         "The answer of 17179869184 rows and 1 columns is larger than a sheet."},
        {&column, "REGEX.SEARCH(A:A, {\"a\", \"b\"})", "#N/A\n",
         "The answer of 2097152 rows and 1 columns is larger than a sheet."},
    };
    if (sizeof(void*) == 4) {
        const std::string larger = " columns is larger than a 32-bit process can address.";
        cases.insert(cases.end(),
                     {{&million, "REGEX.MATCH(A:A, \"a\", " + zeros(4295) + ")", "FALSE\n",
                       "The answer of 1000000 rows and 4295" + larger},
                      {&million, "REGEX.REPLACE(A:A, \"a\", \"b\", " + zeros(4295) + ")", "\n",
                       "The answer of 1000000 rows and 4295" + larger},
                      {&column, "REGEX.MATCH(A:A, \"a\", " + zeros(16384) + ")", "FALSE\n",
                       "The answer of 1048576 rows and 16384" + larger}});
    }
    for (const Case& c : cases) {
        const std::size_t before = xlhost::message_boxes().size();
        EXPECT_EQ(xlhost::batch(c.formula, c.lines->path), c.output) << c.alert;
        const std::vector<xlhost::Box> boxes = xlhost::message_boxes();
        ASSERT_EQ(boxes.size(), before + 1) << c.alert;
        EXPECT_EQ(boxes.back().text, c.alert);
        EXPECT_TRUE(xlhost::leaks().empty()) << c.alert;
    }
}

}  // namespace
