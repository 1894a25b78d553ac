// REGEXTEST, REGEXEXTRACT and REGEXREPLACE over one cell's values, as Excel
// 365 answers them, on PCRE2, for both widths: a narrow cell's texts are
// code-page bytes, a wide cell's UTF-16. Texts, numbers and logical values
// are read as the REGEX.* functions' wide twins read them (lumo/arguments.h),
// in the order of the arguments, and an error value among them is the answer.
// Answers Excel refuses (a return mode or case sensitivity out of range, a
// replacement that stands for nothing) are #VALUE!; a pattern PCRE2 refuses,
// a match that reaches PCRE2's limits and a result longer than a cell are
// failures, which the procedures alert and answer with #VALUE!.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "lumo/arguments.h"
#include "lumo/oper.h"
#include "regex/matches.h"
#include "regex/replacement.h"

namespace regex {

template <class X>
using cell_char = typename lumo::traits<X>::xchar;

// The compile options of a case_sensitivity: 0 as written, 1 regardless of case.
inline std::uint32_t case_options(std::int32_t case_sensitivity)
{
    if (case_sensitivity != 0 && case_sensitivity != 1)
        throw lumo::error_answer{xlerrValue};
    return case_sensitivity ? PCRE2_CASELESS : 0;
}

template <class X>
void ensure_fits_a_cell(std::size_t characters)
{
    if (characters > lumo::limits<X>::maxchars)
        throw std::length_error("The result is longer than the " + std::to_string(lumo::limits<X>::maxchars) +
                                " characters a cell can hold.");
}

// A text of the cell's characters, which may hold NULs.
template <class X>
XOPER<X> cell_text(std::basic_string_view<cell_char<X>> text)
{
    XOPER<X> value(std::basic_string<cell_char<X>>().c_str());
    if (!text.empty())
        value.append(text.data(), text.size());
    return value;
}

// The texts along a row.
template <class X>
XOPER<X> text_row(const std::vector<std::basic_string_view<cell_char<X>>>& texts)
{
    if (texts.size() > lumo::limits<X>::maxcols)
        throw std::length_error("The answer would have " + std::to_string(texts.size()) +
                                " columns, more than an array holds.");
    XOPER<X> row(1, texts.size());
    for (std::size_t k = 0; k < texts.size(); ++k)
        row[k] = cell_text<X>(texts[k]);
    return row;
}

// Group g of a match; empty for a group that did not take part.
template <class C>
std::basic_string_view<C> group_text(std::basic_string_view<C> subject, const std::size_t* ovector, std::size_t g)
{
    if (ovector[2 * g] == PCRE2_UNSET)
        return {};
    return subject.substr(ovector[2 * g], ovector[2 * g + 1] - ovector[2 * g]);
}

// TRUE when any part of text matches.
template <class X>
XOPER<X> regex_test(const X& text, const X& pattern, const X& case_sensitivity)
{
    const auto subject = lumo::text_argument(text);
    const auto expression = lumo::text_argument(pattern);
    const std::uint32_t options = case_options(lumo::integer_argument(case_sensitivity));
    auto& state = match_state<cell_char<X>>();
    return XOPER<X>(state.found(state.compiled(expression.view(), options), subject.view(), 0, 0));
}

// Return mode 0, the first match; 1, every match along a row; 2, the groups
// of the first match along a row. #N/A when nothing matches, or in mode 2
// when the pattern has no groups to answer.
template <class X>
XOPER<X> regex_extract(const X& text, const X& pattern, const X& return_mode, const X& case_sensitivity)
{
    using C = cell_char<X>;
    const auto subject_text = lumo::text_argument(text);
    const auto expression = lumo::text_argument(pattern);
    const std::int32_t mode = lumo::integer_argument(return_mode);
    const std::uint32_t options = case_options(lumo::integer_argument(case_sensitivity));
    if (mode < 0 || mode > 2)
        throw lumo::error_answer{xlerrValue};
    auto& state = match_state<C>();
    const Pcre2Pattern<C>& compiled = state.compiled(expression.view(), options);
    const std::basic_string_view<C> subject = subject_text.view();
    std::vector<std::basic_string_view<C>> found;
    if (mode == 1) {
        for_each_match(state, compiled, subject, [&](const std::size_t* ovector) {
            found.push_back(group_text(subject, ovector, 0));
            return true;
        });
    }
    else if (state.found(compiled, subject, 0, 0)) {
        if (mode == 0)
            return cell_text<X>(group_text(subject, state.ovector(), 0));
        for (std::size_t g = 1; g <= compiled.groups(); ++g)
            found.push_back(group_text(subject, state.ovector(), g));
    }
    if (found.empty())
        return XOPER<X>(lumo::xlerr{xlerrNA});
    return text_row<X>(found);
}

// The first match an occurrence replaces, counted from 0: the first of all for
// occurrence 0; negative for an occurrence before the first from the end.
template <class C>
std::int64_t first_replaced(MatchState<C>& state, const Pcre2Pattern<C>& pattern,
                            std::basic_string_view<C> subject, std::int64_t occurrence)
{
    if (occurrence >= 0)
        return occurrence > 0 ? occurrence - 1 : 0;
    std::int64_t count = 0;
    for_each_match(state, pattern, subject, [&](const std::size_t*) {
        ++count;
        return true;
    });
    return count + occurrence;
}

// Occurrence 0 replaces every match, n > 0 the n-th, n < 0 the n-th from the
// end; an occurrence past the matches leaves the text as it is.
template <class X>
XOPER<X> regex_replace(const X& text, const X& pattern, const X& replacement, const X& occurrence,
                       const X& case_sensitivity)
{
    using C = cell_char<X>;
    const auto subject_text = lumo::text_argument(text);
    const auto expression = lumo::text_argument(pattern);
    const auto replacement_text = lumo::text_argument(replacement);
    const std::int64_t wanted = lumo::integer_argument(occurrence);
    const std::uint32_t options = case_options(lumo::integer_argument(case_sensitivity));
    auto& state = match_state<C>();
    const Pcre2Pattern<C>& compiled = state.compiled(expression.view(), options);
    const Replacement<C> with(replacement_text.view(), compiled.groups());
    const std::basic_string_view<C> subject = subject_text.view();
    const std::int64_t first = first_replaced(state, compiled, subject, wanted);
    const std::int64_t last = wanted == 0 ? std::numeric_limits<std::int64_t>::max() : first;
    std::basic_string<C> result;
    std::size_t copied = 0;
    std::int64_t k = 0;
    if (first >= 0) {
        for_each_match(state, compiled, subject, [&](const std::size_t* ovector) {
            if (k >= first) {
                result.append(subject.substr(copied, ovector[0] - copied));
                with.append_to(result, subject, ovector);
                copied = ovector[1];
                ensure_fits_a_cell<X>(result.size());
            }
            return ++k <= last;
        });
    }
    result.append(subject.substr(copied));
    ensure_fits_a_cell<X>(result.size());
    return cell_text<X>(result);
}

}  // namespace regex
