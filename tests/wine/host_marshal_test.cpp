// Calling registered procedures by their type text: each argument converted
// as Excel converts a value for its type letter, the answer converted back.
#include <gtest/gtest.h>

#include <string>

#include "support/host_testing.h"
#include "tests/failure.h"

namespace {

using host_testing::error;

struct Case {
    const char* formula;
    OPER expected;
};

// The cases call the functions the probe add-in registers, and each expected value follows from
// what the letters of a function's type text do to its arguments.
class Marshalling : public host_testing::ProbeTest {};

void expect_all(std::initializer_list<Case> cases)
{
    // EXPECT rather than ASSERT lets the remaining cases run after a mismatch, and the streamed
    // formula tells which one failed.
    for (const Case& c : cases)
        EXPECT_EQ(xlhost::evaluate(c.formula), c.expected) << c.formula;
}

TEST_F(Marshalling, LogicalArgumentAndResult)
{
    // Text is read as a logical name in either case or as a number, so "false" is FALSE and "1" is
    // TRUE, while "yes" is neither and gives #VALUE!. An omitted argument counts as FALSE. An
    // error argument gives #VALUE!, not the #NUM! that came in.
    expect_all({
        {"PROBE.NOT(TRUE)", OPER(false)},
        {"PROBE.NOT(0)", OPER(true)},
        {"PROBE.NOT(-2.5)", OPER(false)},
        {"PROBE.NOT(\"false\")", OPER(true)},
        {"PROBE.NOT(\"1\")", OPER(false)},
        {"PROBE.NOT(\"yes\")", error(xlerrValue)},
        {"PROBE.NOT()", OPER(true)},
        {"PROBE.NOT(PROBE.NULL())", error(xlerrValue)},
    });
}

TEST_F(Marshalling, DoubleAndIntegerArguments)
{
    // The arguments are a double, a 16-bit and a 32-bit integer. Fractions are cut toward zero:
    // "1.25", TRUE and 2.9 add up as 1.25 + 1 + 2 = 4.25, and -2.9 and -3.9 as -2 - 3 = -5. The
    // limits of each integer width pass, and one beyond them is #VALUE!, not a wrapped number.
    expect_all({
        {"PROBE.SUM(1.5, 2, 3)", OPER(6.5)},
        {"PROBE.SUM(\"1.25\", TRUE, 2.9)", OPER(4.25)},
        {"PROBE.SUM(0, -2.9, -3.9)", OPER(-5.0)},
        {"PROBE.SUM(0, 32767, 2147483647)", OPER(2147516414.0)},
        {"PROBE.SUM(0, -32768, -2147483648)", OPER(-2147516416.0)},
        {"PROBE.SUM(0, 32768, 0)", error(xlerrValue)},
        {"PROBE.SUM(0, 0, 2147483648)", error(xlerrValue)},
        {"PROBE.SUM(\"x\", 0, 0)", error(xlerrValue)},
        {"PROBE.SUM()", OPER(0.0)},
    });
}

TEST_F(Marshalling, IntegersAndDoublesMixedKeepTheirPlaces)
{
    // Each argument is multiplied by its position, so the last case is 1 + 4 + 9 + 16 + 25 = 55.
    // If the first and last arguments changed places it would be 39, which is why a plain sum
    // would not do here.
    expect_all({
        {"PROBE.WEIGH(1, 0, 0, 0, 0)", OPER(1.0)},
        {"PROBE.WEIGH(0, 1.5, 0, 0, 0)", OPER(3.0)},
        {"PROBE.WEIGH(0, 0, 1, 0, 0)", OPER(3.0)},
        {"PROBE.WEIGH(0, 0, 0, 0.25, 0)", OPER(1.0)},
        {"PROBE.WEIGH(0, 0, 0, 0, 0.5)", OPER(2.5)},
        {"PROBE.WEIGH(1, 2, 3, 4, 5)", OPER(55.0)},
    });
}

TEST_F(Marshalling, IntegerResultsKeepTheirSign)
{
    // Read as unsigned, the 32-bit result -42 would come back as 4294967254. Twice 1073741823 is
    // 2147483646, the largest even number a signed 32-bit result can hold.
    expect_all({
        {"PROBE.NEGATE(7)", OPER(-7.0)},
        {"PROBE.NEGATE(-32767)", OPER(32767.0)},
        {"PROBE.TWICE(-21)", OPER(-42.0)},
        {"PROBE.TWICE(1073741823)", OPER(2147483646.0)},
    });
}

TEST_F(Marshalling, TextArgumentsAndResult)
{
    // 200 characters leave room for exactly 55 more in a narrow text, whose length is held in one
    // byte. The two checks after the table lie on either side of that limit: 255 and 256.
    std::string long_text(200, 'x');
    // Numbers become text as a cell shows them, so 2636074363 keeps all its digits. Omitted
    // arguments are empty texts, and an array has no text form, so it gives #VALUE!.
    expect_all({
        {"PROBE.JOIN(\"a\", \"b\")", OPER("ab")},
        {"PROBE.JOIN(1.5, 2636074363)", OPER("1.52636074363")},
        {"PROBE.JOIN(TRUE, )", OPER("TRUE")},
        {"PROBE.JOIN()", OPER("")},
        {"PROBE.JOIN(PROBE.GRID(), \"\")", error(xlerrValue)},
    });
    EXPECT_EQ(xlhost::evaluate("PROBE.JOIN(\"" + long_text + "\", \"" + std::string(55, 'y') + "\")"),
              OPER((long_text + std::string(55, 'y')).c_str()));
    EXPECT_EQ(xlhost::evaluate("PROBE.JOIN(\"" + long_text + "\", \"" + std::string(56, 'y') + "\")"),
              error(xlerrValue))
        << "a returned text longer than 255 characters";
}

// The narrow code page is Latin-1: what lies beyond it becomes '?', one for a
// surrogate pair; a text past 255 narrow characters is no narrow text.
TEST_F(Marshalling, NarrowTextArgumentsAreLatin1OfAtMost255Characters)
{
    std::string longest(255, 'x');
    // Each of the 255 characters takes two UTF-16 code units, 510 in all, but becomes a single
    // '?'. The limit must therefore be applied after the conversion, or this text would be
    // refused.
    std::string pairs;
    for (int i = 0; i < 255; ++i)
        pairs += "😀";
    struct Case12 {
        std::string formula;
        OPER12 expected;
    };
    // The bytes C3 BF are the UTF-8 form of U+00FF, the last Latin-1 character, and Ā is U+0100,
    // the first one beyond it.
    const Case12 cases[] = {
        {"PROBE.JOIN(\"café\", \"東京\")", OPER12(u"café??")},
        {"PROBE.JOIN(\"😀\", \"\xC3\xBF\")", OPER12(u"?\u00FF")},
        {"PROBE.ECHO(\"Ā\")", OPER12(u"?")},
        {"PROBE.JOIN(\"" + longest + "\", \"\")", OPER12(std::u16string(255, u'x').c_str())},
        {"PROBE.JOIN(\"" + pairs + "\", \"\")", OPER12(std::u16string(255, u'?').c_str())},
        {"PROBE.JOIN(\"" + longest + "y\", \"\")", OPER12(lumo::xlerr{xlerrValue})},
        {"PROBE.TYPE(\"" + longest + "y\")", OPER12(lumo::xlerr{xlerrValue})},
        {"PROBE.REF(\"" + longest + "y\")", OPER12(lumo::xlerr{xlerrValue})},
        {"PROBE.BOX(\"" + longest + "y\")", OPER12(lumo::xlerr{xlerrValue})},
    };
    for (const Case12& c : cases)
        EXPECT_EQ(xlhost::evaluate12(c.formula), c.expected) << c.formula.substr(0, 60);
    // PROBE.BOX shows a message box when it runs, so an empty record proves that its case above
    // never reached the procedure.
    EXPECT_TRUE(xlhost::message_boxes().empty()) << "a text too long is refused without a call";
    EXPECT_EQ(xlhost::evaluate("PROBE.JOIN(\"café\", \"\")"), OPER("caf\xE9"));
}

TEST_F(Marshalling, ValueRecordsPassEveryValueAsItIs)
{
    // PROBE.TYPE answers the type code of the record it gets. An error is handed over as a record
    // here, where a logical or number argument would turn it into #VALUE!, so ECHO can return the
    // #NAME? of an unknown function.
    expect_all({
        {"PROBE.TYPE(1)", OPER(static_cast<double>(xltypeNum))},
        {"PROBE.TYPE(\"x\")", OPER(static_cast<double>(xltypeStr))},
        {"PROBE.TYPE(TRUE)", OPER(static_cast<double>(xltypeBool))},
        {"PROBE.TYPE(PROBE.NULL())", OPER(static_cast<double>(xltypeErr))},
        {"PROBE.TYPE(PROBE.GRID())", OPER(static_cast<double>(xltypeMulti))},
        {"PROBE.ECHO(\"x\")", OPER("x")},
        {"PROBE.REF(2)", OPER(2.0)},
        {"PROBE.ECHO(NOPE())", error(xlerrName)},
    });
    OPER grid(2, 2);
    grid(0, 0) = "a";
    grid(0, 1) = "b";
    grid(1, 0) = "c";
    grid(1, 1) = "d";
    EXPECT_EQ(xlhost::evaluate("PROBE.ECHO(PROBE.GRID())"), grid);
}

TEST_F(Marshalling, NullResultsAreNumErrors)
{
    EXPECT_EQ(xlhost::evaluate("PROBE.NULL()"), error(xlerrNum));
}

TEST_F(Marshalling, AResultMarkedForExcelToFreeIsGivenBack)
{
    EXPECT_EQ(xlhost::evaluate("PROBE.NAME()"), OPER(probe_path().c_str()));
    // Text handed out as Excel's memory stays in leaks() until it is freed, so an empty list shows
    // that the marked result was released.
    EXPECT_TRUE(xlhost::leaks().empty());
}

TEST_F(Marshalling, MoreArgumentsThanTheTypeTextDeclaresAreValueErrors)
{
    EXPECT_EQ(xlhost::evaluate("PROBE.TWICE(1, 2)"), error(xlerrValue));
}

TEST_F(Marshalling, ATypeLetterTheStandInCannotPassFailsTheEvaluation)
{
    // Registering does not check that each type letter can be passed. The id is issued, and the
    // error comes only when a formula calls the function. In "JK" the first letter is the result
    // and the K belongs to the argument.
    OPER module(probe_path().c_str());
    OPER procedure("probe_twice");
    OPER type("JK");
    OPER name("PROBE.ARRAY");
    XLOPER* args[] = {&module, &procedure, &type, &name};
    XLOPER id;
    ASSERT_EQ(Excel4v(xlfRegister, &id, 4, args), xlretSuccess);
    // A refused registration also returns xlretSuccess, with an error value as its result, so the
    // type has to be checked as well.
    ASSERT_EQ(id.xltype, xltypeNum);
    EXPECT_EQ(failure_of([] { xlhost::evaluate("PROBE.ARRAY(1)"); }),
              "type letter 'K' of type text \"JK\" is not one the stand-in can pass");
}

}  // namespace
