/*
 * Checks how a failed ensure describes itself: qualified_name cuts a compiler's function signature
 * down to the name, and the exception's text joins it to the file, the line and the condition.
 */
#include <gtest/gtest.h>

#include "lumo/ensure.h"
#include "tests/failure.h"

namespace {

struct Case {
    const char* signature;
    const char* name;
};

TEST(QualifiedName, StripsReturnTypeParametersAndTemplateNotes)
{
    // Spaces inside parameters and the bracketed template note must not mislead the cut, and
    // operator() keeps its own parentheses while losing its parameter list.
    const Case cases[] = {
        {"void XOPER<X>::realloc(std::size_t, std::size_t, const XOPER<X>*, std::size_t) [with X = xloper]",
         "XOPER<X>::realloc"},
        {"static std::size_t lumo::traits<xloper>::strlen(const xchar*)", "lumo::traits<xloper>::strlen"},
        {"OPER* lumo_regex_search(const char*, const char*, int32_t)", "lumo_regex_search"},
        {"File::Create& File::Create::operator<<(const char*)", "File::Create::operator<<"},
        {"XOPER<X>& XOPER<X>::operator()(std::size_t, std::size_t) [with X = xloper]", "XOPER<X>::operator()"},
        {"xlAutoOpen", "xlAutoOpen"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lumo::qualified_name(c.signature), c.name) << c.signature;
}

int check_line = 0;

int checked(int value)
{
    // The ensure must stay on the very next line, or the expected line number is wrong.
    check_line = __LINE__ + 1;
    ensure(value > 0);
    return value;
}

TEST(Ensure, FailureNamesFileLineFunctionAndCondition)
{
    const std::string message = failure_of([] { checked(0); });
    EXPECT_EQ(message, "file: tests/native/ensure_test.cpp\nline: " + std::to_string(check_line) +
                           "\nfunction: {anonymous}::checked\nensure: \"value > 0\" failed");
    EXPECT_EQ(checked(2), 2);
}

}  // namespace
