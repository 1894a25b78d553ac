// The regex add-in: its descriptions, each beside the procedures it
// describes, in the order in which they enter the add-in lists (one
// translation unit, so construction follows this order; the framework's own
// commands follow them whichever unit is initialised first): the "Regex
// Format" topic, the sixteen flag constants, the "Regex" topic, then
// REGEX.MATCH, REGEX.REPLACE and REGEX.SEARCH.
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
#include "regex/flags.h"
#include "regex/functions.h"
#include "regex/wide_twins.h"

using lumo::limits;
using lumo::report_failure;
using regex::Stack;

namespace {

template <class X>
using Args = lumo::XArgs<X>;

template <class X>
constexpr bool wide = std::is_same_v<X, XLOPER12>;

// The procedure exported for each width.
struct Procedures {
    const char* narrow;
    const char* wide;
};

// The type letters of a description: the narrow procedure's own; every
// argument and result of a wide twin is a value, and the twin is thread-safe.
template <class X>
const char* letters(const char* narrow)
{
    return wide<X> ? "Q" : narrow;
}

template <class X>
Args<X> function(const char* result, Procedures procedures, const char* function_text)
{
    return Args<X>(letters<X>(result), wide<X> ? procedures.wide : procedures.narrow, function_text);
}

template <class X>
Args<X> finished(Args<X> args)
{
    if constexpr (wide<X>)
        args.ThreadSafe();
    return args;
}

template <class X>
Args<X> constant(Procedures procedures, const char* function_text, const char* help)
{
    return finished(function<X>("R", procedures, function_text)
                        .Category("Regex Format")
                        .FunctionHelp(help)
                        .Documentation(regex::bitmask_text, ""));
}

const char* const flags_help = "are optional flags describing the type of match to perform ";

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

AddIn regex_topic(Args<XLOPER>("Regex").Documentation(regex::overview_text().c_str(),
                                                      regex::reference_link().c_str()));

}  // namespace

extern "C" std::int16_t LUMO_STDCALL lumo_regex_match(const char* subject, const char* pattern, std::int32_t flags)
{
    lumo::Interruption call;
    try {
        return regex::match<char>(subject, pattern, flags, Stack::caller);
    }
    catch (...) {
        report_failure();
        return 0;
    }
}

extern "C" XLOPER12* LUMO_STDCALL lumo_regex_match12(XLOPER12* subject, XLOPER12* pattern, XLOPER12* flags)
{
    auto failure = [] { return OPER12(false); };
    return lumo::wide_answer(
        [&] { return lumo::handed_over(regex::giving_up(regex::match_cell), failure, subject, pattern, flags); },
        failure);
}

namespace {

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

AddIn regex_match(regex_match_description<XLOPER>());
AddIn12 regex_match12(regex_match_description<XLOPER12>());

}  // namespace

extern "C" const char* LUMO_STDCALL lumo_regex_replace(const char* subject, const char* pattern, const char* format,
                                                       std::int32_t flags)
{
    static std::string result;
    lumo::Interruption call;
    try {
        regex::replace<char>(result, limits<XLOPERX>::maxchars, subject, pattern, format, flags, Stack::caller);
        ensure(result.size() <= limits<XLOPERX>::maxchars);
    }
    catch (...) {
        report_failure();
        result.clear();
    }
    return result.c_str();
}

extern "C" XLOPER12* LUMO_STDCALL lumo_regex_replace12(XLOPER12* subject, XLOPER12* pattern, XLOPER12* format,
                                                       XLOPER12* flags)
{
    auto failure = [] { return OPER12(u""); };
    return lumo::wide_answer(
        [&] {
            return lumo::handed_over(regex::giving_up(regex::replace_cell), failure, subject, pattern, format, flags);
        },
        failure);
}

namespace {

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
    static OPER result;
    lumo::Interruption call;
    try {
        result = regex::search<XLOPER, char>(subject, pattern, flags, Stack::caller);
    }
    catch (...) {
        report_failure();
        result = OPER(lumo::xlerr{xlerrNA});
    }
    return &result;
}

extern "C" XLOPER12* LUMO_STDCALL lumo_regex_search12(XLOPER12* subject, XLOPER12* pattern, XLOPER12* flags)
{
    auto failure = [] { return OPER12(lumo::xlerr{xlerrNA}); };
    return lumo::wide_answer([&] { return regex::searched(subject, pattern, flags, failure); }, failure);
}

namespace {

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

AddIn regex_search(regex_search_description<XLOPER>());
AddIn12 regex_search12(regex_search_description<XLOPER12>());

}  // namespace
