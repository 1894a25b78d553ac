// Scripted behaviour: return codes for a function number, another answer
// value, an older version, and message boxes answered as a user would.
#include <gtest/gtest.h>

#include <windows.h>

#include "support/host_testing.h"

namespace {

using host_testing::error;

class Script : public host_testing::StandInTest {};

TEST_F(Script, AFunctionNumberAnswersTheGivenReturnCode)
{
    xlhost::set_return_code(xlGetName, xlretFailed);
    XLOPER name;
    // A type set beforehand shows whether the failed call wrote to its result.
    name.xltype = xltypeMissing;
    EXPECT_EQ(Excel4v(xlGetName, &name, 0, nullptr), xlretFailed);
    EXPECT_EQ(name.xltype, xltypeMissing) << "the result is left alone";
    EXPECT_EQ(xlhost::calls(xlGetName).at(0).code, xlretFailed);

    // Setting xlretSuccess brings back the normal answer. The name is then Excel's memory and has
    // to be returned with xlFree.
    xlhost::set_return_code(xlGetName, xlretSuccess);
    ASSERT_EQ(Excel4v(xlGetName, &name, 0, nullptr), xlretSuccess);
    XLOPER* args[] = {&name};
    Excel4v(xlFree, nullptr, 1, args);
}

TEST_F(Script, AFunctionNumberAnswersTheGivenValue)
{
    xlhost::set_answer(xlfRegister, OPER("not an id"));
    XLOPER result;
    ASSERT_EQ(Excel4v(xlfRegister, &result, 0, nullptr), xlretSuccess);
    // The text is compared before xlFree, since the record may not be read after its memory has
    // gone back.
    EXPECT_EQ(OPER(result), OPER("not an id"));
    EXPECT_EQ(xlhost::leaks().size(), 1u) << "handed out as Excel's memory";
    XLOPER* args[] = {&result};
    Excel4v(xlFree, nullptr, 1, args);

    // Once cleared, the function number is handled normally again: a registration without
    // arguments succeeds as a call but answers #VALUE!.
    xlhost::clear_answer(xlfRegister);
    ASSERT_EQ(Excel4v(xlfRegister, &result, 0, nullptr), xlretSuccess);
    EXPECT_EQ(OPER(result), error(xlerrValue));
}

TEST_F(Script, ScriptedValuesReachWideCallsInTheWideWidth)
{
    // The scripted value is given as a narrow OPER, and the wide caller must receive it converted
    // to a wide record.
    xlhost::set_answer(xlfConcatenate, OPER("fixed"));
    XLOPER12 result;
    ASSERT_EQ(xlhost::wide_call(nullptr, xlfConcatenate, 0, nullptr, &result), xlretSuccess);
    EXPECT_EQ(OPER12(result), OPER12(u"fixed"));
    XLOPER12* args[] = {&result};
    xlhost::wide_call(nullptr, xlFree, 1, args, nullptr);
}

TEST_F(Script, TheVersionIsExcel2007sUnlessToldOtherwise)
{
    // The high byte is the major version: 0x0C is 12, Excel 2007, and 0x0B is 11.
    EXPECT_EQ(XLCallVer(), 0x0C00);
    xlhost::set_version(0x0B00);
    EXPECT_EQ(XLCallVer(), 0x0B00);
    xlhost::reset();
    EXPECT_EQ(XLCallVer(), 0x0C00);
}

TEST_F(Script, MessageBoxesAreAnsweredInTurnThenWithTheDefault)
{
    // Queued answers are used up in order, one per box. The third box finds the queue empty and
    // gets the default, which is IDOK until it is changed below.
    xlhost::answer_message_box(IDCANCEL);
    xlhost::answer_message_box(IDOK);
    EXPECT_EQ(MessageBoxA(nullptr, "first", "Error", MB_OKCANCEL | MB_ICONERROR), IDCANCEL);
    EXPECT_EQ(MessageBoxA(nullptr, "second", "Error", MB_OKCANCEL), IDOK);
    EXPECT_EQ(MessageBoxA(nullptr, "third", "Note", MB_OK), IDOK);
    xlhost::set_default_message_box_answer(IDCANCEL);
    EXPECT_EQ(MessageBoxA(nullptr, "fourth", "Note", MB_OK), IDCANCEL);

    std::vector<xlhost::Box> boxes = xlhost::message_boxes();
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0].text, "first");
    EXPECT_EQ(boxes[0].caption, "Error");
    // 0x11 is MB_OKCANCEL (0x01) combined with MB_ICONERROR (0x10).
    EXPECT_EQ(boxes[0].style, 0x11u);
    EXPECT_EQ(boxes[0].answer, IDCANCEL);
    EXPECT_EQ(boxes[2].caption, "Note");
    EXPECT_EQ(boxes[2].answer, IDOK);
}

TEST_F(Script, MessageBoxTextsInTheNarrowCodePageAreRecordedInUtf8)
{
    // The bytes FC, DF and E9 are ü, ß and é in Latin-1. Each takes two bytes in the recorded
    // UTF-8.
    MessageBoxA(nullptr, "Gr\xFC\xDF", "Caf\xE9", MB_OK);
    std::vector<xlhost::Box> boxes = xlhost::message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Grüß");
    EXPECT_EQ(boxes[0].caption, "Café");
}

TEST_F(Script, AnAddInsMessageBoxesReachTheStandInToo)
{
    xlhost::LoadedAddIn probe("probe.xll");
    // The functions exist only after xlAutoOpen has registered them, so this must come before the
    // formula is evaluated.
    ASSERT_EQ(xlhost::entry("xlAutoOpen"), 1);
    xlhost::answer_message_box(IDCANCEL);
    EXPECT_EQ(xlhost::evaluate("PROBE.BOX(\"from the add-in\")"), OPER(static_cast<double>(IDCANCEL)));
    ASSERT_EQ(xlhost::message_boxes().size(), 1u);
    EXPECT_EQ(xlhost::message_boxes()[0].text, "from the add-in");
    EXPECT_EQ(xlhost::message_boxes()[0].caption, "Probe");
}

}  // namespace
