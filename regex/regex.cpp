// The regex add-in: its descriptions, each beside the procedures it
// describes, in the order in which they enter the add-in lists (one
// translation unit, so construction follows this order; the framework's own
// commands follow them whichever unit is initialised first): the "Regex
// Format" topic, the sixteen flag constants, the "Regex" topic, then
// REGEX.MATCH, REGEX.REPLACE and REGEX.SEARCH, then Excel 365's REGEXTEST,
// REGEXEXTRACT and REGEXREPLACE.
//
// Each function and constant has a procedure of each width, described by one
// declaration for both. The narrow ones take texts and numbers, run on
// Excel's main thread and keep each result in a function-local static until
// the next call. The wide twins take values, are thread-safe, read texts of
// up to 32,767 UTF-16 characters and hand each result over on its own
// (lumo/returned.h). A failure is reported through the error alert and
// answered with a failure value; nothing escapes to Excel.
#include "regex/regex.h"

#include <string>
#include <type_traits>

#include "lumo/args.h"
#include "lumo/array_call.h"
#include "lumo/ensure.h"
#include "lumo/interruption.h"
#include "lumo/register.h"
#include "regex/documentation.h"
#include "regex/excel365_functions.h"
#include "regex/flags.h"
#include "regex/functions.h"
#include "regex/wide_twins.h"

using lumo::limits;
using lumo::report_failure;
using regex::Stack;

namespace {

// Each description is written once as a template over X: XLOPER for the narrow procedure, XLOPER12
// for its wide twin.
template <class X>
using Args = lumo::XArgs<X>;

// An X other than XLOPER12 counts as narrow, in the type letters and in the choice of procedure
// alike.
template <class X>
constexpr bool wide = std::is_same_v<X, XLOPER12>;

// The procedure exported for each width.
struct Procedures {
    // Each text has to match its export exactly, as the procedure is found by it. The constants
    // use the decorated stdcall name, where @0 means no bytes of arguments.
    const char* narrow;
    const char* wide;
};

// The type letters of a description: the narrow procedure's own; every
// argument and result of a wide twin is a value, and the twin is thread-safe.
template <class X>
const char* letters(const char* narrow)
{
    // For example "J", a 32-bit integer passed by value, stays "J" for XLOPER and becomes "Q" for
    // XLOPER12, so the wide twin receives the flags as a pointer to a value and not as a number.
    return wide<X> ? "Q" : narrow;
}

template <class X>
Args<X> function(const char* result, Procedures procedures, const char* function_text)
{
    // The result letter and the procedure are picked by the same X and must agree: with a narrow
    // letter on a wide procedure, Excel would read the returned XLOPER12 as another type.
    return Args<X>(letters<X>(result), wide<X> ? procedures.wide : procedures.narrow, function_text);
}

// Functions and constants pass through here as the last step of their description; the two topics,
// which have no procedure, do not.
template <class X>
Args<X> finished(Args<X> args)
{
    // The narrow procedures stay unmarked because each writes its result to a static, which two
    // calculation threads would overwrite for each other. The change is made to args in place, so
    // ThreadSafe has to modify the object it is called on.
    if constexpr (wide<X>)
        args.ThreadSafe();
    return args;
}

// A constant takes no arguments, so no AddArg follows. The result letter R, an XLOPER, becomes Q
// for the wide twin.
template <class X>
Args<X> constant(Procedures procedures, const char* function_text, const char* help)
{
    return finished(function<X>("R", procedures, function_text)
                        .Category("Regex Format")
                        .FunctionHelp(help)
                        .Documentation(regex::bitmask_text, ""));
}

// Shared by the three REGEX functions, so that their Flags argument reads alike.
const char* const flags_help = "are optional flags describing the type of match to perform ";

// A topic has only a name and documentation, with no procedure or type letters, so one narrow
// description is enough and there is no AddIn12 beside it.
AddIn regex_format_topic(Args<XLOPER>("Regex Format").Documentation(regex::format_text().c_str(), ""));

}  // namespace

// The flag table's constant functions: each its number in a static value of
// each width, and its description.
#define REGEX_FLAG(name, number, facility, help)                                       \
    extern "C" OPER* LUMO_STDCALL lumo_##name()                                        \
    {                                                                                  \
        static OPER value(static_cast<double>(regex::name));                           \
        return &value;                                                                 \
    }                                                                                  \
    extern "C" XLOPER12* LUMO_STDCALL lumo_##name##12()                                \
    {                                                                                  \
        static const OPER12 value(static_cast<double>(regex::name));                   \
        return const_cast<OPER12*>(&value);                                            \
    }                                                                                  \
    namespace {                                                                        \
    constexpr Procedures name##_procedures{"_lumo_" #name "@0", "_lumo_" #name "12@0"}; \
    AddIn name##_description(constant<XLOPER>(name##_procedures, #name, help));        \
    AddIn12 name##_description12(constant<XLOPER12>(name##_procedures, #name, help));  \
    }
#include "regex/flag_constants.inc"
#undef REGEX_FLAG

namespace {

// Both strings are temporaries that last until the AddIn has been constructed, and no longer.
AddIn regex_topic(Args<XLOPER>("Regex").Documentation(regex::overview_text().c_str(),
                                                      regex::reference_link().c_str()));

}  // namespace

// A failure answers 0, which the result letter A turns into FALSE. The cell therefore looks the
// same as for a subject that does not match, and only the alert tells the two apart.
extern "C" std::int16_t LUMO_STDCALL lumo_regex_match(const char* subject, const char* pattern, std::int32_t flags)
{
    // Declared outside the try, so that it still exists while the handler reports the failure.
    lumo::Interruption call;
    try {
        return regex::match<char>(subject, pattern, flags, Stack::caller);
    }
    catch (...) {
        // Has to be called inside the handler: it is given no argument, and the exception being
        // handled is current only here.
        report_failure();
        return 0;
    }
}

// The flags come as a value here, where the narrow procedure gets an integer, so reading them is
// part of the work done under wide_answer.
extern "C" XLOPER12* LUMO_STDCALL lumo_regex_match12(XLOPER12* subject, XLOPER12* pattern, XLOPER12* flags)
{
    // Builds a new FALSE at each call. Both handed_over and wide_answer are given it, so the
    // failure value is the same at either level.
    auto failure = [] { return OPER12(false); };
    return lumo::wide_answer(
        [&] { return lumo::handed_over(regex::giving_up(regex::match_cell), failure, subject, pattern, flags); },
        failure);
}

namespace {

// The letters come out as A for the result and C, C, J for the arguments when narrow, and as four
// Qs when wide. Excel passes arguments by position, so the AddArg calls must keep the order and
// number of the procedure's parameters.
template <class X>
Args<X> regex_match_description()
{
    return finished(
        function<X>("A", {"?lumo_regex_match", "?lumo_regex_match12"}, "REGEX.MATCH")
            .AddArg(letters<X>("C"), "Subject", "is the text to be matched")
            .AddArg(letters<X>("C"), "Pattern", "is the regular expression")
            .AddArg(letters<X>("J"), "Flags", flags_help)
            .Category("Regex")
            .FunctionHelp("Returns TRUE if Subject exactly matches Pattern and FALSE if not.")
            .Documentation("This function calls <codeInline>regex_match</codeInline> from the C++ standard "
                           "library &lt;regex&gt;. ",
                           regex::see_also("REGEX.REPLACE", "REGEX.SEARCH").c_str()));
}

// The two descriptions carry the same function name and differ in the procedure, the type letters
// and the thread-safe mark.
AddIn regex_match(regex_match_description<XLOPER>());
AddIn12 regex_match12(regex_match_description<XLOPER12>());

}  // namespace

extern "C" const char* LUMO_STDCALL lumo_regex_replace(const char* subject, const char* pattern, const char* format,
                                                       std::int32_t flags)
{
    // Static because Excel reads the returned characters after this procedure has ended; a local
    // string would be gone by then.
    static std::string result;
    lumo::Interruption call;
    try {
        // The length limit goes in with the call, and the finished text is held against the same
        // limit before it is returned.
        regex::replace<char>(result, limits<XLOPERX>::maxchars, subject, pattern, format, flags, Stack::caller);
        ensure(result.size() <= limits<XLOPERX>::maxchars);
    }
    catch (...) {
        report_failure();
        // The string may hold the previous answer or a partly built one when an exception arrives,
        // so it is emptied and the cell shows an empty text.
        result.clear();
    }
    // Taken only now, since filling or clearing the string can move or change its characters and
    // leave an earlier pointer stale.
    return result.c_str();
}

extern "C" XLOPER12* LUMO_STDCALL lumo_regex_replace12(XLOPER12* subject, XLOPER12* pattern, XLOPER12* format,
                                                       XLOPER12* flags)
{
    // An empty text, as the narrow procedure answers for a failure, so a sheet sees the same in
    // both widths.
    auto failure = [] { return OPER12(u""); };
    return lumo::wide_answer(
        [&] {
            return lumo::handed_over(regex::giving_up(regex::replace_cell), failure, subject, pattern, format, flags);
        },
        failure);
}

namespace {

// Four arguments, so the letters are C, then C, C, C, J when narrow and five Qs when wide. The
// third is called Replace in Excel and format in the procedures; position, not name, ties them
// together.
template <class X>
Args<X> regex_replace_description()
{
    return finished(
        function<X>("C", {"?lumo_regex_replace", "?lumo_regex_replace12"}, "REGEX.REPLACE")
            .AddArg(letters<X>("C"), "Subject", "is the text to be searched")
            .AddArg(letters<X>("C"), "Pattern", "is the regular expression")
            .AddArg(letters<X>("C"), "Replace", "is the replacement text ")
            .AddArg(letters<X>("J"), "Flags", flags_help)
            .Category("Regex")
            .FunctionHelp("Replace text in Subject matching Pattern.")
            .Documentation("This function calls <codeInline>regex_replace</codeInline> from the C++ "
                           "standard library &lt;regex&gt;. ",
                           regex::see_also("REGEX.MATCH", "REGEX.SEARCH").c_str()));
}

AddIn regex_replace(regex_replace_description<XLOPER>());
AddIn12 regex_replace12(regex_replace_description<XLOPER12>());

}  // namespace

extern "C" OPER* LUMO_STDCALL lumo_regex_search(const char* subject, const char* pattern, std::int32_t flags)
{
    // Static, as Excel follows the returned pointer after the call. The next call assigns over it.
    static OPER result;
    lumo::Interruption call;
    try {
        // The result's type and the character type are both named: XLOPER for the value answered,
        // char for the texts read.
        result = regex::search<XLOPER, char>(subject, pattern, flags, Stack::caller);
    }
    catch (...) {
        report_failure();
        // When search throws, the assignment above has not happened and result still holds the
        // last call's answer; this replaces it with #N/A.
        result = OPER(lumo::xlerr{xlerrNA});
    }
    return &result;
}

extern "C" XLOPER12* LUMO_STDCALL lumo_regex_search12(XLOPER12* subject, XLOPER12* pattern, XLOPER12* flags)
{
    // Answers #N/A like the narrow search, where Excel 365's functions below answer #VALUE!.
    auto failure = [] { return OPER12(lumo::xlerr{xlerrNA}); };
    // Unlike the match and replace twins, this one passes failure into regex::searched and does
    // not call handed_over itself.
    return lumo::wide_answer([&] { return regex::searched(subject, pattern, flags, failure); }, failure);
}

namespace {

// The result letter is P, a value, since a search can answer an array or an error, which the C of
// REGEX.REPLACE could not carry.
template <class X>
Args<X> regex_search_description()
{
    return finished(
        function<X>("P", {"?lumo_regex_search", "?lumo_regex_search12"}, "REGEX.SEARCH")
            .AddArg(letters<X>("C"), "Subject", "is the text to be searched")
            .AddArg(letters<X>("C"), "Pattern", "is the regular expression")
            .AddArg(letters<X>("J"), "Flags", flags_help)
            .Category("Regex")
            .FunctionHelp("Return a one column array of results from Subject that match Pattern.")
            .Documentation("This function calls <codeInline>regex_search</codeInline> from the C++ "
                           "standard library &lt;regex&gt;. If there are no subpatterns it returns the "
                           "entire match. If there are submatches, it returns only the submatches. ",
                           regex::see_also("REGEX.REPLACE", "REGEX.MATCH").c_str()));
}

// Built when the add-in loads, like every description at namespace scope here, so a failure in it
// cannot be caught by the procedures' own handlers.
AddIn regex_search(regex_search_description<XLOPER>());
AddIn12 regex_search12(regex_search_description<XLOPER12>());

}  // namespace

// Excel 365's functions, on PCRE2. Both widths take values, and answer #VALUE!
// for a failure; the narrow ones answer from a static value of their own.
namespace {

// Runs cell and turns whatever it throws into an error value. Being noexcept, it ends the process
// if report_failure itself throws, rather than let an exception reach Excel.
template <class Cell>
OPER narrow_answer(Cell cell) noexcept
{
    lumo::Interruption call;
    try {
        try {
            return cell();
        }
        catch (const lumo::error_answer& e) {
            // An expected error becomes the cell's value without an alert. For example, a
            // replacement "$5" for a pattern of 2 groups makes Replacement throw error_answer with
            // xlerrValue, and the cell shows #VALUE!. The outer try also covers this handler,
            // should building the OPER throw.
            return OPER(lumo::xlerr{e.code});
        }
    }
    catch (...) {
        // Other exceptions raise the alert, then fall through to the #VALUE! below.
        report_failure();
    }
    return OPER(lumo::xlerr{xlerrValue});
}

// A named function where the REGEX twins use a lambda, because three procedures share it. Each
// call builds a new value.
OPER12 value_failure()
{
    return OPER12(lumo::xlerr{xlerrValue});
}

// Excel 365 has all three or none: where it answers this, its own are left to it.
const char* const excel_has_them = "=REGEXTEST(\"a\",\"a\")";

// REGEXTEST and REGEXEXTRACT share this text; REGEXREPLACE words its own, since its text is also
// what gets replaced.
const char* const text_help = "is the text or the reference to a cell containing the text";
const char* const pattern_help = "is the regular expression that describes the pattern of text";
const char* const case_help = "determines whether the match is case-sensitive: 0 or omitted, it is; 1, it is not";

// Makes the part the three functions have in common. The arguments and the thread-safe mark are
// left out, so each caller has to add its arguments and then call finished.
template <class X>
Args<X> excel365_function(const char* name, Procedures procedures, const char* help, const char* documentation,
                          const char* first_related, const char* second_related)
{
    // The string from see_also ends with this statement, so the description cannot lean on its
    // pointer afterwards.
    return function<X>("P", procedures, name)
        .OnlyWhereExcelLacks(excel_has_them)
        .Category("Regex")
        .FunctionHelp(help)
        .Documentation(documentation, regex::see_also(first_related, second_related).c_str());
}

}  // namespace

extern "C" OPER* LUMO_STDCALL lumo_regextest(XLOPER* text, XLOPER* pattern, XLOPER* case_sensitivity)
{
    static OPER result;
    // The lambda runs before narrow_answer returns, so the captured parameters are still alive.
    // Excel passes an omitted argument as a value of type xltypeMissing and not as a null pointer,
    // so case_sensitivity can be dereferenced like the others.
    result = narrow_answer([&] { return regex::regex_test(*text, *pattern, *case_sensitivity); });
    return &result;
}

extern "C" XLOPER12* LUMO_STDCALL lumo_regextest12(XLOPER12* text, XLOPER12* pattern, XLOPER12* case_sensitivity)
{
    return lumo::wide_answer(
        [&] {
            // The template argument is spelled out because the function is passed as an object
            // here, with no arguments to deduce it from. The narrow procedure calls it directly
            // and needs none.
            return lumo::handed_over(regex::giving_up(regex::regex_test<XLOPER12>), value_failure, text, pattern,
                                     case_sensitivity);
        },
        value_failure);
}

namespace {

// Every letter is P when narrow, four with the result: Excel then replaces a cell reference by the
// cell's value before the call. When wide they are four Qs, which do the same.
template <class X>
Args<X> regextest_description()
{
    auto args = excel365_function<X>("REGEXTEST", {"?lumo_regextest", "?lumo_regextest12"},
                                     "Determines whether any part of text matches the pattern.",
                                     "This function calls <codeInline>pcre2_match</codeInline> from PCRE2, the "
                                     "library of Excel 365's own REGEXTEST. ",
                                     "REGEXEXTRACT", "REGEXREPLACE");
    // The chain's result is not used: AddArg has to change args itself, which finished then takes.
    args.AddArg(letters<X>("P"), "text", text_help)
        .AddArg(letters<X>("P"), "pattern", pattern_help)
        .AddArg(letters<X>("P"), "case_sensitivity", case_help);
    return finished(args);
}

AddIn regextest(regextest_description<XLOPER>());
AddIn12 regextest12(regextest_description<XLOPER12>());

}  // namespace

extern "C" OPER* LUMO_STDCALL lumo_regexextract(XLOPER* text, XLOPER* pattern, XLOPER* return_mode,
                                                XLOPER* case_sensitivity)
{
    static OPER result;
    // Kept in a static of this procedure's own, so a call of REGEXTEST or REGEXREPLACE does not
    // disturb it.
    result = narrow_answer([&] { return regex::regex_extract(*text, *pattern, *return_mode, *case_sensitivity); });
    return &result;
}

extern "C" XLOPER12* LUMO_STDCALL lumo_regexextract12(XLOPER12* text, XLOPER12* pattern, XLOPER12* return_mode,
                                                      XLOPER12* case_sensitivity)
{
    return lumo::wide_answer(
        [&] {
            // The pointers are passed on undereferenced, in the order of the parameters:
            // return_mode comes before case_sensitivity, and as both have the same type the
            // compiler would not notice a swap.
            return lumo::handed_over(regex::giving_up(regex::regex_extract<XLOPER12>), value_failure, text, pattern,
                                     return_mode, case_sensitivity);
        },
        value_failure);
}

namespace {

// Four arguments and the result make five letters, all P or all Q. The result can be an array, as
// modes 1 and 2 answer a row.
template <class X>
Args<X> regexextract_description()
{
    auto args = excel365_function<X>(
        "REGEXEXTRACT", {"?lumo_regexextract", "?lumo_regexextract12"},
        "Extracts one or more parts of text that match the pattern.",
        "This function calls <codeInline>pcre2_match</codeInline> from PCRE2, the library of Excel 365's own "
        "REGEXEXTRACT. Return mode 0 answers the first match, 1 every match in a row, 2 the groups of the first "
        "match in a row. ",
        "REGEXTEST", "REGEXREPLACE");
    args.AddArg(letters<X>("P"), "text", text_help)
        .AddArg(letters<X>("P"), "pattern", pattern_help)
        .AddArg(letters<X>("P"), "return_mode",
                "is 0 or omitted for the first match, 1 for every match, 2 for the groups of the first match")
        .AddArg(letters<X>("P"), "case_sensitivity", case_help);
    return finished(args);
}

AddIn regexextract(regexextract_description<XLOPER>());
AddIn12 regexextract12(regexextract_description<XLOPER12>());

}  // namespace

extern "C" OPER* LUMO_STDCALL lumo_regexreplace(XLOPER* text, XLOPER* pattern, XLOPER* replacement,
                                                XLOPER* occurrence, XLOPER* case_sensitivity)
{
    static OPER result;
    // Five values of one type go in by position, so their order here, in the wide twin and in the
    // description has to stay the same.
    result = narrow_answer(
        [&] { return regex::regex_replace(*text, *pattern, *replacement, *occurrence, *case_sensitivity); });
    return &result;
}

extern "C" XLOPER12* LUMO_STDCALL lumo_regexreplace12(XLOPER12* text, XLOPER12* pattern, XLOPER12* replacement,
                                                      XLOPER12* occurrence, XLOPER12* case_sensitivity)
{
    return lumo::wide_answer(
        [&] {
            // If the call fails, value_failure supplies #VALUE!, the error narrow_answer falls
            // back to, so both widths agree.
            return lumo::handed_over(regex::giving_up(regex::regex_replace<XLOPER12>), value_failure, text, pattern,
                                     replacement, occurrence, case_sensitivity);
        },
        value_failure);
}

namespace {

template <class X>
Args<X> regexreplace_description()
{
    auto args = excel365_function<X>(
        "REGEXREPLACE", {"?lumo_regexreplace", "?lumo_regexreplace12"},
        "Replaces parts of text that match the pattern with the replacement.",
        "This function calls <codeInline>pcre2_match</codeInline> from PCRE2, the library of Excel 365's own "
        "REGEXREPLACE. In the replacement, $N and \\N stand for group N, $$ for $ and \\\\ for \\. ",
        "REGEXTEST", "REGEXEXTRACT");
    args.AddArg(letters<X>("P"), "text", "is the text or the reference to a cell containing the text to replace in")
        .AddArg(letters<X>("P"), "pattern", pattern_help)
        .AddArg(letters<X>("P"), "replacement", "is the text that replaces each match")
        .AddArg(letters<X>("P"), "occurrence",
                "is 0 or omitted to replace every match, n the n-th, -n the n-th from the end")
        .AddArg(letters<X>("P"), "case_sensitivity", case_help);
    // Called once the arguments are in place; for XLOPER it hands args back unchanged.
    return finished(args);
}

AddIn regexreplace(regexreplace_description<XLOPER>());
AddIn12 regexreplace12(regexreplace_description<XLOPER12>());

}  // namespace
