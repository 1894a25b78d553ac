/*
 * Runs the layer between the add-in and Excel's C API against a fake platform that plays Excel's
 * part. A test first sets the fake's answer function or wide callback, then makes a call, then
 * reads what the fake recorded: function numbers, arguments, lookups and strings not yet given
 * back. The return code travels apart from the result cell, and check_xlret turns a bad one into
 * an exception.
 */
#include <gtest/gtest.h>

#include "lumo/excel.h"
#include "tests/failure.h"
#include "tests/shown.h"
#include "support/fake_excel.h"

namespace {

class Bridge : public testing::Test {
protected:
    // The tests compare exact counts of calls and lookups, so nothing may be left over from the
    // test before.
    void SetUp() override { fake::reset(); }
};

TEST_F(Bridge, EveryReturnCodeHasItsMessage)
{
    // The codes are single bits with a message apiece. A sum of bits has none of its own: 3 is 1 +
    // 2 and 33 is 32 + 1, and both get the unknown error, as does 1024, a bit past the last one
    // named.
    const std::pair<int, const char*> cases[] = {
        {1, "Excel returned macro halted."},
        {2, "Excel returned invalid function number."},
        {4, "Excel returned invalid number of arguments."},
        {8, "Excel returned invalid OPER structure."},
        {16, "Excel returned stack overflow."},
        {32, "Excel returned command failed."},
        {64, "Excel returned uncalced cell."},
        {128, "Excel returned not allowed during multi-threaded calc."},
        {256, "Excel returned invalid asynchronous function handle."},
        {512, "Excel returned not supported on cluster."},
        {3, "Excel returned an unknown error! This should never happen."},
        {33, "Excel returned an unknown error! This should never happen."},
        {1024, "Excel returned an unknown error! This should never happen."},
    };
    EXPECT_NO_THROW(lumo::check_xlret(0));
    for (auto [code, message] : cases)
        EXPECT_EQ(failure_of([code] { lumo::check_xlret(code); }), message) << code;
}

TEST_F(Bridge, NarrowCallPassesArgumentsInOrderUpToThirty)
{
    // Pointers into the vector are taken only after the 31 values are in, since a growing vector
    // moves its elements.
    std::vector<OPER> values;
    for (int i = 0; i < 31; ++i)
        values.emplace_back(static_cast<double>(i));
    std::vector<XLOPER*> thirty;
    for (int i = 0; i < 30; ++i)
        thirty.push_back(&values[i]);
    XLOPER result;
    std::initializer_list<XLOPER*> pointers = {&values[0], &values[1], &values[2]};
    EXPECT_EQ(lumo::traits<XLOPER>::Excel(xlfConcatenate, &result, pointers), 0);
    ASSERT_EQ(fake::platform().calls.size(), 1u);
    EXPECT_EQ(fake::platform().calls[0].xlfn, xlfConcatenate);
    ASSERT_EQ(fake::platform().calls[0].args.size(), 3u);
    EXPECT_EQ(fake::platform().calls[0].args[2], OPER(2.0));

    // The arguments go in as an initializer list, whose length is fixed where it is written, so
    // the thirty and thirty-one pointers are spelled out.
    auto p = [&](int i) { return static_cast<XLOPER*>(&values[i]); };
    EXPECT_EQ(lumo::traits<XLOPER>::Excel(1, &result,
                                          {p(0), p(1), p(2), p(3), p(4), p(5), p(6), p(7), p(8), p(9),
                                           p(10), p(11), p(12), p(13), p(14), p(15), p(16), p(17), p(18), p(19),
                                           p(20), p(21), p(22), p(23), p(24), p(25), p(26), p(27), p(28), p(29)}),
              0);
    EXPECT_EQ(fake::platform().calls.back().args.size(), 30u);
    // The 31st argument must fail before Excel is reached: the fake still holds two calls, the one
    // with 3 arguments and the one with 30.
    const std::string failure = failure_of([&] {
        lumo::traits<XLOPER>::Excel(1, &result,
                                    {p(0), p(1), p(2), p(3), p(4), p(5), p(6), p(7), p(8), p(9),
                                     p(10), p(11), p(12), p(13), p(14), p(15), p(16), p(17), p(18), p(19),
                                     p(20), p(21), p(22), p(23), p(24), p(25), p(26), p(27), p(28), p(29), p(30)});
    });
    EXPECT_NE(failure.find("ensure: \"count <= limits<XLOPER>::maxargs\" failed"), std::string::npos)
        << "the failure for 31 arguments: " << failure;
    EXPECT_NE(failure.find("file: lumo/traits.cpp"), std::string::npos) << failure;
    EXPECT_EQ(fake::platform().calls.size(), 2u) << "nothing sent for 31 arguments";
}

TEST_F(Bridge, GuardedCallThrowsBeforeUsingAFailedResult)
{
    // The result is a well-formed number although the code is a failure, so the exception can come
    // from the return code alone.
    fake::platform().answer = [](int, XLOPER* result, int, XLOPER**) {
        result->xltype = xltypeNum;
        result->val.num = 1;
        return xlretInvCount;
    };
    EXPECT_THROW(lumo::Excel(xlcAlert, OPER("x")), std::runtime_error);
}

TEST_F(Bridge, ExcelMemoryIsCopiedAndGivenBackOnce)
{
    fake::platform().answer = [](int, XLOPER* result, int, XLOPER**) {
        result->xltype = xltypeStr;
        result->val.str = fake::excel_string("C:\\addins\\regex.xll");
        return xlretSuccess;
    };
    OPER path;
    {
        // The inner block ends the result's life. The string is still outstanding after the copy
        // and given back once at the brace, so the comparison below reads the copy's own
        // characters.
        XResult<XLOPER> result = lumo::Excel(xlGetName);
        EXPECT_TRUE(result.owned);
        path = result.value();
        EXPECT_EQ(fake::outstanding(), 1);
    }
    EXPECT_EQ(fake::outstanding(), 0);
    EXPECT_EQ(path, OPER("C:\\addins\\regex.xll"));
    EXPECT_EQ(fake::calls_of(xlFree).size(), 1u);
}

TEST_F(Bridge, ResultWithoutMemoryIsNotFreed)
{
    fake::platform().answer = [](int, XLOPER* result, int, XLOPER**) {
        result->xltype = xltypeBool;
        result->val.xbool = 1;
        return xlretSuccess;
    };
    {
        XResult<XLOPER> result = lumo::Excel(xlcAlert, OPER("hello"));
        EXPECT_FALSE(result.owned);
    }
    // Checked after the result is gone: a call to xlFree would have been the second one recorded.
    ASSERT_EQ(fake::platform().calls.size(), 1u);
    EXPECT_EQ(fake::platform().calls[0].args[0], OPER("hello"));
}

// Set by the callback, which is a plain function pointer and cannot capture a local.
int received_count = 0;
int LUMO_STDCALL wide_callback(int xlfn, int count, LPXLOPER12* opers, LPXLOPER12 result)
{
    received_count = count;
    result->xltype = xltypeNum;
    // Adding the function number to the first argument shows in one value that both arrived:
    // xlcAlert and 1.0 give xlcAlert + 1.
    result->val.num = xlfn + opers[0]->val.num;
    return xlretSuccess;
}

TEST_F(Bridge, WideCallsFailWithoutCallbackAndLookAgainUntilFound)
{
    XLOPER12 result;
    OPER12 one(1.0);
    XLOPER12* args[] = {&one};
    // With no callback to be found a call fails instead of crashing, and the failed search is not
    // remembered: two calls make two lookups.
    EXPECT_EQ(lumo::traits<XLOPER12>::Excelv(xlcAlert, &result, 1, args), xlretFailed);
    EXPECT_EQ(lumo::traits<XLOPER12>::Excelv(xlcAlert, &result, 1, args), xlretFailed);
    EXPECT_EQ(fake::platform().lookups12, 2);
    EXPECT_EQ(failure_of([&] { lumo::Excel(xlcAlert, one); }), "Excel returned command failed.");

    fake::platform().callback12 = wide_callback;
    XResult<XLOPER12> answer = lumo::Excel(xlcAlert, one);
    EXPECT_EQ(answer.x.val.num, xlcAlert + 1);
    EXPECT_EQ(received_count, 1);
    // Read after the callback has been found, so that one more lookup would show.
    int lookups = fake::platform().lookups12;
    lumo::Excel(xlcAlert, one);
    EXPECT_EQ(fake::platform().lookups12, lookups) << "a found callback is not looked up again";
}

}  // namespace
