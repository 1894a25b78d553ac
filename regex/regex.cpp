// The regex add-in: its eighteen descriptions, each beside the procedure it
// describes, in the order in which they enter the add-in list (one
// translation unit, so construction follows this order; the framework's own
// commands follow them whichever unit is initialised first): the "Regex
// Format" topic, the thirteen flag constants, the "Regex" topic, then
// REGEX.MATCH, REGEX.REPLACE and REGEX.SEARCH.
//
// Every result lives in a function-local static until the next call of the
// same function, since Excel reads it after the call returns. A failure is
// reported through the error alert and answered with a failure value; nothing
// escapes to Excel.
#include "regex/regex.h"

#include <string>

#include "lumo/alert.h"
#include "lumo/args.h"
#include "lumo/ensure.h"
#include "lumo/register.h"
#include "regex/documentation.h"
#include "regex/flags.h"
#include "regex/operations.h"
#include "regex/pattern_cache.h"

using lumo::limits;

namespace {

using Args = lumo::XArgs<XLOPER>;

// Reports the failure being handled.
void report_failure() noexcept
{
    try {
        throw;
    }
    catch (const std::exception& e) {
        try {
            lumo_alert_error(e.what());
        }
        catch (...) {
        }
    }
    catch (...) {
    }
}

const regex::Regex& compiled(const char* pattern)
{
    return regex::pattern_cache().compiled(pattern);
}

Args constant(const char* procedure, const char* function_text, const char* help)
{
    return Args("R", procedure, function_text)
        .Category("Regex Format")
        .FunctionHelp(help)
        .Documentation(regex::bitmask_text, "");
}

const char* const flags_help = "are optional flags describing the type of match to perform ";

AddIn regex_format_topic(Args("Regex Format").Documentation(regex::format_text().c_str(), ""));

}  // namespace

// A constant function: its number in a static value, and its description.
#define REGEX_CONSTANT(name, help)                                          \
    extern "C" OPER* LUMO_STDCALL lumo_##name()                             \
    {                                                                       \
        static OPER value(static_cast<double>(regex::name));                \
        return &value;                                                      \
    }                                                                       \
    namespace {                                                             \
    AddIn name##_description(constant("_lumo_" #name "@0", #name, help));  \
    }

REGEX_CONSTANT(REGEX_FORMAT_DEFAULT, "Use ECMAScript format rules. ")
REGEX_CONSTANT(REGEX_FORMAT_FIRST_ONLY, "Do not search for matches after the first one. ")
REGEX_CONSTANT(REGEX_FORMAT_NO_COPY, "Do not copy text that does not match the regular expression. ")
REGEX_CONSTANT(REGEX_FORMAT_SED, "Use sed format rules. ")
REGEX_CONSTANT(REGEX_MATCH_ANY, "If more than one match is possible any match is acceptable. ")
REGEX_CONSTANT(REGEX_MATCH_CONTINUOUS,
               "Do not search for matches other than at the beginning of the target sequence. ")
REGEX_CONSTANT(REGEX_MATCH_DEFAULT, "Use default matching rules. ")
REGEX_CONSTANT(REGEX_MATCH_NOT_BOL,
               "Do not treat the first position in the target sequence as the beginning of a line. ")
REGEX_CONSTANT(REGEX_MATCH_NOT_BOW,
               "Do not treat the first position in the target sequence as the beginning of a word. ")
REGEX_CONSTANT(REGEX_MATCH_NOT_EOL,
               "Do not treat the past-the-end position in the target sequence as the end of a line. ")
REGEX_CONSTANT(REGEX_MATCH_NOT_EOW,
               "Do not treat the past-the-end position in the target sequence as the end of a word. ")
REGEX_CONSTANT(REGEX_MATCH_NOT_NULL, "Do not treat an empty subsequence as a match. ")
REGEX_CONSTANT(REGEX_MATCH_PREV_AVAIL,
               "First is a valid iterator; ignore match_not_bol and match_not_bow if set. ")

namespace {

AddIn regex_topic(Args("Regex").Documentation(regex::overview_text().c_str(), regex::reference_link().c_str()));

}  // namespace

extern "C" std::int16_t LUMO_STDCALL lumo_regex_match(const char* subject, const char* pattern, std::int32_t flags)
{
    try {
        regex::Bounded walk;
        return regex::matches(walk, subject, compiled(pattern), flags);
    }
    catch (...) {
        report_failure();
        return 0;
    }
}

namespace {

AddIn regex_match(Args("A", "?lumo_regex_match", "REGEX.MATCH")
                      .AddArg("C", "Subject", "is the text to be matched")
                      .AddArg("C", "Pattern", "is the regular expression")
                      .AddArg("J", "Flags", flags_help)
                      .Category("Regex")
                      .FunctionHelp("Returns TRUE if Subject exactly matches Pattern and FALSE if not.")
                      .Documentation("This function calls <codeInline>regex_match</codeInline> from the C++ standard "
                                     "library &lt;regex&gt;. ",
                                     regex::see_also("REGEX.REPLACE", "REGEX.SEARCH").c_str()));

}  // namespace

extern "C" const char* LUMO_STDCALL lumo_regex_replace(const char* subject, const char* pattern, const char* format,
                                                       std::int32_t flags)
{
    static std::string result;
    try {
        regex::Bounded walk;
        result.clear();
        regex::replace_into(result, limits<XLOPERX>::maxchars, walk, subject, compiled(pattern), format, flags);
        ensure(result.size() <= limits<XLOPERX>::maxchars);
    }
    catch (...) {
        report_failure();
        result.clear();
    }
    return result.c_str();
}

namespace {

AddIn regex_replace(Args("C", "?lumo_regex_replace", "REGEX.REPLACE")
                        .AddArg("C", "Subject", "is the text to be searched")
                        .AddArg("C", "Pattern", "is the regular expression")
                        .AddArg("C", "Replace", "is the replacement text ")
                        .AddArg("J", "Flags", flags_help)
                        .Category("Regex")
                        .FunctionHelp("Replace text in Subject matching Pattern.")
                        .Documentation("This function calls <codeInline>regex_replace</codeInline> from the C++ "
                                       "standard library &lt;regex&gt;. ",
                                       regex::see_also("REGEX.MATCH", "REGEX.SEARCH").c_str()));

}  // namespace

extern "C" OPER* LUMO_STDCALL lumo_regex_search(const char* subject, const char* pattern, std::int32_t flags)
{
    static OPER result;
    try {
        regex::Bounded walk;
        auto mr = regex::first_match(walk, subject, compiled(pattern), flags);
        if (mr.empty()) {
            result = OPER(lumo::xlerr{xlerrNull});
        }
        else if (mr.size() == 1) {
            result = regex::text(mr[0]).c_str();
        }
        else {
            OPER groups(mr.size() - 1, 1);
            for (std::size_t i = 1; i < mr.size(); ++i)
                groups[i - 1] = regex::text(mr[i]).c_str();
            result = std::move(groups);
        }
    }
    catch (...) {
        report_failure();
        result = OPER(lumo::xlerr{xlerrNA});
    }
    return &result;
}

namespace {

AddIn regex_search(Args("P", "?lumo_regex_search", "REGEX.SEARCH")
                       .AddArg("C", "Subject", "is the text to be searched")
                       .AddArg("C", "Pattern", "is the regular expression")
                       .AddArg("J", "Flags", flags_help)
                       .Category("Regex")
                       .FunctionHelp("Return a one column array of results from Subject that match Pattern.")
                       .Documentation("This function calls <codeInline>regex_search</codeInline> from the C++ "
                                      "standard library &lt;regex&gt;. If there are no subpatterns it returns the "
                                      "entire match. If there are submatches, it returns only the submatches. ",
                                      regex::see_also("REGEX.REPLACE", "REGEX.MATCH").c_str()));

}  // namespace
