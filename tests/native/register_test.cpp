/*
 * Drives the add-in's four entry points and lumo::Register against a fake Excel, then compares the
 * recorded calls and alerts with what the list of descriptions should have caused. Hook answers
 * and each description's presence live at namespace scope and outlast a test, so the fixture
 * resets them before each one. A test steers Excel by wrapping the platform's current answer
 * function, which act_like_excel replaces outright, so a wrapper has to be installed after it.
 * Tests that open twice drop the recorded calls in between, so that later checks see only the
 * second opening.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "lumo/auto.h"
#include "lumo/register.h"
#include "tests/shown.h"
#include "support/fake_excel.h"
#include "tests/failure.h"
#include "tests/regex_lists.h"

extern "C" int LUMO_STDCALL xlAutoOpen();
extern "C" int LUMO_STDCALL xlAutoClose();
extern "C" int LUMO_STDCALL xlAutoAdd();
extern "C" int LUMO_STDCALL xlAutoRemove();

namespace {

// Hooks of this test program, steered by the tests.
int open_answer = 1;
// Counts runs of the second open hook; it stays 0 when the first hook's failure ends the chain.
int later_open_hooks = 0;
int close_answer = 1;
// While this is not empty, add_hook throws it as the failure text.
std::string add_failure;
int close_hook()
{
    return close_answer;
}
int add_hook()
{
    if (!add_failure.empty())
        throw std::runtime_error(add_failure);
    return 1;
}
int open_hook()
{
    return open_answer;
}
int later_open_hook()
{
    ++later_open_hooks;
    return 1;
}
// Objects of one file are constructed in the order they are defined. The failing-hook test expects
// open_hook to be asked before later_open_hook, so keep these two in this order.
lumo::Auto<lumo::Open> opening(open_hook);
lumo::Auto<lumo::Open> opening_later(later_open_hook);
lumo::Auto<lumo::Close> closing(close_hook);
lumo::Auto<lumo::Add> adding(add_hook);
// Has no wide counterpart, which the twin test relies on when it counts EXTRA zero times.
AddIn extra(lumo::XArgs<XLOPER>("R", "_extra@0", "EXTRA").Category("Tests").FunctionHelp("help"));
// Functions registered only where Excel lacks them: two that share a probe, one with a probe of its own.
const char* const shared_probe = "=PTEST(\"a\", \"a\")";
const char* const own_probe = "OWN()";
// _ptest@0 has to stay ahead of _pfind@0: one test refuses the second and expects the first to be
// registered by then.
AddIn probed_test(lumo::XArgs<XLOPER>("A", "_ptest@0", "PTEST").OnlyWhereExcelLacks(shared_probe).Category("Tests"));
AddIn probed_find(lumo::XArgs<XLOPER>("R", "_pfind@0", "PFIND").OnlyWhereExcelLacks(shared_probe).Category("Tests"));
AddIn probed_own(lumo::XArgs<XLOPER>("R", "_own@0", "OWN").OnlyWhereExcelLacks(own_probe).Category("Tests"));

// The expected side of most comparisons: procedure names in list order, read from index 1, the
// same position the procedure has among the arguments of xlfRegister.
std::vector<std::string> registrable_procedures()
{
    std::vector<std::string> names;
    for (const lumo::XArgs<XLOPER>* args : AddIn::List()) {
        if (lumo::registers_with_excel(*args))
            names.push_back(fake::text_of((*args)[1]));
    }
    return names;
}

// Lists attempts, not successes: a procedure that Excel refused is in here too, because the call
// is recorded whatever its answer.
std::vector<std::string> registered_procedures()
{
    std::vector<std::string> names;
    for (const fake::Call& call : fake::calls_of(xlfRegister))
        names.push_back(fake::text_of(call.args[1]));
    return names;
}

// The procedures whose register id removing asked for, one per unregistration.
std::vector<std::string> unregistered_procedures()
{
    std::vector<std::string> names;
    for (const fake::Call& call : fake::calls_of(xlfRegisterId))
        names.push_back(fake::text_of(call.args[1]));
    return names;
}

// Takes the names by value and filters that copy, keeping the order. A left-out name that does not
// occur changes nothing, so comparing the result with the input also tests for absence.
std::vector<std::string> without(std::vector<std::string> names, const std::vector<std::string>& left_out)
{
    std::erase_if(names, [&](const std::string& name) {
        return std::find(left_out.begin(), left_out.end(), name) != left_out.end();
    });
    return names;
}

// The probes of this test's descriptions that Excel was asked, in order (the add-in linked beside them has probes of
// its own).
std::vector<std::string> probes_asked()
{
    std::vector<std::string> formulas;
    for (const fake::Call& call : fake::calls_of(xlfEvaluate)) {
        const std::string formula = fake::text_of(call.args.at(0));
        // One side is a std::string, so this compares the characters and not the pointers.
        if (formula == shared_probe || formula == own_probe)
            formulas.push_back(formula);
    }
    return formulas;
}

// Excel answers the shared probe as given (an Excel that has that function, when it is not #NAME?), by the return
// code given; every other probe with #NAME?.
void answer_shared_probe(std::function<void(XLOPER&)> value, int code = xlretSuccess)
{
    // The capture copies the current answer function before the assignment replaces it, so
    // everything but the shared probe still reaches the earlier answers.
    fake::platform().answer = [inner = fake::platform().answer, value, code](int xlfn, XLOPER* r, int n, XLOPER** o) {
        if (xlfn != xlfEvaluate || fake::text_of(*o[0]) != shared_probe)
            return inner(xlfn, r, n, o);
        // The value is written even when the code reports a failure, which lets a test show that
        // the result of a failed call is ignored.
        value(*r);
        return code;
    };
}

void answer_true(XLOPER& x)
{
    x.xltype = xltypeBool;
    x.val.xbool = 1;
}

// Every description as the add-in is loaded: none registered, none left to Excel.
void forget_presence()
{
    // Without this, functions registered by an earlier test would still count as registered, and
    // their probes would not be asked.
    for (lumo::XArgs<XLOPER>* args : AddIn::List())
        args->set_presence(lumo::XArgs<XLOPER>::Presence::unregistered);
}

class Registration : public fake::ExcelTest {
protected:
    void SetUp() override
    {
        // The base goes first: it resets the fake and installs the default answers. Its inherited
        // TearDown then checks that all Excel memory was given back.
        ExcelTest::SetUp();
        forget_presence();
        open_answer = 1;
        later_open_hooks = 0;
        close_answer = 1;
        add_failure.clear();
    }
};

TEST_F(Registration, OpenRegistersFunctionsAndCommandsInListOrder)
{
    // Two empty lists would compare equal below and prove nothing.
    ASSERT_FALSE(registrable_procedures().empty());
    EXPECT_EQ(xlAutoOpen(), 1);
    EXPECT_EQ(registered_procedures(), registrable_procedures());
    for (const fake::Call& call : fake::calls_of(xlfRegister))
        EXPECT_EQ(fake::text_of(call.args[0]), fake::addin_path);
    EXPECT_TRUE(fake::alerts().empty());
}

TEST_F(Registration, StandAloneTopicIsPassedOverWithTrue)
{
    lumo::XArgs<XLOPER> topic("Regex");
    EXPECT_EQ(lumo::Register(topic), OPER(true));
    // Not even the add-in's path is asked for.
    EXPECT_TRUE(fake::platform().calls.empty());
}

TEST_F(Registration, RefusedProcedureStopsTheWalkWithTwoAlerts)
{
    std::vector<std::string> procedures = registrable_procedures();
    // With a single procedure, stopping after the refusal would look the same as reaching the end
    // of the list.
    ASSERT_GE(procedures.size(), 2u);
    fake::act_like_excel(procedures[0]);
    EXPECT_EQ(xlAutoOpen(), 0);
    EXPECT_EQ(registered_procedures(), std::vector<std::string>{procedures[0]});
    // The first alert names the refused procedure; the second comes from the entry point, whose
    // own check then failed.
    ASSERT_EQ(fake::alerts().size(), 2u);
    EXPECT_EQ(fake::alerts()[0], procedures[0] + ": failed to register.\nDid you forget #pragma LUMOEXPORT?");
    EXPECT_NE(fake::alerts()[1].find("function: xlAutoOpen\nensure: \"AddIn::Register(wide)\" failed"), std::string::npos)
        << fake::alerts()[1];
    EXPECT_NE(fake::alerts()[1].find("file: lumo/auto.cpp"), std::string::npos);
}

// The result record is not Excel's when the return code fails the call, so
// the TRUE it was given beforehand is no registration.
void fail_every_registration()
{
    fake::platform().answer = [inner = fake::platform().answer](int xlfn, XLOPER* r, int n, XLOPER** o) {
        return xlfn == xlfRegister ? xlretInvXloper : inner(xlfn, r, n, o);
    };
}

TEST_F(Registration, FailedReturnCodeAlertsAndFails)
{
    lumo::XArgs<XLOPER> f("R", "_f@0", "F");
    fail_every_registration();
    // Called directly, Register reports the failure by one alert and an error value. The second
    // alert appears only when an entry point checks the outcome, as in the next test.
    EXPECT_EQ(lumo::Register(f), OPER(lumo::xlerr{xlerrValue}));
    ASSERT_EQ(fake::alerts().size(), 1u);
    EXPECT_EQ(fake::alerts()[0], "_f@0: failed to register.\nDid you forget #pragma LUMOEXPORT?");
}

TEST_F(Registration, FailedReturnCodesStopTheOpenWithTwoAlerts)
{
    fail_every_registration();
    EXPECT_EQ(xlAutoOpen(), 0);
    ASSERT_EQ(fake::alerts().size(), 2u);
    EXPECT_EQ(fake::alerts()[0], registrable_procedures()[0] + ": failed to register.\nDid you forget #pragma LUMOEXPORT?");
    EXPECT_NE(fake::alerts()[1].find("ensure: \"AddIn::Register(wide)\" failed"), std::string::npos) << fake::alerts()[1];
}

TEST_F(Registration, TextResultIsAFailureAndGivenBack)
{
    lumo::XArgs<XLOPER> f("R", "_f@0", "F");
    fake::platform().answer = [inner = fake::platform().answer](int xlfn, XLOPER* r, int n, XLOPER** o) {
        if (xlfn != xlfRegister)
            return inner(xlfn, r, n, o);
        r->xltype = xltypeStr;
        // This block is Excel memory, so it has to be given back although Register fails on the
        // result; the fixture's TearDown would notice a leak.
        r->val.str = fake::excel_string("odd");
        return xlretSuccess;
    };
    EXPECT_NE(failure_of([&] { lumo::Register(f); })
                  .find("ensure: \"x.xltype != xltypeStr && x.xltype != xltypeMulti\" failed"),
              std::string::npos);
}

TEST_F(Registration, BuildFailureIsReportedWhenOpening)
{
    lumo::XArgs<XLOPER> broken("_c@0", "C");
    // Runs outside failure_of, so the faulty description has to build without throwing; the
    // failure surfaces only when it is registered.
    broken.AddArg("C", "x", "h");
    EXPECT_NE(failure_of([&] { lumo::Register(broken); }).find("xltype == xltypeStr"), std::string::npos);
}

TEST_F(Registration, RemoveUnregistersWhatOpenRegistered)
{
    ASSERT_EQ(xlAutoOpen(), 1);
    // Drops the opening's calls, so that the check for no xlfRegister below concerns removing
    // alone.
    fake::platform().calls.clear();
    EXPECT_EQ(xlAutoRemove(), 1);
    auto ids = fake::calls_of(xlfRegisterId);
    std::vector<std::string> asked;
    for (const fake::Call& call : ids) {
        EXPECT_EQ(fake::text_of(call.args[0]), fake::addin_path);
        asked.push_back(fake::text_of(call.args[1]));
    }
    EXPECT_EQ(asked, registrable_procedures()) << "stand-alone topics are skipped";
    auto unregistered = fake::calls_of(xlfUnregister);
    ASSERT_EQ(unregistered.size(), asked.size());
    // The fake answers 7 to each xlfRegisterId, while registrations get 1, 2, 3 and so on. Seeing
    // 7 shows that the id was looked up again when removing.
    EXPECT_EQ(unregistered[0].args[0], OPER(7.0));
    EXPECT_TRUE(fake::calls_of(xlfRegister).empty()) << "the hidden re-registration calls nothing";
}

TEST_F(Registration, FailedRegisterIdStopsRemoving)
{
    fake::platform().answer = [inner = fake::platform().answer](int xlfn, XLOPER* r, int n, XLOPER** o) {
        return xlfn == xlfRegisterId ? xlretFailed : inner(xlfn, r, n, o);
    };
    // Nothing was opened before, yet removing asks for the first procedure's id, and the walk ends
    // at that one failure.
    EXPECT_EQ(xlAutoRemove(), 0);
    EXPECT_EQ(fake::calls_of(xlfRegisterId).size(), 1u);
    ASSERT_EQ(fake::alerts().size(), 2u);
    EXPECT_EQ(fake::alerts()[0], registrable_procedures()[0] + ": failed to unregister.\n");
    EXPECT_NE(fake::alerts()[1].find("ensure: \"AddIn::Unregister(wide)\" failed"), std::string::npos);
}

TEST_F(Registration, TwinsAreTheDescriptionsOfOneFunctionInBothWidths)
{
    std::vector<std::string> twinned;
    for (const lumo::XArgs<XLOPER>* args : AddIn::List()) {
        // Index 3 is the function's name as the worksheet knows it, where index 1 is the exported
        // procedure.
        if (AddIn::has_twin(*args))
            twinned.push_back(fake::text_of((*args)[3]));
    }
    EXPECT_EQ(twinned.size(), regex_lists::functions) << "the worksheet functions and the constants";
    EXPECT_EQ(std::count(twinned.begin(), twinned.end(), "REGEX.MATCH"), 1);
    EXPECT_EQ(std::count(twinned.begin(), twinned.end(), "EXTRA"), 0) << "a narrow function of its own";
    EXPECT_EQ(std::count(twinned.begin(), twinned.end(), "ALERT.FILTER"), 0);
    // The relation is not symmetric: each wide description needs a narrow twin, but a narrow one
    // may stand alone, as EXTRA does.
    for (const lumo::XArgs<XLOPER12>* args : AddIn12::List())
        EXPECT_TRUE(AddIn12::has_twin(*args));
}

TEST_F(Registration, WithoutTheWideCallbackEveryNarrowDescriptionIsRegistered)
{
    EXPECT_EQ(xlAutoOpen(), 1);
    EXPECT_EQ(registered_procedures(), registrable_procedures());
    // Without this check the test would also pass if the wide callback were never looked up.
    EXPECT_GT(fake::platform().lookups12, 0) << "the callback was looked for";
}

TEST_F(Registration, HookAnswersDecideTheEntryPoint)
{
    close_answer = 5;
    EXPECT_EQ(xlAutoClose(), 1) << "any value but 0 is success";
    // Call() hands on the hook's own 5, which the entry point turns into 1.
    EXPECT_EQ(lumo::Auto<lumo::Close>::Call(), 5);
    EXPECT_TRUE(fake::alerts().empty());
    close_answer = 0;
    EXPECT_EQ(xlAutoClose(), 0);
    ASSERT_EQ(fake::alerts().size(), 1u);
    EXPECT_NE(fake::alerts()[0].find("function: xlAutoClose\nensure: \"Auto<Close>::Call()\" failed"),
              std::string::npos);
    EXPECT_TRUE(fake::calls_of(xlfRegister).empty()) << "closing registers nothing";
}

TEST_F(Registration, FailingOpenHookStopsBeforeAnyRegistration)
{
    open_answer = 0;
    EXPECT_EQ(xlAutoOpen(), 0);
    EXPECT_TRUE(fake::calls_of(xlfRegister).empty());
    // The 0 from open_hook ends the chain, so the second hook is not reached.
    EXPECT_EQ(later_open_hooks, 0);
    ASSERT_EQ(fake::alerts().size(), 1u);
    EXPECT_NE(fake::alerts()[0].find("function: xlAutoOpen\nensure: \"Auto<Open>::Call()\" failed"), std::string::npos);
}

TEST_F(Registration, LongFailureIsCutForTheAlertAndFailingAlertStillAnswersZero)
{
    // A narrow Excel string keeps its length in one byte, so 255 characters is the most an alert
    // can carry; 300 are cut to that.
    add_failure = std::string(300, 'y');
    EXPECT_EQ(xlAutoAdd(), 0);
    ASSERT_EQ(fake::alerts().size(), 1u);
    EXPECT_EQ(fake::alerts()[0], std::string(255, 'y'));

    // Now the alert itself fails as well, and the entry point still has to answer 0 and not let an
    // exception escape into Excel.
    fake::platform().answer = [](int, XLOPER*, int, XLOPER**) { return xlretFailed; };
    EXPECT_EQ(xlAutoAdd(), 0);
}

TEST_F(Registration, OpenTwiceRebuildsIdenticalHelpTopics)
{
    EXPECT_EQ(xlAutoOpen(), 1);
    std::vector<fake::Call> first = fake::calls_of(xlfRegister);
    fake::platform().calls.clear();
    EXPECT_EQ(xlAutoOpen(), 1);
    std::vector<fake::Call> second = fake::calls_of(xlfRegister);
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        ASSERT_EQ(first[i].args.size(), second[i].args.size());
        // Index 8 is the help topic in the arguments of xlfRegister; shorter calls leave it out,
        // so the size is checked first.
        if (first[i].args.size() > 8) {
            EXPECT_EQ(first[i].args[8], second[i].args[8]);
        }
    }
}

TEST_F(Registration, WhereExcelAnswersNameErrorEveryProbeIsAskedOnceBeforeAnythingIsRegistered)
{
    EXPECT_EQ(xlAutoOpen(), 1);
    EXPECT_EQ(registered_procedures(), registrable_procedures()) << "the probed functions too";
    // Three descriptions but two questions: PTEST and PFIND share one probe, which is asked a
    // single time.
    EXPECT_EQ(probes_asked(), (std::vector<std::string>{shared_probe, own_probe}));
    const std::vector<fake::Call>& calls = fake::platform().calls;
    auto first_registration = std::find_if(calls.begin(), calls.end(),
                                           [](const fake::Call& c) { return c.xlfn == xlfRegister; });
    auto last_probe = std::find_if(calls.rbegin(), calls.rend(),
                                   [](const fake::Call& c) { return c.xlfn == xlfEvaluate; });
    ASSERT_NE(first_registration, calls.end());
    // base() of a reverse iterator points one past the element found. With the last probe at index
    // 4 it gives 5, so a first registration at 5 passes, while a probe at 6 would give 7 and fail.
    EXPECT_LE(last_probe.base() - calls.begin(), first_registration - calls.begin());
    EXPECT_TRUE(fake::alerts().empty());
}

// Any answer but #NAME? is Excel's own function answering; an answer that carries Excel's memory is given back
// (the fixture checks).
TEST_F(Registration, WhereExcelHasTheFunctionItIsLeftOutSilentlyAndNotUnregistered)
{
    // The text and the array carry Excel memory. #VALUE! and 0 are there because neither an error
    // nor a zero may be mistaken for a missing function.
    const std::function<void(XLOPER&)> answers[] = {
        answer_true,
        [](XLOPER& x) {
            x.xltype = xltypeStr;
            x.val.str = fake::excel_string("a");
        },
        [](XLOPER& x) { x = fake::excel_array(OPER(1, 2)); },
        [](XLOPER& x) {
            x.xltype = xltypeErr;
            x.val.err = xlerrValue;
        },
        [](XLOPER& x) {
            x.xltype = xltypeNum;
            x.val.num = 0;
        },
    };
    const std::vector<std::string> left_out = {"_ptest@0", "_pfind@0"};
    for (std::size_t i = 0; i < std::size(answers); ++i) {
        // SetUp runs once per test, not per round, so each round repeats its steps here.
        // answer_shared_probe comes last because it wraps what act_like_excel installed.
        fake::reset();
        fake::act_like_excel();
        forget_presence();
        answer_shared_probe(answers[i]);
        EXPECT_EQ(xlAutoOpen(), 1) << i;
        EXPECT_EQ(registered_procedures(), without(registrable_procedures(), left_out)) << i;
        EXPECT_EQ(probes_asked(), (std::vector<std::string>{shared_probe, own_probe})) << i;
        EXPECT_TRUE(fake::alerts().empty()) << i;
        EXPECT_EQ(xlAutoRemove(), 1) << i;
        // Functions left to Excel must not be asked for a register id, as the add-in never
        // registered them.
        EXPECT_EQ(unregistered_procedures(), without(registrable_procedures(), left_out)) << i;
        EXPECT_TRUE(fake::alerts().empty()) << i;
    }
}

TEST_F(Registration, AnEvaluationThatFailsRegistersAsWhereExcelLacksTheFunction)
{
    for (int code : {xlretFailed, xlretInvXlfn, xlretUncalced}) {
        fake::reset();
        fake::act_like_excel();
        forget_presence();
        // The result says TRUE, which with xlretSuccess would leave the functions to Excel; the
        // failing code has to outweigh it.
        answer_shared_probe(answer_true, code);
        EXPECT_EQ(xlAutoOpen(), 1) << code;
        EXPECT_EQ(registered_procedures(), registrable_procedures()) << code;
        EXPECT_TRUE(fake::alerts().empty()) << code;
    }
}

// Asking about a function registered already would call the add-in's own, so it stays registered unasked; what
// an opening left to Excel is asked about again.
TEST_F(Registration, OpeningAgainAsksOnlyAboutWhatIsNotRegistered)
{
    answer_shared_probe(answer_true);
    ASSERT_EQ(xlAutoOpen(), 1);
    fake::platform().calls.clear();
    ASSERT_EQ(xlAutoOpen(), 1);
    // OWN was registered by the first opening, so its probe is missing here, though it is
    // registered again below.
    EXPECT_EQ(probes_asked(), std::vector<std::string>{shared_probe});
    std::vector<std::string> again = registered_procedures();
    EXPECT_EQ(without(again, {"_ptest@0", "_pfind@0"}), again);
    EXPECT_NE(std::find(again.begin(), again.end(), "_own@0"), again.end());

    // Replaces the answers as a whole, so the shared probe gives #NAME? from here on and both of
    // its functions get registered.
    fake::act_like_excel();
    ASSERT_EQ(xlAutoRemove(), 1);
    fake::platform().calls.clear();
    ASSERT_EQ(xlAutoOpen(), 1);
    EXPECT_EQ(probes_asked(), (std::vector<std::string>{shared_probe, own_probe})) << "after removing, all again";
    EXPECT_EQ(registered_procedures(), registrable_procedures());
}

// Closing ends the add-in's registrations with its module, which may stay loaded: the next opening asks again.
TEST_F(Registration, OpeningAfterClosingAsksAgain)
{
    answer_shared_probe(answer_true);
    ASSERT_EQ(xlAutoOpen(), 1);
    ASSERT_EQ(xlAutoClose(), 1);
    fake::platform().calls.clear();
    ASSERT_EQ(xlAutoOpen(), 1);
    // own_probe shows the effect of closing: without it OWN would still count as registered and
    // only the shared probe would be asked.
    EXPECT_EQ(probes_asked(), (std::vector<std::string>{shared_probe, own_probe}));
    const std::vector<std::string> again = registered_procedures();
    EXPECT_EQ(std::find(again.begin(), again.end(), "_ptest@0"), again.end()) << "left to Excel, which has it";
}

// An opening that failed between two functions of one probe left one registered: the next opening takes Excel to
// lack the function without asking, as the probe would now call the add-in's own.
TEST_F(Registration, AProbeOfARegisteredFunctionIsNotAskedForTheOthersThatShareIt)
{
    // _ptest@0 is registered before the refusal, and the walk ends before it reaches _own@0.
    fake::act_like_excel("_pfind@0");
    ASSERT_EQ(xlAutoOpen(), 0);
    fake::act_like_excel();
    // If the shared probe were asked now, this TRUE would leave out both of its functions and the
    // last comparison would fail.
    answer_shared_probe(answer_true);
    fake::platform().calls.clear();
    EXPECT_EQ(xlAutoOpen(), 1);
    EXPECT_EQ(probes_asked(), std::vector<std::string>{own_probe}) << "the one the failed opening did not register";
    EXPECT_EQ(registered_procedures(), registrable_procedures());
}

}  // namespace
