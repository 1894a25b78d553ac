// What the wide twins answer over one cell's values, for the framework's
// calls over arrays (lumo/array_call.h), and how a search's answers are laid
// out over many cells.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "lumo/array_call.h"
#include "lumo/arguments.h"
#include "lumo/broadcast.h"
#include "lumo/oper.h"
#include "lumo/returned.h"
#include "regex/engine_texts.h"
#include "regex/flags.h"
#include "regex/functions.h"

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
            return text_value<XLOPER12>(std::basic_string_view<C>(result));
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
        return lumo::handed_over(search_cell, failure, subject, pattern, flags);
    if (lumo::broadcast(subject, pattern, flags).cells() > 1 && pattern->xltype != xltypeMulti)
        return lumo::handed_over_in_rows_of(row_width(*pattern), search_cell, failure, subject, pattern, flags);
    return lumo::handed_over_in_rows(search_cell, failure, subject, pattern, flags);
}

}  // namespace regex
