// What the wide twins answer over one cell's values, for the framework's
// calls over arrays (lumo/array_call.h), and how a search's answers are laid
// out over many cells.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>

#include "lumo/arguments.h"
#include "lumo/array_call.h"
#include "lumo/broadcast.h"
#include "lumo/oper.h"
#include "lumo/returned.h"
#include "regex/engine_texts.h"
#include "regex/flags.h"
#include "regex/functions.h"
#include "regex/step_budget.h"

namespace regex {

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
    return with_engine_texts([&](const auto& p, const auto& s) { return step(s, p, bits); }, pattern_text.view(),
                             subject_text.view());
}

inline OPER12 match_cell(const XLOPER12& subject, const XLOPER12& pattern, const XLOPER12& flags)
{
    return on_subject(subject, pattern, flags, [](const auto& s, const auto& p, std::int32_t bits) {
        using C = engine_char<decltype(s)>;
        return OPER12(match<C>(s.view(), p.view(), bits, Stack::may_move));
    });
}

inline OPER12 replace_cell(const XLOPER12& subject, const XLOPER12& pattern, const XLOPER12& format,
                           const XLOPER12& flags)
{
    auto subject_text = lumo::text_argument(subject);
    auto pattern_text = lumo::text_argument(pattern);
    auto format_text = lumo::text_argument(format);
    auto bits = lumo::integer_argument(flags);
    return with_engine_texts(
        [&](const auto& p, const auto& s, const auto& r) {
            using C = engine_char<decltype(s)>;
            std::basic_string<C> result;
            replace<C>(result, lumo::limits<XLOPER12>::maxchars, s.view(), p.view(), r.view(), bits,
                       Stack::may_move);
            if (result.size() > lumo::limits<XLOPER12>::maxchars)
                throw std::length_error("The result is longer than the 32767 characters a cell can hold.");
            return XOPER<XLOPER12>(std::basic_string_view<C>(result));
        },
        pattern_text.view(), subject_text.view(), format_text.view());
}

inline OPER12 search_cell(const XLOPER12& subject, const XLOPER12& pattern, const XLOPER12& flags)
{
    return on_subject(subject, pattern, flags, [](const auto& s, const auto& p, std::int32_t bits) {
        using C = engine_char<decltype(s)>;
        return search<XLOPER12, C>(s.view(), p.view(), bits, Stack::may_move);
    });
}

// What cells of one pattern under one set of flags have in common: they give
// up alike. The pattern's characters and the flags' value, as the cell holds
// them.
inline std::string pattern_key(const XLOPER12& pattern, const XLOPER12& flags)
{
    std::string key(1, static_cast<char>(pattern.xltype & 0xff));
    if (pattern.xltype == xltypeStr)
        key.append(reinterpret_cast<const char*>(pattern.val.str + 1), pattern.val.str[0] * sizeof(XCHAR));
    std::int32_t bits = -1;
    try {
        bits = lumo::integer_argument(flags);
    }
    catch (const lumo::error_answer&) {
    }
    key.append(reinterpret_cast<const char*>(&bits), sizeof bits);
    return key;
}

// Whether the failure being handled is a cell giving up, out of steps or of
// stack.
inline bool gave_up() noexcept
{
    try {
        throw;
    }
    catch (const budget_exhausted&) {
        return true;
    }
    catch (...) {
        return false;
    }
}

// A wide twin's cell over subject, pattern, the rest and the flags last, whose
// cells of one pattern and flags that keep giving up stop being tried.
template <class Cell>
auto giving_up(Cell cell)
{
    return lumo::GivingUpCell{cell,
                              [](const XLOPER12&, const XLOPER12& pattern, const auto&... rest) {
                                  return pattern_key(pattern, std::get<sizeof...(rest) - 1>(std::tie(rest...)));
                              },
                              gave_up};
}

// Whether any of the flags asks for every match, which a search over many
// cells cannot answer: one result a cell cannot hold many matches.
inline bool asks_every_match(const XLOPER12& flags)
{
    const lumo::Extent extent = lumo::extent(flags);
    for (std::size_t k = 0; k < extent.cells(); ++k) {
        try {
            if (lumo::integer_argument(*lumo::element(flags, k / extent.columns, k % extent.columns)) &
                REGEX_SEARCH_ALL)
                return true;
        }
        catch (const lumo::error_answer&) {
        }
    }
    return false;
}

// The columns of a row of a search with one pattern over many subjects: the
// pattern's groups, or one when it has none (the row is the match) or cannot
// be compiled (the row is a cell's failure value).
inline std::size_t row_width(const XLOPER12& pattern)
{
    try {
        const auto text = lumo::text_argument(pattern);
        const EngineText<wchar_t> wide_text(text.view());
        return std::max<std::size_t>(1, compiled<wchar_t>(wide_text.view(), 0)->mark_count());
    }
    catch (...) {
        return 1;
    }
}

// A search handed to Excel: over many subjects a row a cell, as wide as one
// pattern's groups or, for many patterns, as the widest answer.
template <class Failure>
XLOPER12* searched(const XLOPER12* subject, const XLOPER12* pattern, const XLOPER12* flags, Failure failure)
{
    if (asks_every_match(*flags) && lumo::broadcast(subject, pattern, flags).cells() > 1)
        return lumo::returned(OPER12(lumo::xlerr{xlerrValue}));
    if (!lumo::any_array(subject, pattern, flags))
        return lumo::handed_over(giving_up(search_cell), failure, subject, pattern, flags);
    if (lumo::broadcast(subject, pattern, flags).cells() > 1 && pattern->xltype != xltypeMulti)
        return lumo::handed_over_in_rows_of(row_width(*pattern), giving_up(search_cell), failure, subject, pattern,
                                            flags);
    return lumo::handed_over_in_rows(giving_up(search_cell), failure, subject, pattern, flags);
}

}  // namespace regex
