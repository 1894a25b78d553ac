// What the stand-in answers to the C API calls the framework makes, in both
// widths.
#include <gtest/gtest.h>

#include <vector>

#include "support/host_testing.h"

namespace {

using host_testing::call;
using host_testing::error;

class Answers : public host_testing::StandInTest {};

TEST_F(Answers, ConcatenateJoinsTheTextsOfItsArguments)
{
    EXPECT_EQ(call(xlfConcatenate, {OPER("Z:\\a.chm"), OPER("!"), OPER(2636074363.0)}), OPER("Z:\\a.chm!2636074363"));
    EXPECT_EQ(call(xlfConcatenate, {OPER("x"), OPER(0.5), OPER(true), OPER(-3.0)}), OPER("x0.5TRUE-3"));
    // Numbers join as Excel's general format shows them: 1e15 becomes 1E+15, 4294967295 keeps its
    // digits, and 0.1 + 0.2 loses its binary remainder and becomes 0.3.
    EXPECT_EQ(call(xlfConcatenate, {OPER(1e15), OPER(4294967295.0), OPER(0.1 + 0.2)}), OPER("1E+154294967295" "0.3"));
    // With several errors among the arguments the first one is the answer, here #N/A and not
    // #NUM!.
    EXPECT_EQ(call(xlfConcatenate, {OPER("a"), error(xlerrNA), error(xlerrNum)}), error(xlerrNA));
    // 200 and 56 characters make 256, one more than the 255 that the length byte of a narrow text
    // can count.
    EXPECT_EQ(call(xlfConcatenate, {OPER(std::string(200, 'x').c_str()), OPER(std::string(56, 'y').c_str())}),
              error(xlerrValue))
        << "longer than a narrow text";
    call(xlfConcatenate, {}, xlretInvCount);
}

TEST_F(Answers, TextWithTheAtFormatIsTheTextOfTheValue)
{
    EXPECT_EQ(call(xlfText, {OPER(1.25), OPER("@")}), OPER("1.25"));
    EXPECT_EQ(call(xlfText, {OPER("abc"), OPER("@")}), OPER("abc"));
    EXPECT_EQ(call(xlfText, {OPER(false), OPER("@")}), OPER("FALSE"));
    EXPECT_EQ(call(xlfText, {error(xlerrDiv0), OPER("@")}), error(xlerrDiv0));
    EXPECT_EQ(call(xlfText, {OPER(1.25), OPER("0.00")}), error(xlerrValue)) << "the only format known here";
    call(xlfText, {OPER(1.0)}, xlretInvCount);
}

TEST_F(Answers, AlertsAreRecordedAndAnsweredTrue)
{
    EXPECT_EQ(call(xlcAlert, {OPER("first\nline two")}), OPER(true));
    EXPECT_EQ(call(xlcAlert, {OPER(42.0), OPER(2.0)}), OPER(true));
    call(xlcAlert, {}, xlretInvCount);
    // The call without arguments was refused and left no alert, and the number 42 is recorded as
    // its text.
    EXPECT_EQ(xlhost::alerts(), (std::vector<std::string>{"first\nline two", "42"}));
}

TEST_F(Answers, UnknownFunctionNumbersAndTooManyArgumentsAreRefused)
{
    call(12345, {}, xlretInvXlfn);
    // 31 arguments are one over the narrow limit of 30; the next line shows that exactly 30 still
    // pass.
    call(xlfConcatenate, std::vector<OPER>(31, OPER("x")), xlretInvCount);
    EXPECT_EQ(call(xlfConcatenate, std::vector<OPER>(30, OPER("x"))), OPER(std::string(30, 'x').c_str()));
}

TEST_F(Answers, EveryCallIsRecordedWithItsArgumentsCodeAndAnswer)
{
    call(xlfConcatenate, {OPER("a"), OPER(1.0)});
    call(12345, {OPER(true)}, xlretInvXlfn);
    std::vector<xlhost::Call> calls = xlhost::calls();
    // The order is concatenate, its xlFree, call 12345, its xlFree. The refused call is therefore
    // at index 2, and it is recorded with its arguments although nothing was carried out.
    ASSERT_EQ(calls.size(), 4u) << "each call and its xlFree";
    EXPECT_EQ(calls[0].xlfn, xlfConcatenate);
    EXPECT_FALSE(calls[0].wide);
    EXPECT_EQ(calls[0].args, (std::vector<OPER>{OPER("a"), OPER(1.0)}));
    EXPECT_EQ(calls[0].result, OPER("a1"));
    EXPECT_EQ(calls[1].xlfn, xlFree);
    EXPECT_EQ(calls[2].code, xlretInvXlfn);
    EXPECT_EQ(calls[2].args, std::vector<OPER>{OPER(true)});
    EXPECT_EQ(xlhost::calls(xlfConcatenate).size(), 1u);
}

// A wide call's texts stay UTF-16 code units as they are, a lone surrogate
// too, up to the wide limit of 32,767.
TEST_F(Answers, WideConcatenateKeepsEveryCodeUnit)
{
    // 0xD800 is the first half of a surrogate pair, here without its second half. A conversion to
    // UTF-8 and back would be apt to lose or replace it.
    const char16_t lone[] = {u'a', 0xD800, u'b', 0};
    auto concatenate = [](std::vector<OPER12> args) {
        std::vector<XLOPER12*> pointers;
        for (OPER12& arg : args)
            pointers.push_back(&arg);
        XLOPER12 result;
        EXPECT_EQ(xlhost::wide_call(nullptr, xlfConcatenate, static_cast<int>(pointers.size()), pointers.data(), &result),
                  xlretSuccess);
        OPER12 copy(result);
        XLOPER12* freed[] = {&result};
        xlhost::wide_call(nullptr, xlFree, 1, freed, nullptr);
        return copy;
    };
    EXPECT_EQ(concatenate({OPER12(lone), OPER12(u"東京😀")}), OPER12((std::u16string(lone) + u"東京😀").c_str()));
    std::u16string half(16384, u'x');
    // 16,384 and 16,383 units make 32,767, which just fits. Two full halves below make 32,768 and
    // answer #VALUE!.
    EXPECT_EQ(concatenate({OPER12(half.c_str()), OPER12(half.substr(1).c_str())}),
              OPER12(std::u16string(32767, u'x').c_str()));
    EXPECT_EQ(concatenate({OPER12(half.c_str()), OPER12(half.c_str())}), OPER12(lumo::xlerr{xlerrValue}));
    EXPECT_TRUE(xlhost::leaks().empty());
}

TEST_F(Answers, NarrowTextsAreLatin1AndRecordedInUtf8)
{
    // Byte E9 is é in Latin-1. The answer returns the same single byte, while the recorded alert
    // holds the two bytes that UTF-8 uses for it.
    EXPECT_EQ(call(xlfConcatenate, {OPER("caf\xE9"), OPER(" \xFF")}), OPER("caf\xE9 \xFF"));
    EXPECT_EQ(call(xlcAlert, {OPER("caf\xE9")}), OPER(true));
    EXPECT_EQ(xlhost::alerts(), std::vector<std::string>{"café"});
}

TEST_F(Answers, WideCallsAnswerInTheWideWidth)
{
    std::u16string text = u"wide ";
    OPER12 first(text.c_str());
    OPER12 second(7.0);
    XLOPER12* args[] = {&first, &second};
    XLOPER12 result;
    ASSERT_EQ(xlhost::wide_call(reinterpret_cast<const void*>(&xlhost::wide_call), xlfConcatenate, 2, args, &result),
              xlretSuccess);
    EXPECT_EQ(OPER12(result), OPER12(u"wide 7"));
    XLOPER12* freed[] = {&result};
    xlhost::wide_call(nullptr, xlFree, 1, freed, nullptr);
    EXPECT_TRUE(xlhost::leaks().empty());
    // The first record is the concatenation; the xlFree made above comes after it.
    xlhost::Call call = xlhost::calls().front();
    EXPECT_TRUE(call.wide);
    EXPECT_EQ(call.args12.size(), 2u);
    EXPECT_EQ(call.result12, OPER12(u"wide 7"));
}

// A table with a title, a check box per initial value and an OK and a Cancel button.
OPER dialog_table(std::vector<double> initial)
{
    OPER table(1, 7);
    table(0, 5) = "Dialog";
    // Row 0 is the dialog itself, so the check box for initial value i lands in row i + 1, and the
    // two buttons follow the last box.
    for (double value : initial) {
        OPER row(1, 7);
        row(0, 0) = 13.0;
        row(0, 5) = "Check";
        row(0, 6) = value;
        table.push_back(row);
    }
    for (double code : {2.0, 3.0}) {
        OPER row(1, 7);
        row(0, 0) = code;
        table.push_back(row);
    }
    return table;
}

TEST_F(Answers, DialogsAnswerAsScripted)
{
    // Three boxes give six rows: the title in row 0, the boxes in rows 1 to 3, OK in row 4 and
    // Cancel in row 5. Counted from one, OK is the fifth row, which is the 5 expected below.
    OPER table = dialog_table({1, 0, 4});
    // The first answer sets two of the three boxes, the second sets none, and the third cancels.
    // The fourth dialog finds nothing scripted.
    xlhost::answer_dialog_ok({false, true});
    xlhost::answer_dialog_ok();
    xlhost::answer_dialog_cancel();

    OPER confirmed = call(xlfDialogBox, {table});
    OPER expected = table;
    expected(0, 6) = 5.0;  // the OK button's row
    expected(1, 6) = OPER(false);
    expected(2, 6) = OPER(true);
    expected(3, 6) = OPER(true);  // past the scripted states: the initial state
    EXPECT_EQ(confirmed, expected);

    OPER unchanged = call(xlfDialogBox, {table});
    // Without scripted states each box answers its initial value as a logical: 1 gives TRUE and 0
    // gives FALSE.
    EXPECT_EQ(unchanged(1, 6), OPER(true));
    EXPECT_EQ(unchanged(2, 6), OPER(false));

    EXPECT_EQ(call(xlfDialogBox, {table}), OPER(false));
    EXPECT_EQ(call(xlfDialogBox, {table}), OPER(false)) << "unscripted dialogs are cancelled";
    // Cancelled dialogs are recorded too, which makes four. Equal tables also show that the
    // answers were not written into the caller's table.
    EXPECT_EQ(xlhost::dialogs(), std::vector<OPER>(4, table));
    EXPECT_EQ(call(xlfDialogBox, {OPER("no table")}), error(xlerrValue));
}

}  // namespace
