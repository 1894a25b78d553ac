// Formulas in the stand-in: literals (texts in UTF-8), array constants, +,
// names and ranges, function calls by function text, omitted arguments, and the
// messages for malformed formulas.
#include <gtest/gtest.h>

#include <string>

#include "support/host_testing.h"
#include "tests/failure.h"

namespace {

using host_testing::call;
using host_testing::error;

struct Case {
    const char* formula;
    OPER expected;
};

// Gives each test the probe add-in, so that formulas can call the PROBE functions, and its path
// through probe_path.
class Formula : public host_testing::ProbeTest {};

TEST_F(Formula, EvaluatesLiteralsSumsAndCalls)
{
    // Function names match in any case, FALSE counts as 0 and a text that reads as a number is
    // added as one. An omitted argument is still passed, as a missing value: PROBE.SUM(1,,3) makes
    // 4. Empty brackets give PROBE.TYPE its one argument as missing, but a comma in them makes two
    // arguments and so #VALUE!.
    const Case cases[] = {
        {"1+2", OPER(3.0)},
        {"=1.5 + .5", OPER(2.0)},
        {"1E3+2.5e-1", OPER(1000.25)},
        {"\"a\"\"b\"", OPER("a\"b")},
        {"\"\"", OPER("")},
        {"TRUE", OPER(true)},
        {"false+1", OPER(1.0)},
        {"\"2\"+1", OPER(3.0)},
        {"(1+2)+(3)", OPER(6.0)},
        {"probe.twice(2)", OPER(4.0)},
        {"PROBE.TWICE(PROBE.TWICE(1)+1)+1", OPER(7.0)},
        {"PROBE.SUM(1,,3)", OPER(4.0)},
        {"PROBE.TYPE()", OPER(static_cast<double>(xltypeMissing))},
        {"PROBE.TYPE( , )", error(xlerrValue)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(xlhost::evaluate(c.formula), c.expected) << c.formula;
}

TEST_F(Formula, ArrayConstantsAreRowsOfLiterals)
{
    // Commas separate the cells of a row and semicolons the rows, so the constant below has to
    // give two rows of two with the types kept apart.
    OPER grid(2, 2);
    grid(0, 0) = 1.0;
    grid(0, 1) = "a";
    grid(1, 0) = OPER(true);
    grid(1, 1) = -0.5;
    EXPECT_EQ(xlhost::evaluate("{1, \"a\"; TRUE, -0.5}"), grid);
    OPER column(3, 1);
    for (std::size_t i = 0; i < 3; ++i)
        column[i] = static_cast<double>(i + 1);
    EXPECT_EQ(xlhost::evaluate("{1;2;3}"), column);
    // Braces around one value still make an array of one cell, not the plain text.
    OPER single(1, 1);
    single[0] = "only";
    EXPECT_EQ(xlhost::evaluate("{\"only\"}"), single);
    EXPECT_EQ(xlhost::evaluate("PROBE.TYPE({1,2})"), OPER(static_cast<double>(xltypeMulti)));
}

TEST_F(Formula, SumsPassOnTheFirstErrorAndRejectWhatIsNoNumber)
{
    // Errors pass from left to right: in the third case NOPE() comes first, so its #NAME? wins
    // over the #NUM! after it. A grid is not added cell by cell but refused as a whole.
    const Case cases[] = {
        {"\"x\"+1", error(xlerrValue)},
        {"PROBE.NULL()+1", error(xlerrNum)},
        {"1+NOPE()+PROBE.NULL()", error(xlerrName)},
        {"PROBE.GRID()+1", error(xlerrValue)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(xlhost::evaluate(c.formula), c.expected) << c.formula;
}

TEST_F(Formula, UnknownNamesAreNameErrors)
{
    EXPECT_EQ(xlhost::evaluate("NOPE(1)"), error(xlerrName));
    EXPECT_EQ(xlhost::evaluate("A1"), error(xlerrName)) << "A1 names the subject cell only in batch runs";
    EXPECT_EQ(xlhost::evaluate("a:a"), error(xlerrName)) << "A:A names the batch column only in batch runs";
    EXPECT_EQ(xlhost::evaluate("PROBE.COMMAND()"), error(xlerrName)) << "a command is no worksheet function";
}

// A cell holds 32,767 UTF-16 code units: a character beyond the Basic
// Multilingual Plane takes two of them, one of Latin-1 or CJK one.
TEST_F(Formula, TextLiteralsAreUtf8AndLongerThanACellsTextAreValueErrors)
{
    // 16,383 pairs are 32,766 code units, which leaves room for é but not for another 😀. The
    // UTF-16 copy is built alongside, since the expected value is made from that.
    std::string pairs;
    std::u16string pairs16;
    for (int i = 0; i < 16383; ++i) {
        pairs += "😀";
        pairs16 += u"😀";
    }
    struct Literal {
        std::string text;
        OPER12 expected;
    };
    const Literal cases[] = {
        {"東京 café", OPER12(u"東京 café")},
        {std::string(32767, 'x'), OPER12(std::u16string(32767, u'x').c_str())},
        {std::string(32768, 'x'), OPER12(lumo::xlerr{xlerrValue})},
        {pairs + "é", OPER12((pairs16 + u"é").c_str())},
        {pairs + "😀", OPER12(lumo::xlerr{xlerrValue})},
        {"\xFF not UTF-8 \xE6\x9D", OPER12(u"\uFFFD not UTF-8 \uFFFD")},
    };
    for (const Literal& c : cases)
        EXPECT_EQ(xlhost::evaluate12("\"" + c.text + "\""), c.expected) << c.text.substr(0, 40);
    // The same kind of literal is fine in the wide results above; only turning it into a narrow
    // value, which holds at most 255 characters, makes it an error.
    EXPECT_EQ(xlhost::evaluate("\"" + std::string(256, 'x') + "\""), error(xlerrValue))
        << "the narrow view of a text past 255 characters";
    EXPECT_EQ(xlhost::evaluate12("\"東京\"+1"), OPER12(lumo::xlerr{xlerrValue}));
}

// The add-in's EVALUATE: its text calculated as a cell's formula, the answer in the caller's width. PROBE.NAME calls
// back into the stand-in while it answers.
TEST_F(Formula, EvaluateCalculatesATextFormulaAsACellWould)
{
    // These formulas travel as narrow texts, so the é is the single Latin-1 byte \xE9 and not
    // UTF-8. Malformed and empty formulas answer #VALUE! here, whereas xlhost::evaluate throws on
    // them.
    const Case cases[] = {
        {"=PROBE.TWICE(2)", OPER(4.0)},
        {"probe.twice(2)+1", OPER(5.0)},
        {"PROBE.JOIN(\"caf\xE9\", \"!\")", OPER("caf\xE9!")},
        {"PROBE.NAME()", OPER(probe_path().c_str())},
        {"NOT.REGISTERED(1)", error(xlerrName)},
        {"A1", error(xlerrName)},
        {"1+", error(xlerrValue)},
        {"PROBE.TWICE(2", error(xlerrValue)},
        {"", error(xlerrValue)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(call(xlfEvaluate, {OPER(c.formula)}), c.expected) << c.formula;
    EXPECT_EQ(call(xlfEvaluate, {OPER(2.0)}), error(xlerrValue)) << "a formula is a text";
    // The last argument is the return code expected: with no argument or two the callback itself
    // refuses the count.
    call(xlfEvaluate, {}, xlretInvCount);
    call(xlfEvaluate, {OPER("1"), OPER("2")}, xlretInvCount);

    OPER12 formula(u"\"東京\"");
    XLOPER12* args[] = {&formula};
    XLOPER12 result;
    ASSERT_EQ(xlhost::wide_call(nullptr, xlfEvaluate, 1, args, &result), xlretSuccess);
    EXPECT_EQ(OPER12(result), OPER12(u"東京"));
    // The result has to go back through xlFree, and only after the comparison has read it;
    // otherwise the check for leaks below would find its text.
    XLOPER12* freed[] = {&result};
    xlhost::wide_call(nullptr, xlFree, 1, freed, nullptr);
    EXPECT_TRUE(xlhost::leaks().empty());
}

// Excel's own functions come before an add-in's registration of the same name; the stand-in cannot compute them,
// so it answers a text that says which one answered, without evaluating the arguments (PROBE.LEAK would leak).
TEST_F(Formula, BuiltInFunctionsAnswerForThemselvesBeforeAnyRegistration)
{
    xlhost::add_built_in("Probe.Twice");
    xlhost::add_built_in("REGEXTEST");
    EXPECT_EQ(xlhost::evaluate("PROBE.TWICE(2)"), OPER("Probe.Twice (built in)"));
    EXPECT_EQ(xlhost::evaluate("regextest(\"a\", PROBE.LEAK())"), OPER("REGEXTEST (built in)"));
    EXPECT_EQ(xlhost::evaluate("PROBE.SUM(1, 2, 3)"), OPER(6.0));
    EXPECT_EQ(call(xlfEvaluate, {OPER("=REGEXTEST(\"a\", \"a\")")}), OPER("REGEXTEST (built in)"));
    host_testing::TemporaryFile lines("a\nb\n");
    // The built-in's answer is a text like any other and can be an argument: PROBE.JOIN puts each
    // line of the file behind it.
    EXPECT_EQ(xlhost::batch("PROBE.JOIN(REGEXTEST(A1), A1)", lines.path, 2),
              "REGEXTEST (built in)a\nREGEXTEST (built in)b\n");
    EXPECT_TRUE(xlhost::leaks().empty());
    EXPECT_NE(xlhost::function_wizard().find("PROBE.TWICE(Long)"), std::string::npos) << "the registration stays";
    EXPECT_EQ(xlhost::function_wizard().find("REGEXTEST"), std::string::npos)
        << "built-in functions are no registrations";

    xlhost::reset();
    EXPECT_EQ(xlhost::evaluate("REGEXTEST(\"a\", \"a\")"), error(xlerrName)) << "a reset forgets them";
}

TEST_F(Formula, MalformedFormulasNameWhatWasExpectedAndWhere)
{
    // Positions start at 1 and count characters, not bytes: in "東京" 京 the last character is the
    // sixth, although it begins at the tenth byte. Blanks between parts are skipped before the
    // position is taken, as in 1 2, but none may follow the colon of a range. The first row of an
    // array sets the width, so {1,2;3} fails where its second row ends.
    const std::pair<const char*, const char*> cases[] = {
        {"", "formula: expected a value at position 1, found the end: "},
        {"1+", "formula: expected a value at position 3, found the end: 1+"},
        {"1 2", "formula: expected '+' or the end of the formula at position 3, found '2': 1 2"},
        {"\"abc", "formula: expected '\"' closing the text at position 5, found the end: \"abc"},
        {"F(1", "formula: expected ')' at position 4, found the end: F(1"},
        {"F(1;2)", "formula: expected ')' at position 4, found ';': F(1;2)"},
        {"(1+2", "formula: expected ')' at position 5, found the end: (1+2"},
        {"1*2", "formula: expected '+' or the end of the formula at position 2, found '*': 1*2"},
        {"-x", "formula: expected a value at position 1, found '-': -x"},
        {"\"東京\" 京", "formula: expected '+' or the end of the formula at position 6, found '京': \"東京\" 京"},
        {"{1,2;3}", "formula: expected a row of 2 values at position 7, found '}': {1,2;3}"},
        {"{1,A1}", "formula: expected a number, a text, TRUE or FALSE at position 4, found 'A': {1,A1}"},
        {"{1,2", "formula: expected '}' at position 5, found the end: {1,2"},
        {"F(A:)", "formula: expected a name after ':' at position 5, found ')': F(A:)"},
        {"A: A", "formula: expected a name after ':' at position 3, found ' ': A: A"},
        {"{A:A}", "formula: expected a number, a text, TRUE or FALSE at position 2, found 'A': {A:A}"},
    };
    // xlhost::evaluate reports a malformed formula by throwing, and failure_of returns the
    // message, which is compared in full, together with the formula quoted at its end.
    for (const auto& [formula, message] : cases)
        EXPECT_EQ(failure_of([&] { xlhost::evaluate(formula); }), message) << formula;
}

}  // namespace
