// The real regex.xll opened, used and removed by the Excel stand-in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/control.h"
#include "lumo/args.h"
#include "lumo/xloper.h"
#include "support/host_testing.h"
#include "tests/regex_lists.h"

namespace {

// What xlfRegister should be given for one function. The members are compared with arguments 1 to
// 4, 6 and 9, and the argument help with those from 10 on.
struct Expected {
    const char* function_text;
    // A string of its own, since the constants' procedure names are put together at run time; the
    // other texts point at literals.
    std::string procedure;
    const char* type_text;
    const char* argument_text;
    const char* category;
    const char* function_help;
    std::vector<const char*> argument_help;
};

// The comparison is exact, so the space at the end counts.
const char* const flags_help = "are optional flags describing the type of match to perform ";

const char* const text_help = "is the text or the reference to a cell containing the text";
const char* const pattern_help = "is the regular expression that describes the pattern of text";
const char* const case_help = "determines whether the match is case-sensitive: 0 or omitted, it is; 1, it is not";

// The rows stand in the order of registration, because the test compares them by position. The
// first letter of a type text is the result and each further one an argument, so "ACCJ" goes with
// three argument helps. A new row also needs regex_lists::worksheet_functions raised, which the
// counts of active registrations use.
const std::vector<Expected> worksheet_functions = {
    {"REGEX.MATCH", "?lumo_regex_match", "ACCJ", "Subject, Pattern, Flags", "Regex",
     "Returns TRUE if Subject exactly matches Pattern and FALSE if not.",
     {"is the text to be matched", "is the regular expression", flags_help}},
    {"REGEX.REPLACE", "?lumo_regex_replace", "CCCCJ", "Subject, Pattern, Replace, Flags", "Regex",
     "Replace text in Subject matching Pattern.",
     {"is the text to be searched", "is the regular expression", "is the replacement text ", flags_help}},
    {"REGEX.SEARCH", "?lumo_regex_search", "PCCJ", "Subject, Pattern, Flags", "Regex",
     "Return a one column array of results from Subject that match Pattern.",
     {"is the text to be searched", "is the regular expression", flags_help}},
    {"REGEXTEST", "?lumo_regextest", "PPPP", "text, pattern, case_sensitivity", "Regex",
     "Determines whether any part of text matches the pattern.",
     {text_help, pattern_help, case_help}},
    {"REGEXEXTRACT", "?lumo_regexextract", "PPPPP", "text, pattern, return_mode, case_sensitivity", "Regex",
     "Extracts one or more parts of text that match the pattern.",
     {text_help, pattern_help,
      "is 0 or omitted for the first match, 1 for every match, 2 for the groups of the first match", case_help}},
    {"REGEXREPLACE", "?lumo_regexreplace", "PPPPPP", "text, pattern, replacement, occurrence, case_sensitivity",
     "Regex", "Replaces parts of text that match the pattern with the replacement.",
     {"is the text or the reference to a cell containing the text to replace in", pattern_help,
      "is the text that replaces each match",
      "is 0 or omitted to replace every match, n the n-th, -n the n-th from the end", case_help}},
};

// Every function's registration, in order: the constants', from their table,
// then the worksheet functions'.
std::vector<Expected> expected_functions()
{
    std::vector<Expected> expected;
    // REGEX_FORMAT_DEFAULT becomes "_lumo_REGEX_FORMAT_DEFAULT@0", the stdcall decoration of a
    // function taking 0 bytes of arguments. With no arguments, its type text is the result letter
    // alone.
    for (const regex_lists::FlagConstant& c : regex_lists::flag_constants)
        expected.push_back({c.name, "_lumo_" + std::string(c.name) + "@0", "R", "", "Regex Format", c.help, {}});
    expected.insert(expected.end(), worksheet_functions.begin(), worksheet_functions.end());
    return expected;
}

// Has to stay below worksheet_functions: objects of one source file are initialised in the order
// of their definitions, and this one copies that list.
const std::vector<Expected> functions = expected_functions();

using host_testing::store_alert_level;
using host_testing::stored_alert_level;

std::string text(const OPER& x)
{
    return std::string(lumo::text_view(x));
}

// Resolves the name against the current directory, as the registrations are expected to carry the
// full path. n is the length without the closing null.
std::string addin_path()
{
    char path[MAX_PATH];
    DWORD n = GetFullPathNameA("regex.xll", MAX_PATH, path, nullptr);
    return std::string(path, n);
}

using AddInInExcel = host_testing::RegexAddInTest;

TEST_F(AddInInExcel, OpenRegistersLumoDocEveryFunctionAndAlertFilterInOrder)
{
    ASSERT_EQ(xlhost::entry("xlAutoOpen"), 1);
    std::vector<xlhost::Call> calls = xlhost::calls(xlfRegister);
    // Fatal on a mismatch, because front(), back() and calls[1 + k] below depend on this count.
    ASSERT_EQ(calls.size(), 1u + functions.size() + 1u);

    const std::string path = addin_path();
    for (const xlhost::Call& call : calls)
        EXPECT_EQ(text(call.args[0]), path);

    const xlhost::Call& lumo_doc = calls.front();
    // A command's registration ends with the macro type, argument 5, where 2 means a command and 1
    // a worksheet function.
    ASSERT_EQ(lumo_doc.args.size(), 6u);
    EXPECT_EQ(text(lumo_doc.args[1]), "_lumo_make_doc@0");
    EXPECT_EQ(text(lumo_doc.args[3]), "LUMO.DOC");
    EXPECT_EQ(lumo_doc.args[5], OPER(2.0));

    for (std::size_t k = 0; k < functions.size(); ++k) {
        const Expected& f = functions[k];
        const std::vector<OPER>& a = calls[1 + k].args;
        SCOPED_TRACE(f.function_text);
        // Ten fixed arguments, numbered 0 to 9, come before the help texts of the single
        // arguments.
        ASSERT_EQ(a.size(), 10u + f.argument_help.size());
        EXPECT_EQ(text(a[1]), f.procedure);
        EXPECT_EQ(text(a[2]), f.type_text);
        EXPECT_EQ(text(a[3]), f.function_text);
        // A constant takes no arguments, yet its empty argument text must arrive as a string and
        // not as an empty value.
        EXPECT_EQ(a[4].xltype, xltypeStr);
        EXPECT_EQ(text(a[4]), f.argument_text);
        EXPECT_EQ(a[5], OPER(1.0));
        EXPECT_EQ(text(a[6]), f.category);
        // The place of the shortcut key, which applies to commands only.
        EXPECT_EQ(a[7].xltype, xltypeNil);
        // Dropping the last three characters turns "regex.xll" into "regex.chm"; the help topic is
        // that file, "!" and the topic's number.
        std::string chm = path.substr(0, path.size() - 3) + "chm";
        EXPECT_EQ(text(a[8]), chm + "!" + std::to_string(lumo::topic_hash(f.function_text)));
        EXPECT_EQ(text(a[9]), f.function_help);
        for (std::size_t i = 0; i < f.argument_help.size(); ++i)
            EXPECT_EQ(text(a[10 + i]), f.argument_help[i]);
    }
    // The table against texts spelled out here: its first constant, and the
    // one whose help names the facility's flags.
    EXPECT_EQ(text(calls[1].args[3]), "REGEX_FORMAT_DEFAULT");
    EXPECT_EQ(text(calls[1].args[9]), "Use ECMAScript format rules. ");
    // calls[0] is LUMO.DOC, so index 13 is the table's thirteenth constant. An entry inserted
    // before it shifts this index.
    EXPECT_EQ(text(calls[13].args[3]), "REGEX_MATCH_PREV_AVAIL");
    EXPECT_EQ(text(calls[13].args[9]), "First is a valid iterator; ignore match_not_bol and match_not_bow if set. ");

    const xlhost::Call& alert_filter = calls.back();
    ASSERT_EQ(alert_filter.args.size(), 6u);
    EXPECT_EQ(text(alert_filter.args[1]), "_lumo_alert_filter@0");
    EXPECT_EQ(text(alert_filter.args[3]), "ALERT.FILTER");
    EXPECT_EQ(alert_filter.args[5], OPER(2.0));
    EXPECT_TRUE(xlhost::alerts().empty());
}

TEST_F(AddInInExcel, HelpTopicOfAnIdAboveTwoToTheThirtyOneIsUnsigned)
{
    ASSERT_EQ(xlhost::entry("xlAutoOpen"), 1);
    // Counted so that the test cannot pass without having met the function.
    int found = 0;
    for (const xlhost::Call& call : xlhost::calls(xlfRegister)) {
        if (text(call.args[3]) == "REGEX.MATCH") {
            ++found;
            // Spelled out, because an expectation computed with topic_hash would change along with
            // it. Printed as a signed 32-bit number, the same id would read -1658892933.
            EXPECT_EQ(text(call.args[8]).substr(text(call.args[8]).find('!')), "!2636074363");
        }
    }
    EXPECT_EQ(found, 1);
}

TEST_F(AddInInExcel, RemoveUnregistersAllButLumoDoc)
{
    ASSERT_EQ(xlhost::entry("xlAutoOpen"), 1);
    // Taken before removal, so that the single registration left afterwards is known to come from
    // removing the others.
    ASSERT_EQ(host_testing::active_registrations().size(), regex_lists::registrations);
    ASSERT_EQ(xlhost::entry("xlAutoRemove"), 1);
    std::vector<xlhost::Registration> left = host_testing::active_registrations();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(text(left[0].call.args[3]), "LUMO.DOC");
    EXPECT_TRUE(xlhost::alerts().empty());
}

TEST_F(AddInInExcel, CloseAndAddDoNothingButAnswerOne)
{
    EXPECT_EQ(xlhost::entry("xlAutoClose"), 1);
    EXPECT_EQ(xlhost::entry("xlAutoAdd"), 1);
    // Neither entry may call back into Excel, so closing unregisters nothing; that is left to
    // xlAutoRemove.
    EXPECT_TRUE(xlhost::calls().empty());
}

TEST_F(AddInInExcel, FailingReturnCodeStopsOpening)
{
    // Here the call itself fails and the result is never filled in; the next test covers a call
    // that succeeds but answers with an error value.
    xlhost::set_return_code(xlfRegister, xlretFailed);
    EXPECT_EQ(xlhost::entry("xlAutoOpen"), 0) << "the result left untouched is no registration";
    std::vector<std::string> alerts = xlhost::alerts();
    ASSERT_EQ(alerts.size(), 3u) << "LUMO.DOC's failure does not stop the opening; the first function's does";
    EXPECT_EQ(alerts[0], "_lumo_make_doc@0: failed to register.\nDid you forget #pragma LUMOEXPORT?");
    EXPECT_EQ(alerts[1], "_lumo_REGEX_FORMAT_DEFAULT@0: failed to register.\nDid you forget #pragma LUMOEXPORT?");
    // Two alerts come from the failed registrations and this third one from xlAutoOpen itself.
    // Only the part with the entry's name and the failed condition is compared.
    EXPECT_NE(alerts[2].find("function: xlAutoOpen\nensure: \"AddIn::Register(wide)\" failed"), std::string::npos)
        << alerts[2];
    // LUMO.DOC and the first constant were tried, and nothing after them.
    EXPECT_EQ(xlhost::calls(xlfRegister).size(), 2u);
}

TEST_F(AddInInExcel, ErrorFromRegisterStopsOpening)
{
    // The return code still reports success, so the refusal can be told only from the #VALUE! in
    // the result.
    xlhost::set_answer(xlfRegister, OPER(lumo::xlerr{xlerrValue}));
    EXPECT_EQ(xlhost::entry("xlAutoOpen"), 0);
    std::vector<std::string> alerts = xlhost::alerts();
    ASSERT_EQ(alerts.size(), 3u) << "LUMO.DOC's refusal does not stop the opening; the first function's does";
    EXPECT_EQ(alerts[1], "_lumo_REGEX_FORMAT_DEFAULT@0: failed to register.\nDid you forget #pragma LUMOEXPORT?");
    EXPECT_NE(alerts[2].find("function: xlAutoOpen\nensure: \"AddIn::Register(wide)\" failed"), std::string::npos)
        << alerts[2];
    EXPECT_EQ(xlhost::calls(xlfRegister).size(), 2u);
}

TEST_F(AddInInExcel, FailedUnregistrationStopsRemoving)
{
    ASSERT_EQ(xlhost::entry("xlAutoOpen"), 1);
    // Set only after opening has succeeded, so that every registration is in force when removal
    // begins.
    xlhost::set_return_code(xlfRegisterId, xlretFailed);
    EXPECT_EQ(xlhost::entry("xlAutoRemove"), 0);
    std::vector<std::string> alerts = xlhost::alerts();
    ASSERT_EQ(alerts.size(), 2u);
    // The first function is named here, not LUMO.DOC, since removal passes that one over.
    EXPECT_EQ(alerts[0], "_lumo_REGEX_FORMAT_DEFAULT@0: failed to unregister.\n");
    EXPECT_NE(alerts[1].find("ensure: \"AddIn::Unregister(wide)\" failed"), std::string::npos);
    // Removal gave up at its first function, so the full count is still registered, ALERT.FILTER
    // included.
    EXPECT_EQ(host_testing::active_registrations().size(), regex_lists::registrations);
}

TEST_F(AddInInExcel, OlderExcelRegistersTheNarrowListOnly)
{
    // Version 11 in the high byte, one below the version 12 that brought the wide callbacks.
    xlhost::set_version(0x0B00);
    EXPECT_EQ(xlhost::entry("xlAutoOpen"), 1);
    EXPECT_EQ(xlhost::entry("xlAutoRemove"), 1);
    for (const xlhost::Call& call : xlhost::calls())
        EXPECT_FALSE(call.wide);
}

TEST_F(AddInInExcel, FunctionsAnswerThroughTheirRegistrations)
{
    ASSERT_EQ(xlhost::entry("xlAutoOpen"), 1);
    EXPECT_EQ(xlhost::evaluate("REGEX.MATCH(\"abc\", \"a.c\")"), OPER(true));
    // The flag is itself a worksheet call whose number becomes the Flags argument; with it only
    // the first "-" is replaced.
    EXPECT_EQ(xlhost::evaluate("REGEX.REPLACE(\"a-b-c\", \"-\", \"+\", REGEX_FORMAT_FIRST_ONLY())"), OPER("a+b-c"));
    // A column of the two groups; the whole match "key=value" is not among the results.
    OPER groups(2, 1);
    groups[0] = "key";
    groups[1] = "value";
    EXPECT_EQ(xlhost::evaluate("REGEX.SEARCH(\"key=value\", \"(\\w+)=(\\w+)\")"), groups);
    // A pattern without groups gives the whole match as a single value rather than an array, and
    // as text although it looks like a number.
    EXPECT_EQ(xlhost::evaluate("REGEX.SEARCH(\"x1\", \"[0-9]\")"), OPER("1"));
    // The constants are numbers, so flags that share no bits can be combined in a formula by
    // adding them.
    EXPECT_EQ(xlhost::evaluate("REGEX_MATCH_NOT_BOL()+REGEX_MATCH_NOT_EOL()"), OPER(3.0));
}

TEST_F(AddInInExcel, AlertFilterShowsTheLevelAndPersistsTheChoice)
{
    ASSERT_EQ(xlhost::entry("xlAutoOpen"), 1);
    // The answers for the three check boxes in turn, worth 1, 2 and 4: off, on, on makes the level
    // 0 + 2 + 4 = 6.
    xlhost::answer_dialog_ok({false, true, true});
    EXPECT_EQ(xlhost::run("ALERT.FILTER"), 1);
    std::vector<OPER> dialogs = xlhost::dialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    ASSERT_EQ(dialogs[0].rows(), 7u);
    ASSERT_EQ(dialogs[0].columns(), 7u);
    EXPECT_EQ(dialogs[0](0, 5), OPER("Alert Filter"));
    // Column 6 holds each box's state as its bit or 0. These rows read 1, 2 and 0, so the level
    // was 3 when the dialog opened.
    EXPECT_EQ(dialogs[0](2, 6), OPER(1.0));
    EXPECT_EQ(dialogs[0](3, 6), OPER(2.0));
    EXPECT_EQ(dialogs[0](4, 6), OPER(0.0));
    EXPECT_EQ(stored_alert_level(), 6u);

    xlhost::answer_dialog_cancel();
    // The command answers 1 after Cancel too, so only the stored level tells the two outcomes
    // apart.
    EXPECT_EQ(xlhost::run("ALERT.FILTER"), 1);
    EXPECT_EQ(stored_alert_level(), 6u) << "Cancel changes nothing";
    EXPECT_EQ(xlhost::dialogs().back()(4, 6), OPER(4.0)) << "the dialog shows the level it set";
}

TEST_F(AddInInExcel, ErrorAlertCancelSilencesLaterErrors)
{
    ASSERT_EQ(xlhost::entry("xlAutoOpen"), 1);
    // 2 is the Cancel button's code, IDCANCEL.
    xlhost::answer_message_box(2);
    // The unclosed group is an invalid pattern. Each function still answers with a value of its
    // own, FALSE here and #N/A below, whether or not an alert is shown.
    EXPECT_EQ(xlhost::evaluate("REGEX.MATCH(\"abc\", \"(\")"), OPER(false));
    EXPECT_EQ(xlhost::evaluate("REGEX.SEARCH(\"abc\", \"(\")"), OPER(lumo::xlerr{xlerrNA}));
    std::vector<xlhost::Box> boxes = xlhost::message_boxes();
    // Two calls failed but one box appeared, since Cancel on the first switched error alerts off.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Error");
    // An OK and Cancel box (0x01) with the error icon (0x10).
    EXPECT_EQ(boxes[0].style, 0x11u);
    // Cancel clears the error bit, 1, from the starting level 3, and the remaining 2 is stored.
    EXPECT_EQ(stored_alert_level(), 2u);
}

}  // namespace
