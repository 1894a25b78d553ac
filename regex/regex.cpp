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

#include <algorithm>
#include <string>
#include <tuple>
#include <type_traits>

#include "lumo/alert.h"
#include "lumo/args.h"
#include "lumo/arguments.h"
#include "lumo/broadcast.h"
#include "lumo/ensure.h"
#include "lumo/register.h"
#include "lumo/returned.h"
#include "regex/cells.h"
#include "regex/documentation.h"
#include "regex/engine_texts.h"
#include "regex/flags.h"
#include "regex/functions.h"

using lumo::limits;
using regex::Stack;

namespace {

template <class X>
using Args = lumo::XArgs<X>;

template <class X>
constexpr bool wide = std::is_same_v<X, XLOPER12>;

// The text of the failure being handled; none for one that is no
// std::exception. Valid while it is being handled.
const char* failure_text() noexcept
{
    try {
        throw;
    }
    catch (const std::exception& e) {
        return e.what();
    }
    catch (...) {
        return nullptr;
    }
}

// Reports the failure being handled.
void report_failure() noexcept
{
    if (const char* text = failure_text()) {
        try {
            lumo_alert_error(text);
        }
        catch (...) {
        }
    }
}

// The answer of one call over single values: the body's result; the error
// an argument answers; or, after note() of the failure, the function's
// failure value.
// The body reads the values itself.
template <class Body, class Failure, class Note>
OPER12 answer_of(Body body, Failure failure, Note note) noexcept
{
    try {
        return body();
    }
    catch (const lumo::error_answer& e) {
        return OPER12(lumo::xlerr{e.code});
    }
    catch (...) {
        note();
    }
    try {
        return failure();
    }
    catch (...) {
        return OPER12(lumo::xlerr{xlerrNum});
    }
}

// Notes the failure being handled among the call's failures.
void note_failure(regex::Failures& failures) noexcept
{
    const char* text = failure_text();
    failures.note(text ? text : "The call failed unexpectedly.");
}

template <class... Values>
bool any_array(const Values*... values)
{
    return ((values->xltype == xltypeMulti) || ...);
}

// A wide twin's answer for single values: cell(values...), with its failure
// alerted.
template <class Cell, class Failure, class... Values>
OPER12 over_values(Cell cell, Failure failure, const Values*... values)
{
    return answer_of([&] { return cell(*values...); }, failure, [] { report_failure(); });
}

// Every cell of a wide twin's call over arrays, each worker beginning with
// its context = begin() and giving store(context, k, answer) the answer of
// every cell k it takes: #N/A in a cell outside an argument. One alert for
// the call's failures.
template <class Begin, class Store, class Cell, class Failure, class... Values>
void over_cells(const lumo::Extent& extent, Begin begin, Store store, Cell cell, Failure failure,
                const Values*... values)
{
    regex::Failures failures;
    regex::for_each_cell(extent.cells(), begin, [&](auto& context, std::size_t k) {
        const std::size_t row = k / extent.columns;
        const std::size_t column = k % extent.columns;
        auto elements = std::make_tuple(lumo::element(*values, row, column)...);
        if (std::apply([](const auto*... e) { return ((e == nullptr) || ...); }, elements))
            store(context, k, OPER12(lumo::xlerr{xlerrNA}));
        else
            store(context, k,
                  answer_of([&] { return std::apply([&](const auto*... e) { return cell(*e...); }, elements); },
                            failure, [&] { note_failure(failures); }));
    });
    if (const std::string alert = failures.alert(); !alert.empty())
        lumo_alert_error(alert.c_str());
}

template <class... Values>
lumo::Extent broadcast(const Values*... values)
{
    return lumo::broadcast({lumo::extent(*values)...});
}

// A wide twin's answers over arrays, one a cell of the extent the answers
// have, the broadcast extent of the values.
template <class Cell, class Failure, class... Values>
void answer_cells(regex::Answers& answers, Cell cell, Failure failure, const Values*... values)
{
    over_cells(
        lumo::Extent{answers.rows(), answers.columns()}, [&]() -> regex::Answers::Kept& { return answers.begin(); },
        [&](regex::Answers::Kept& kept, std::size_t k, const OPER12& answer) { answers.keep(kept, k, answer); }, cell,
        failure, values...);
}

// A wide twin's answers over arrays, each placed in the result by the worker
// that made it, pieces elements each along rows x columns.
template <class Cell, class Failure, class... Values>
XLOPER12* placed(const lumo::Extent& extent, std::size_t rows, std::size_t columns, std::size_t pieces, Cell cell,
                 Failure failure, const Values*... values)
{
    regex::Placed answers(rows, columns, pieces);
    over_cells(
        extent, [&]() -> lumo::layout::TextChunks& { return answers.begin(); },
        [&](lumo::layout::TextChunks& chunks, std::size_t k, const OPER12& answer) { answers.place(chunks, k, answer); },
        cell, failure, values...);
    return answers.handed_over();
}

// A wide twin's answer handed to Excel: over single values, cell's; over
// arrays, one a cell in the shape of their broadcast extent.
template <class Cell, class Failure, class... Values>
XLOPER12* handed_over(Cell cell, Failure failure, const Values*... values)
{
    if (!any_array(values...))
        return lumo::returned(over_values(cell, failure, values...));
    const lumo::Extent extent = broadcast(values...);
    return placed(extent, extent.rows, extent.columns, 1, cell, failure, values...);
}

// A wide twin's answer handed to Excel: what answer() hands over; when it
// fails, the error an argument answers or, alerted, the failure value.
// Nothing escapes.
template <class Answer, class Failure>
XLOPER12* wide_answer(Answer answer, Failure failure) noexcept
{
    XLOPER12* handed = nullptr;
    const OPER12 value = answer_of(
        [&] {
            handed = answer();
            return OPER12();
        },
        failure, [] { report_failure(); });
    return handed ? handed : lumo::returned(value);
}

template <class Text>
using engine_char = typename std::remove_cvref_t<Text>::value_type;

// A wide twin's subject, pattern and flags, read in that order (the first
// error among them answers), then what step answers for the subject and
// pattern as engine texts.
template <class Step>
OPER12 on_subject(const XLOPER12& subject, const XLOPER12& pattern, const XLOPER12& flags, Step step)
{
    auto subject_text = lumo::text_argument(subject);
    auto pattern_text = lumo::text_argument(pattern);
    auto bits = lumo::integer_argument(flags);
    return regex::with_engine_texts([&](const auto& p, const auto& s) { return step(s, p, bits); },
                                    pattern_text.view(), subject_text.view());
}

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
    try {
        return regex::match<char>(subject, pattern, flags, Stack::caller);
    }
    catch (...) {
        report_failure();
        return 0;
    }
}

namespace {

OPER12 match_cell(const XLOPER12& subject, const XLOPER12& pattern, const XLOPER12& flags)
{
    return on_subject(subject, pattern, flags, [](const auto& s, const auto& p, std::int32_t bits) {
        using C = engine_char<decltype(s)>;
        return OPER12(regex::match<C>(s.view(), p.view(), bits, Stack::may_move));
    });
}

}  // namespace

extern "C" XLOPER12* LUMO_STDCALL lumo_regex_match12(XLOPER12* subject, XLOPER12* pattern, XLOPER12* flags)
{
    auto failure = [] { return OPER12(false); };
    return wide_answer([&] { return handed_over(match_cell, failure, subject, pattern, flags); }, failure);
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

namespace {

OPER12 replace_cell(const XLOPER12& subject, const XLOPER12& pattern, const XLOPER12& format, const XLOPER12& flags)
{
    auto subject_text = lumo::text_argument(subject);
    auto pattern_text = lumo::text_argument(pattern);
    auto format_text = lumo::text_argument(format);
    auto bits = lumo::integer_argument(flags);
    return regex::with_engine_texts(
        [&](const auto& p, const auto& s, const auto& r) {
            using C = engine_char<decltype(s)>;
            std::basic_string<C> result;
            regex::replace<C>(result, limits<XLOPER12>::maxchars, s.view(), p.view(), r.c_str(), bits,
                              Stack::may_move);
            if (result.size() > limits<XLOPER12>::maxchars)
                throw std::length_error("The result is longer than the 32767 characters a cell can hold.");
            return regex::text_value<XLOPER12>(std::basic_string_view<C>(result));
        },
        pattern_text.view(), subject_text.view(), format_text.view());
}

}  // namespace

extern "C" XLOPER12* LUMO_STDCALL lumo_regex_replace12(XLOPER12* subject, XLOPER12* pattern, XLOPER12* format,
                                                       XLOPER12* flags)
{
    auto failure = [] { return OPER12(u""); };
    return wide_answer([&] { return handed_over(replace_cell, failure, subject, pattern, format, flags); },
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
    try {
        result = regex::search<XLOPER, char>(subject, pattern, flags, Stack::caller);
    }
    catch (...) {
        report_failure();
        result = OPER(lumo::xlerr{xlerrNA});
    }
    return &result;
}

namespace {

// Whether any of the flags asks for every match, which a search over many
// cells cannot answer: one result a cell cannot hold many matches.
bool asks_every_match(const XLOPER12& flags)
{
    const lumo::Extent extent = lumo::extent(flags);
    for (std::size_t k = 0; k < extent.cells(); ++k) {
        try {
            if (lumo::integer_argument(*lumo::element(flags, k / extent.columns, k % extent.columns)) &
                regex::REGEX_SEARCH_ALL)
                return true;
        }
        catch (const lumo::error_answer&) {
        }
    }
    return false;
}

// The most elements of any of the answers, one for an answer that is no
// array.
std::size_t widest(const regex::Answers& answers)
{
    std::size_t width = 1;
    for (std::size_t k = 0; k < answers.size(); ++k)
        width = std::max(width, answers[k].count);
    return width;
}

// The columns of a row of a search with one pattern over many subjects: the
// pattern's groups, or one when it has none (the row is the match) or cannot
// be compiled (the row is a cell's failure value).
std::size_t row_width(const XLOPER12& pattern)
{
    try {
        const auto text = lumo::text_argument(pattern);
        const regex::EngineText<wchar_t> wide_text(text.view());
        return std::max<std::size_t>(1, regex::compiled<wchar_t>(wide_text.view(), 0)->mark_count());
    }
    catch (...) {
        return 1;
    }
}

OPER12 search_cell(const XLOPER12& subject, const XLOPER12& pattern, const XLOPER12& flags)
{
    return on_subject(subject, pattern, flags, [](const auto& s, const auto& p, std::int32_t bits) {
        using C = engine_char<decltype(s)>;
        return regex::search<XLOPER12, C>(s.view(), p.view(), bits, Stack::may_move);
    });
}

}  // namespace

extern "C" XLOPER12* LUMO_STDCALL lumo_regex_search12(XLOPER12* subject, XLOPER12* pattern, XLOPER12* flags)
{
    auto failure = [] { return OPER12(lumo::xlerr{xlerrNA}); };
    return wide_answer(
        [&] {
            if (asks_every_match(*flags) && broadcast(subject, pattern, flags).cells() > 1)
                return lumo::returned(OPER12(lumo::xlerr{xlerrValue}));
            if (!any_array(subject, pattern, flags))
                return lumo::returned(over_values(search_cell, failure, subject, pattern, flags));
            const lumo::Extent extent = broadcast(subject, pattern, flags);
            regex::ensure_rows<XLOPER12>(extent.cells());
            if (extent.cells() > 1 && pattern->xltype != xltypeMulti) {
                const std::size_t width = row_width(*pattern);
                return placed(extent, extent.cells(), width, width, search_cell, failure, subject, pattern, flags);
            }
            regex::Answers answers(extent.rows, extent.columns);
            answer_cells(answers, search_cell, failure, subject, pattern, flags);
            // One subject's search keeps the shape it has over a single value.
            if (answers.size() == 1)
                return regex::handed_over_alone(answers);
            return regex::handed_over_as_rows(answers, widest(answers));
        },
        failure);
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
