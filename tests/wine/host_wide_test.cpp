// The wide callback and the wide registrations: a program that includes
// wide_callback.h exports MdCallBack12 as Excel's executable does, the add-in
// finds it there and registers its wide functions through it, and the
// stand-in calls them by their wide type letters.
#include <gtest/gtest.h>

#include <string>

#include "support/host_testing.h"
#include "support/wide_callback.h"
#include "tests/failure.h"

namespace {

OPER12 error12(int code)
{
    return OPER12(lumo::xlerr{code});
}

// The parameter turns integer constants such as xltypeNum into a double, so the cases can pass
// type codes directly and still compare with a number record.
OPER12 number12(double n)
{
    return OPER12(n);
}

// CJK, Latin-1 and a character beyond the Basic Multilingual Plane, which
// UTF-16 holds as a surrogate pair.
constexpr const char* unicode = "東京 café 😀";
// The same text in UTF-16: formulas are written in UTF-8, while wide values hold UTF-16, so a test
// needs both forms.
constexpr const char16_t* unicode16 = u"東京 café 😀";

// The formula's text literal of a text without quotation marks.
std::string literal(const std::string& text)
{
    return "\"" + text + "\"";
}

// The formula is a std::string, not a literal, because many cases are put together at run time.
struct Case {
    std::string formula;
    OPER12 expected;
};

void expect_all(const std::vector<Case>& cases)
{
    // Some formulas hold texts of 32767 characters, so a failure message shows only the first 80
    // bytes.
    for (const Case& c : cases)
        EXPECT_EQ(xlhost::evaluate12(c.formula), c.expected) << c.formula.substr(0, 80);
}

class WideCallback : public host_testing::ProbeTest {};

TEST_F(WideCallback, TheAddInFindsItInTheExecutableAndIsKnownAsTheCaller)
{
    // PROBE.WIDE answers the length of the add-in's path. The number of bytes equals the number of
    // UTF-16 code units as long as the path is ASCII.
    EXPECT_EQ(xlhost::evaluate("PROBE.WIDE()"), OPER(static_cast<double>(probe_path().size())));
    std::vector<xlhost::Call> names = xlhost::calls(xlGetName);
    ASSERT_FALSE(names.empty());
    // The last recorded xlGetName call is the one this formula made, so it must be marked wide and
    // hold the path as a wide result.
    EXPECT_TRUE(names.back().wide);
    std::string path = probe_path();
    EXPECT_EQ(names.back().result12, OPER12(std::u16string(path.begin(), path.end()).c_str()));
    EXPECT_TRUE(xlhost::leaks().empty());
}

TEST_F(WideCallback, RegistrationsThroughItAreWideAndMarkedThreadSafeByDollar)
{
    int seen = 0;
    for (const xlhost::Registration& r : xlhost::registrations()) {
        // Narrow registrations are skipped, as are wide ones too short to include a type text and
        // a function name.
        if (!r.call.wide || r.call.args12.size() < 4)
            continue;
        const OPER12& type = r.call.args12[2];
        bool dollar = lumo::text_view(type).ends_with(u'$');
        EXPECT_EQ(r.thread_safe, dollar) << static_cast<double>(r.id);
        ++seen;
    }
    // The count guards against a loop that checks nothing. It has to be changed whenever the probe
    // gains or loses a wide registration.
    EXPECT_EQ(seen, 14) << "every wide function of the probe";
    EXPECT_FALSE(xlhost::registrations().front().call.wide) << "the narrow ones stay narrow";
}

class WideMarshalling : public host_testing::ProbeTest {};

TEST_F(WideMarshalling, RecordsPassEveryValueAsItIs)
{
    OPER12 grid(2, 2);
    grid(0, 0) = u"a";
    grid(0, 1) = u"b";
    grid(1, 0) = u"c";
    grid(1, 1) = u"d";
    // An omitted argument arrives as xltypeMissing and an error as itself, since a record can hold
    // either. PROBE.WECHO takes one argument, so a second gives #VALUE!.
    expect_all({
        {"PROBE.WTYPE(1)", number12(xltypeNum)},
        {"PROBE.WTYPE(\"x\")", number12(xltypeStr)},
        {"PROBE.WTYPE(TRUE)", number12(xltypeBool)},
        {"PROBE.WTYPE(NOPE())", number12(xltypeErr)},
        {"PROBE.WTYPE()", number12(xltypeMissing)},
        {"PROBE.WTYPE(PROBE.GRID())", number12(xltypeMulti)},
        {"PROBE.WECHO(-2.5)", number12(-2.5)},
        {"PROBE.WECHO(FALSE)", OPER12(false)},
        {"PROBE.WECHO(PROBE.NULL())", error12(xlerrNum)},
        {"PROBE.WECHO(PROBE.GRID())", grid},
        {"PROBE.WECHO(" + literal(unicode) + ")", OPER12(unicode16)},
        {"PROBE.WREF(" + literal(unicode) + ")", OPER12(unicode16)},
        {"PROBE.WREF(PROBE.GRID())", grid},
        {"PROBE.WECHO(1, 2)", error12(xlerrValue)},
    });
}

TEST_F(WideMarshalling, TerminatedAndCountedTextsInBothDirections)
{
    // Both functions run the same cases, so the way a text is handed over must make no difference
    // to the result.
    for (const char* join : {"PROBE.WJOIN", "PROBE.WCOUNTED"}) {
        auto f = [&](const std::string& first, const std::string& second) {
            return std::string(join) + "(" + first + ", " + second + ")";
        };
        // A number and a logical are turned into text first, giving "1.5TRUE". Omitted arguments
        // are empty texts. An error or an array has no text form and gives #VALUE!, whatever the
        // error was.
        expect_all({
            {f(literal("東京 "), literal("café 😀")), OPER12(unicode16)},
            {f("1.5", "TRUE"), OPER12(u"1.5TRUE")},
            {f("", ""), OPER12(u"")},
            {f(literal("a"), "NOPE()"), error12(xlerrValue)},
            {f("PROBE.GRID()", literal("")), error12(xlerrValue)},
        });
    }
}

TEST_F(WideMarshalling, TextsOfUpTo32767CodeUnitsPassBothWays)
{
    std::string longest(32767, 'x');
    std::string pairs;
    // 16383 surrogate pairs are 32766 code units, one short of the limit. Adding "a" makes 32767,
    // which passes, and adding another pair makes 32768, which is refused. The limit therefore
    // counts code units, not characters.
    for (int i = 0; i < 16383; ++i)
        pairs += "😀";
    std::u16string pairs16;
    for (int i = 0; i < 16383; ++i)
        pairs16 += u"😀";
    for (const char* join : {"PROBE.WJOIN", "PROBE.WCOUNTED"}) {
        std::string f(join);
        expect_all({
            {f + "(" + literal(longest) + ", \"\")", OPER12(std::u16string(32767, u'x').c_str())},
            {f + "(" + literal(pairs) + ", \"a\")", OPER12((pairs16 + u"a").c_str())},
            {f + "(" + literal(longest) + ", \"y\")", error12(xlerrValue)},
            {f + "(" + literal(pairs) + ", \"😀\")", error12(xlerrValue)},
        });
    }
    // PROBE.WECHO takes a record rather than a text pointer, and the longest text must survive
    // that way too.
    EXPECT_EQ(xlhost::evaluate12("PROBE.WECHO(" + literal(longest) + ")"), OPER12(std::u16string(32767, u'x').c_str()));
}

TEST_F(WideMarshalling, TheLettersBothWidthsShareKeepTheirPlaces)
{
    // The weights are 1 to 4, so "true", "2", "1" and -1 give 1 + 4 + 3 - 4 = 4, and -32768 in
    // third place gives -98304. The factor 4.0 makes the expected product a double, as it would
    // overflow an int.
    expect_all({
        {"PROBE.WWEIGH(TRUE, 0, 0, 0)", number12(1)},
        {"PROBE.WWEIGH(FALSE, 1.25, 0, 0)", number12(2.5)},
        {"PROBE.WWEIGH(0, 0, -32768, 0)", number12(-98304)},
        {"PROBE.WWEIGH(0, 0, 0, 2147483647)", number12(4.0 * 2147483647)},
        {"PROBE.WWEIGH(\"true\", \"2\", \"1\", -1)", number12(4)},
        {"PROBE.WWEIGH(0, 0, 32768, 0)", error12(xlerrValue)},
        {"PROBE.WWEIGH(0, 0, 0, 2147483648)", error12(xlerrValue)},
        {"PROBE.WWEIGH(\"yes\", 0, 0, 0)", error12(xlerrValue)},
        {"PROBE.WWEIGH()", number12(0)},
    });
}

TEST_F(WideMarshalling, ALetterOfTheOtherWidthFailsTheEvaluation)
{
    std::string path = probe_path();
    OPER12 module(std::u16string(path.begin(), path.end()).c_str());
    struct Registered {
        const char16_t* type;
        const char* function;
        const char* message;
    };
    // A '$' is taken off before the type text is quoted in the message, so "JP$" is reported as
    // "JP", while the '%' stays because it belongs to the letter before it.
    const Registered cases[] = {
        {u"JC", "PROBE.WIDEC", "type letter 'C' of type text \"JC\" is not one a wide registration takes"},
        {u"JP$", "PROBE.WIDEP", "type letter 'P' of type text \"JP\" is not one a wide registration takes"},
        {u"JF%", "PROBE.WIDEF", "type letter 'F' of type text \"JF%\" is not one the stand-in can pass"},
    };
    for (const Registered& c : cases) {
        std::string name(c.function);
        OPER12 procedure(u"probe_w_type");
        OPER12 type(c.type);
        OPER12 function(std::u16string(name.begin(), name.end()).c_str());
        XLOPER12* args[] = {&module, &procedure, &type, &function};
        XLOPER12 id;
        // The registration succeeds in spite of the unsuitable letter, and the failure appears
        // when the formula below is evaluated.
        ASSERT_EQ(xlhost::wide_call(nullptr, xlfRegister, 4, args, &id), xlretSuccess);
        EXPECT_EQ(failure_of([&] { xlhost::evaluate12(name + "(1)"); }), c.message);
    }
    // The same rule the other way round: Q is a letter for wide records, so a registration made
    // through the narrow callback may not use it.
    OPER module8(path.c_str());
    OPER procedure("probe_type");
    OPER type("JQ");
    OPER function("PROBE.NARROWQ");
    XLOPER* args[] = {&module8, &procedure, &type, &function};
    XLOPER id;
    ASSERT_EQ(Excel4v(xlfRegister, &id, 4, args), xlretSuccess);
    EXPECT_EQ(failure_of([] { xlhost::evaluate12("PROBE.NARROWQ(1)"); }),
              "type letter 'Q' of type text \"JQ\" is not one a narrow registration takes");
}

TEST_F(WideMarshalling, ResultsMarkedForTheAddInToFreeGoBackOnceEach)
{
    // The nested calls make the order of freeing matter: the inner result has to stay valid while
    // it is the outer call's argument and be given back only once.
    expect_all({
        {"PROBE.WFREE(" + literal(unicode) + ")", OPER12(unicode16)},
        {"PROBE.WFREE(PROBE.WFREE(2))", number12(2)},
        {"PROBE.FREE(\"narrow\")", OPER12(u"narrow")},
        {"PROBE.WFREE()+PROBE.FREE(PROBE.WFREE(1))", number12(1)},
    });
    // The cases above make 1 + 2 + 1 + 3 = 7 results, narrow and wide together, and the first two
    // counts must both be 7. Adding a case that calls one of these functions changes the number.
    OPER12 counts(1, 4);
    for (int i : {0, 1})
        counts[i] = number12(7);  // made and freed on their thread; no strays, none late
    counts[2] = number12(0);
    counts[3] = number12(0);
    EXPECT_EQ(xlhost::evaluate12("PROBE.FREES()"), counts);
    EXPECT_TRUE(xlhost::leaks().empty());
}

TEST_F(WideMarshalling, NarrowResultsComeBackInLatin1)
{
    // Text is narrowed only where it passes through a narrow function. In the last case é survives
    // PROBE.JOIN because it is in Latin-1, and € joins it afterwards in a wide function, so it is
    // kept.
    expect_all({
        {"PROBE.JOIN(\"café\", \"東京\")", OPER12(u"café??")},
        {"PROBE.ECHO(\"ß😀\")", OPER12(u"ß?")},
        {"PROBE.WJOIN(PROBE.JOIN(\"é\", \"\"), \"€\")", OPER12(u"é€")},
    });
    // Here the function's own result is wide and intact, and € becomes '?' only because evaluate
    // answers in the narrow width.
    EXPECT_EQ(xlhost::evaluate("PROBE.WJOIN(\"é\", \"€\")"), OPER("\xE9?")) << "the narrow view of a wide value";
}

}  // namespace
