/*
 * Checks how an Excel value becomes text. Strings are copied directly, arrays are joined element
 * by element with optional separators, and other values are sent to Excel's TEXT function. The
 * fixture marks each answer of TEXT with angle brackets, so the result itself shows which way a
 * value took.
 */
#include <gtest/gtest.h>

#include <string>

#include "lumo/maml/to_string.h"
#include "support/fake_excel.h"

namespace {

// Excel as the fake plays it, with TEXT(value, "@") answering the value's
// text in angle brackets, so a test sees that the text came from Excel.
class ToString : public fake::ExcelTest {
protected:
    // The base has to run first, because the answer it leaves in place is captured here and goes
    // on handling the calls other than TEXT.
    void SetUp() override
    {
        ExcelTest::SetUp();
        auto excel = fake::platform().answer;
        fake::platform().answer = [excel](int xlfn, XLOPER* result, int count, XLOPER** opers) {
            if (xlfn != xlfText)
                return excel(xlfn, result, count, opers);
            result->xltype = xltypeStr;
            result->val.str = fake::excel_string("<" + fake::text_of(*opers[0]) + ">");
            return static_cast<int>(xlretSuccess);
        };
    }
};

// Fills the cells row by row through the single index, so a, b, c, d in two columns gives the rows
// a b and c d.
OPER array(std::size_t rows, std::size_t columns, std::initializer_list<const char*> texts)
{
    OPER value(rows, columns);
    std::size_t k = 0;
    for (const char* text : texts)
        value[k++] = text;
    return value;
}

TEST_F(ToString, TextIsCopiedByteForByte)
{
    std::string bytes = "caf\xe9 \x01\xff";
    EXPECT_EQ(lumo::to_string(OPER(bytes.c_str())), bytes);
    // Excel's byte strings keep their length in one byte, so 255 characters is the longest
    // possible.
    std::string longest(255, 'x');
    EXPECT_EQ(lumo::to_string(OPER(longest.c_str())), longest);
    EXPECT_EQ(lumo::to_string(OPER("")), "");
    EXPECT_TRUE(fake::calls_of(xlfText).empty());
}

TEST_F(ToString, ArrayWithSeparators)
{
    OPER square = array(2, 2, {"a", "b", "c", "d"});
    struct Case {
        const char* separator;
        const char* row_separator;
        const char* text;
    };
    // For the row separator null and empty differ: null falls back to the column separator, giving
    // "a, b, c, d", while an empty one joins the rows directly, giving "a, bc, d".
    const Case cases[] = {
        {nullptr, nullptr, "abcd"}, {"", "", "abcd"},        {", ", ";", "a, b;c, d"},
        {", ", nullptr, "a, b, c, d"}, {nullptr, ";", "ab;cd"}, {", ", "", "a, bc, d"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lumo::to_string(square, c.separator, c.row_separator), c.text)
            << (c.separator ? c.separator : "(none)") << " " << (c.row_separator ? c.row_separator : "(none)");
    EXPECT_EQ(lumo::to_string(array(1, 3, {"a", "b", "c"}), "-", ";"), "a-b-c");
    EXPECT_EQ(lumo::to_string(array(3, 1, {"a", "b", "c"}), "-", ";"), "a;b;c");
}

TEST_F(ToString, NestedArraysAreFlattenedWithoutSeparators)
{
    OPER outer(1, 2);
    outer[0] = array(1, 2, {"a", "b"});
    outer[1] = "c";
    // The separators apply to the outer array alone.
    EXPECT_EQ(lumo::to_string(outer, ", ", ";"), "ab, c");
}

TEST_F(ToString, OtherValuesAreTextedByExcelWithTheTextFormat)
{
    EXPECT_EQ(lumo::to_string(OPER(7.0)), "<7>");
    auto calls = fake::calls_of(xlfText);
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].args.size(), 2u);
    EXPECT_EQ(calls[0].args[0], OPER(7.0));
    EXPECT_EQ(fake::text_of(calls[0].args[1]), "@");
    // The fake has no text for these values; the brackets still prove that Excel was asked.
    EXPECT_EQ(lumo::to_string(OPER()), "<>");
    EXPECT_EQ(lumo::to_string(OPER(true)), "<>");
}

TEST_F(ToString, ArrayElementsThatAreNotTextGoThroughExcel)
{
    OPER mixed(1, 2);
    mixed[0] = "n=";
    mixed[1] = 3.5;
    EXPECT_EQ(lumo::to_string(mixed), "n=<3.5>");
}

TEST_F(ToString, AFailedTextCallFails)
{
    // Replaces the fixture's answer. The value has to be a number, since a string would not reach
    // Excel.
    fake::platform().answer = [](int, XLOPER*, int, XLOPER**) { return static_cast<int>(xlretAbort); };
    EXPECT_THROW(lumo::to_string(OPER(1.0)), std::runtime_error);
}

}  // namespace
