// Registrations in the stand-in: a register id only for a procedure the
// module exports under exactly that text, every argument recorded, ids found
// again and unregistered, and the function wizard's view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/host_testing.h"

namespace {

using host_testing::call;
using host_testing::error;

class Registration : public host_testing::ProbeTest {
protected:
    // The reference points into the caller's vector. Keep that vector in a variable while the
    // reference is in use; with a temporary, read the member within the same expression.
    static const xlhost::Registration& registration(const std::vector<xlhost::Registration>& all, const char* text)
    {
        for (const xlhost::Registration& r : all) {
            // The fourth argument of xlfRegister is the function's name in formulas. The size
            // check comes first because a registration may give only the module and the procedure.
            if (r.call.args.size() > 3 && r.call.args[3] == OPER(text))
                return r;
        }
        // Throwing fails the test with the name that was looked for, and spares the callers a
        // check for null.
        throw std::runtime_error(std::string("not registered: ") + text);
    }
};

TEST_F(Registration, ExportedProceduresGetIdsAndEveryArgumentIsRecorded)
{
    // The vector is kept in a variable because sum refers to one of its elements until the end of
    // the test.
    std::vector<xlhost::Registration> all = xlhost::registrations();
    const xlhost::Registration& sum = registration(all, "PROBE.SUM");
    EXPECT_TRUE(sum.active);
    EXPECT_GT(sum.id, 0);
    EXPECT_EQ(sum.call.result, OPER(sum.id));
    // These are the arguments in xlfRegister's order: module, procedure, type text, function name,
    // argument names, macro type (1 is a worksheet function), category, shortcut, help topic,
    // function help and one help text per argument. The omitted shortcut must be recorded as an
    // empty value, or the later arguments would move up.
    std::vector<OPER> expected{OPER(probe_path().c_str()),
                               OPER("probe_sum"),
                               OPER("BBIJ"),
                               OPER("PROBE.SUM"),
                               OPER("Number, Short, Long"),
                               OPER(1.0),
                               OPER("Probe"),
                               OPER(),
                               OPER("probe.chm!7"),
                               OPER("Adds a double, a 16-bit and a 32-bit integer."),
                               OPER("is a number"),
                               OPER("is a 16-bit integer"),
                               OPER("is a 32-bit integer")};
    EXPECT_EQ(sum.call.args, expected);
    EXPECT_NE(registration(all, "PROBE.JOIN").id, sum.id);
}

TEST_F(Registration, AProcedureTheModuleDoesNotExportIsRefused)
{
    // Without this flag the loop would pass even if the add-in had never tried to register the
    // procedure.
    bool seen = false;
    for (const xlhost::Call& c : xlhost::calls(xlfRegister)) {
        if (c.args[1] == OPER("probe_missing")) {
            EXPECT_EQ(c.result, error(xlerrValue));
            seen = true;
        }
    }
    EXPECT_TRUE(seen);
    EXPECT_EQ(xlhost::evaluate("PROBE.MISSING()"), error(xlerrName));
    // Exported names are matched with their case, unlike function names in formulas, which are
    // found in either case.
    EXPECT_EQ(call(xlfRegister, {OPER(probe_path().c_str()), OPER("PROBE_TWICE")}), error(xlerrValue))
        << "names are exact";
    EXPECT_EQ(call(xlfRegister, {OPER("Z:\\not\\loaded.xll"), OPER("probe_twice")}), error(xlerrValue));
}

TEST_F(Registration, RegisteringAgainKeepsTheId)
{
    double first = registration(xlhost::registrations(), "PROBE.TWICE").id;
    // A second xlAutoOpen registers every function again, and the id read before it must still be
    // the one on record.
    ASSERT_EQ(xlhost::entry("xlAutoOpen"), 1);
    EXPECT_EQ(registration(xlhost::registrations(), "PROBE.TWICE").id, first);
}

TEST_F(Registration, RegisterIdFindsAnIdAndUnregisterEndsTheRegistration)
{
    // The steps build on each other: the id found here is used to unregister, and the later checks
    // need the registration to have ended.
    OPER id = call(xlfRegisterId, {OPER(probe_path().c_str()), OPER("probe_twice")});
    EXPECT_EQ(id, OPER(registration(xlhost::registrations(), "PROBE.TWICE").id));
    EXPECT_EQ(call(xlfUnregister, {id}), OPER(true));
    // An ended registration stays in the records with active cleared, so it can still be looked up
    // by name.
    EXPECT_FALSE(registration(xlhost::registrations(), "PROBE.TWICE").active);
    EXPECT_EQ(xlhost::evaluate("PROBE.TWICE(1)"), error(xlerrName));
    // Unregistering an id that has already ended answers FALSE, while an argument that is not a
    // number, such as the function's name below, gives #VALUE!.
    EXPECT_EQ(call(xlfUnregister, {id}), OPER(false));
    EXPECT_EQ(call(xlfRegisterId, {OPER(probe_path().c_str()), OPER("probe_twice")}), error(xlerrValue));
    EXPECT_EQ(call(xlfUnregister, {OPER("PROBE.TWICE")}), error(xlerrValue));
}

TEST_F(Registration, TheFunctionWizardShowsWhatExcelWouldShow)
{
    std::string wizard = xlhost::function_wizard();
    EXPECT_NE(wizard.find("PROBE.SUM(Number, Short, Long)\n"
                          "  Category: Probe\n"
                          "  Help: Adds a double, a 16-bit and a 32-bit integer.\n"
                          "  Number: is a number\n"
                          "  Short: is a 16-bit integer\n"
                          "  Long: is a 32-bit integer\n"
                          "  Help topic: probe.chm!7\n"),
              std::string::npos)
        << wizard;
    // Positions in the listing are compared to check its order. The opening parenthesis keeps the
    // search from matching a longer name that starts the same way.
    EXPECT_LT(wizard.find("PROBE.BADFREE()"), wizard.find("PROBE.TWICE(Long)")) << "by name within a category";
    EXPECT_EQ(wizard.find("PROBE.MISSING"), std::string::npos);
    // This check also supports the next one: a missing command would give npos, which is greater
    // than every real position and would pass as "after".
    EXPECT_NE(wizard.find("PROBE.COMMAND (command)\n"), std::string::npos);
    EXPECT_GT(wizard.find("PROBE.COMMAND"), wizard.find("PROBE.WIDE")) << "commands after the functions";
}

TEST_F(Registration, WideRegistrationsAreRecordedInTheWideWidth)
{
    std::string path = probe_path();
    // Copying byte by byte into UTF-16 is right only for an ASCII path.
    OPER12 module(std::u16string(path.begin(), path.end()).c_str());
    OPER12 procedure(u"probe_twice");
    OPER12 type(u"JJ");
    OPER12 name(u"PROBE.WIDETWICE");
    XLOPER12* args[] = {&module, &procedure, &type, &name};
    XLOPER12 id;
    // wide_call takes the result pointer last, where Excel4v takes it second.
    ASSERT_EQ(xlhost::wide_call(nullptr, xlfRegister, 4, args, &id), xlretSuccess);
    ASSERT_EQ(id.xltype, xltypeNum);
    // Counting the matches, not stopping at the first, shows that the id belongs to a single
    // registration.
    int found = 0;
    for (const xlhost::Registration& r : xlhost::registrations()) {
        if (r.id == id.val.num) {
            EXPECT_TRUE(r.call.wide);
            EXPECT_EQ(r.call.args12.at(3), name);
            ++found;
        }
    }
    EXPECT_EQ(found, 1);
    EXPECT_EQ(xlhost::evaluate("PROBE.WIDETWICE(3)"), OPER(6.0));
    EXPECT_EQ(xlhost::evaluate("PROBE.TWICE(3)"), host_testing::error(xlerrName))
        << "the module and procedure were registered again under the new name";
}

TEST_F(Registration, WideTextsAreListedInUtf8AndDollarMarksThreadSafe)
{
    std::string path = probe_path();
    // The pointers collected below refer to these elements, so nothing may be added to this vector
    // once they are taken.
    std::vector<OPER12> args{OPER12(std::u16string(path.begin(), path.end()).c_str()),
                             OPER12(u"probe_twice"),
                             OPER12(u"JJ$"),
                             OPER12(u"PROBE.ZWEIFACH"),
                             OPER12(u"Größe"),
                             OPER12(1.0),
                             OPER12(u"Prüfung"),
                             OPER12(),
                             OPER12(u""),
                             OPER12(u"Verdoppelt → 東京 😀"),
                             OPER12(u"ist eine Zahl")};
    std::vector<XLOPER12*> pointers;
    for (OPER12& arg : args)
        pointers.push_back(&arg);
    XLOPER12 id;
    ASSERT_EQ(xlhost::wide_call(nullptr, xlfRegister, static_cast<int>(pointers.size()), pointers.data(), &id),
              xlretSuccess);
    ASSERT_EQ(id.xltype, xltypeNum);
    // The argument name "Größe" comes from the argument text and labels its own help line. An
    // empty help topic still gets its line, with nothing after the colon.
    EXPECT_NE(xlhost::function_wizard().find("PROBE.ZWEIFACH(Größe)\n"
                                             "  Category: Prüfung\n"
                                             "  Help: Verdoppelt → 東京 😀\n"
                                             "  Größe: ist eine Zahl\n"
                                             "  Help topic: \n"),
              std::string::npos)
        << xlhost::function_wizard();
    // Both categories begin with "Pr". Then 'o' is byte 6F and 'ü' starts with C3, so "Probe"
    // sorts first.
    EXPECT_LT(xlhost::function_wizard().find("PROBE.WIDE()"), xlhost::function_wizard().find("PROBE.ZWEIFACH"))
        << "categories in the order of their UTF-8 bytes: \"Probe\" before \"Prüfung\"";
    int found = 0;
    for (const xlhost::Registration& r : xlhost::registrations()) {
        if (r.id == id.val.num) {
            // The '$' in the type text "JJ$" sets this flag. PROBE.NOT, checked below, is
            // registered without one.
            EXPECT_TRUE(r.thread_safe);
            ++found;
        }
    }
    EXPECT_EQ(found, 1);
    EXPECT_FALSE(registration(xlhost::registrations(), "PROBE.NOT").thread_safe);
    // The formula is in lower case on purpose: function names are found whatever their case.
    EXPECT_EQ(xlhost::evaluate("probe.zweifach(21)"), OPER(42.0));
}

TEST_F(Registration, CommandsRunByTheirCommandText)
{
    // The answer must be queued before the command runs, because the dialog is shown and answered
    // during the run. The false given here comes back as "check FALSE" in the alert.
    xlhost::answer_dialog_ok({false});
    EXPECT_EQ(xlhost::run("probe.command"), 1);
    EXPECT_EQ(xlhost::alerts(), std::vector<std::string>{"OK row 2 check FALSE"});
    EXPECT_THROW(xlhost::run("PROBE.SUM"), std::runtime_error) << "a function is no command";
}

}  // namespace

namespace {

TEST(Unloading, EndsTheAddInsRegistrations)
{
    xlhost::reset();
    xlhost::load("probe.xll");
    ASSERT_EQ(xlhost::entry("xlAutoOpen"), 1);
    ASSERT_EQ(xlhost::evaluate("PROBE.TWICE(2)"), OPER(4.0));
    xlhost::unload();
    EXPECT_EQ(xlhost::evaluate("PROBE.TWICE(2)"), host_testing::error(xlerrName));
    // Unloading keeps the records and only clears active, while the wizard text, which lists
    // active registrations, becomes empty.
    for (const xlhost::Registration& r : xlhost::registrations())
        EXPECT_FALSE(r.active);
    EXPECT_EQ(xlhost::function_wizard(), "");
    xlhost::reset();
}

}  // namespace
