// libFuzzer target over the three worksheet functions: an input is Flags, a
// step budget, then pattern, subject and replacement separated by NUL bytes,
// each cut to Excel's 255 characters. Every input runs through the operations
// of both widths (the wide ones on the fields read as UTF-16) under a small
// budget drawn from the input, so that the budget runs out at arbitrary
// points inside the facility, and then through the exported procedures of
// both widths (cache, budget, argument reading, results, alerts through the
// fake platform), the wide ones also over a column of the subject's lines.
// The exports spend the add-in's own budget of 10 million steps, which takes
// the instrumented build seconds, so they run only on the inputs whose
// operations all finished within the small budget: they spend no more there.
// The lazy automaton's answers are compared with the facility's on every
// input, and the searches, which pass over what a pattern can never match,
// must answer what the facility's own search answers (tests/facility_alone.h)
// wherever both finish.
#include "regex/facility.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lumo/alert.h"
#include "lumo/alert_level.h"
#include "lumo/returned.h"
#include "regex/automaton_places.h"
#include "regex/lazy_dfa.h"
#include "regex/operations.h"
#include "regex/pattern_cache.h"
#include "regex/regex.h"
#include "tests/facility_alone.h"
#include "tests/native/support/fake_platform.h"
#include "tests/shown.h"

namespace {

struct Input {
    std::int32_t flags = 0;
    std::int64_t steps = 1;
    std::string pattern;
    std::string subject;
    std::string format;
};

std::string field(std::string_view& rest)
{
    std::size_t end = rest.find('\0');
    std::string text(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    return text.substr(0, 255);
}

Input parse(const std::uint8_t* data, std::size_t size)
{
    Input in;
    if (size >= 4)
        std::memcpy(&in.flags, data, 4);
    if (size >= 6)
        in.steps = 1 + (data[4] | data[5] << 8) * 4;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    rest.remove_prefix(size < 6 ? size : 6);
    in.pattern = field(rest);
    in.subject = field(rest);
    in.format = field(rest);
    return in;
}

void through_exports(const Input& in)
{
    lumo_regex_match(in.subject.c_str(), in.pattern.c_str(), in.flags);
    lumo_regex_replace(in.subject.c_str(), in.pattern.c_str(), in.format.c_str(), in.flags);
    const OPER* found = lumo_regex_search(in.subject.c_str(), in.pattern.c_str(), in.flags);
    if (found->xltype & (xlbitXLFree | xlbitDLLFree))
        __builtin_trap();
}

// Every wide answer but a constant logical value or error is the caller's
// own, given back as Excel gives it back.
void give_back(XLOPER12* answer)
{
    if (!(answer->xltype & xlbitDLLFree) && answer->xltype != xltypeBool && answer->xltype != xltypeErr)
        __builtin_trap();
    xlAutoFree12(answer);
}

void through_wide_exports(const Input& in, const std::wstring& pattern, const std::wstring& subject,
                          const std::wstring& format)
{
    OPER12 p(std::u16string(pattern.begin(), pattern.end()).c_str());
    OPER12 s(std::u16string(subject.begin(), subject.end()).c_str());
    OPER12 r(std::u16string(format.begin(), format.end()).c_str());
    OPER12 f(static_cast<double>(in.flags));
    give_back(lumo_regex_match12(&s, &p, &f));
    give_back(lumo_regex_replace12(&s, &p, &r, &f));
    give_back(lumo_regex_search12(&s, &p, &f));
}

// Whether two wide answers hold the same value, whoever is to give them back.
bool same(const XLOPER12& a, const XLOPER12& b)
{
    return shown(a) == shown(b);
}

// The subject's lines as a column: every cell of a call over it answers what
// the call over the cell alone answers.
void through_wide_arrays(const Input& in, const std::wstring& pattern, const std::wstring& subject,
                         const std::wstring& format)
{
    std::vector<std::u16string> lines(1);
    for (wchar_t c : subject) {
        if (c == L'\n' && lines.size() < 8)
            lines.emplace_back();
        else
            lines.back() += static_cast<char16_t>(c);
    }
    OPER12 column(lines.size(), 1);
    for (std::size_t i = 0; i < lines.size(); ++i)
        column[i] = lines[i].c_str();
    OPER12 p(std::u16string(pattern.begin(), pattern.end()).c_str());
    OPER12 r(std::u16string(format.begin(), format.end()).c_str());
    OPER12 f(static_cast<double>(in.flags));
    XLOPER12* matched = lumo_regex_match12(&column, &p, &f);
    XLOPER12* replaced = lumo_regex_replace12(&column, &p, &r, &f);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        OPER12 cell(lines[i].c_str());
        XLOPER12* alone = lumo_regex_match12(&cell, &p, &f);
        if (matched->xltype == (xltypeMulti | xlbitDLLFree) && !same(matched->val.array.lparray[i], *alone))
            __builtin_trap();
        give_back(alone);
        alone = lumo_regex_replace12(&cell, &p, &r, &f);
        if (replaced->xltype == (xltypeMulti | xlbitDLLFree) && !same(replaced->val.array.lparray[i], *alone))
            __builtin_trap();
        give_back(alone);
    }
    give_back(matched);
    give_back(replaced);
    give_back(lumo_regex_search12(&column, &p, &f));
}

// Whether the operation finished within the input's budget.
template <class Operation>
bool under_small_budget(const Input& in, Operation operation)
{
    regex::Bounded walk(in.steps, regex::StepBudget::default_depth);
    bool finished = true;
    try {
        operation(walk);
    }
    catch (const regex::budget_exhausted&) {
        finished = false;
    }
    if (walk.budget().spent() > in.steps)
        __builtin_trap();
    return finished;
}

// A field's bytes as UTF-16 code units for the wide operations: a byte below
// 0xC0 is the unit of that number, and a byte from 0xC0 on gives the unit's
// high six bits, the byte after it the low eight, so that every part of the
// range, surrogates included, is reached.
std::wstring wide(const std::string& bytes)
{
    std::wstring units;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const unsigned b = static_cast<unsigned char>(bytes[i]);
        if (b < 0xC0 || i + 1 == bytes.size())
            units += static_cast<wchar_t>(b);
        else
            units += static_cast<wchar_t>((b & 0x3F) << 10 | static_cast<unsigned char>(bytes[++i]));
    }
    return units;
}

// The lazy automaton's answers to the whole-text match and to whether a
// search finds anything are the facility's, wherever both answer.
template <class C>
void through_automaton(const Input& in, const regex::CompiledPattern<C>& compiled, const std::basic_string<C>& subject,
                       const std::basic_string<C>& format)
{
    for (const regex::Question question : {regex::Question::whole, regex::Question::any}) {
        regex::StepBudget budget;
        const auto known = compiled.dfa() ? compiled.dfa()->answer(question, subject, regex::facility_flags(in.flags),
                                                                   budget)
                                          : std::nullopt;
        // A subject without a null character, read up to the one that ends it, has the same answer.
        if (compiled.dfa() && subject.find(C()) == subject.npos) {
            regex::StepBudget terminated_budget;
            if (compiled.dfa()->answer(question, subject.c_str(), regex::facility_flags(in.flags), terminated_budget) !=
                known)
                __builtin_trap();
        }
        bool expected = false;
        const bool finished = under_small_budget(in, [&](regex::Bounded& w) {
            expected = question == regex::Question::whole ? regex::matches(w, subject, compiled, in.flags)
                                                          : !regex::first_match(w, subject, compiled, in.flags).empty();
        });
        if (known && finished && *known != expected)
            __builtin_trap();
    }
    // Where it places the first match is where the facility's search finds it.
    if (!compiled.dfa() || !compiled.dfa()->knows_ends())
        return;
    regex::StepBudget budget;
    const C* const first = subject.data();
    const auto place =
        compiled.dfa()->first_match(first, first + subject.size(), regex::facility_flags(in.flags), budget);
    std::pair<std::ptrdiff_t, std::ptrdiff_t> expected{-1, -1};
    const bool finished = under_small_budget(in, [&](regex::Bounded& w) {
        const auto found = regex::first_match(w, subject, compiled, in.flags);
        if (!found.empty())
            expected = {regex::address(found[0].first) - first, regex::address(found[0].second) - first};
    });
    const auto placed = place && place->begin ? std::pair{place->begin - first, place->end - first}
                                              : std::pair<std::ptrdiff_t, std::ptrdiff_t>{-1, -1};
    if (place && finished && placed != expected)
        __builtin_trap();
    // And a pattern without groups has every match, and is replaced, by its places as by the facility.
    if (compiled.mark_count() != 0)
        return;
    if (const auto every = regex::every_place(*compiled.dfa(), std::basic_string_view<C>(subject), in.flags)) {
        std::vector<std::basic_string_view<C>> by_facility;
        if (under_small_budget(in, [&](regex::Bounded& w) {
                by_facility.clear();
                regex::for_every_match(w, std::basic_string_view<C>(subject), compiled, in.flags,
                                       [&](const auto& found) { by_facility.push_back(regex::text_of(found[0])); });
            }) &&
            !std::equal(by_facility.begin(), by_facility.end(), every->begin(), every->end(),
                        [](auto a, auto b) { return a.data() == b.data() && a.size() == b.size(); }))
            __builtin_trap();
    }
    std::basic_string<C> by_automaton;
    if (!regex::replaced_by_automaton(by_automaton, by_automaton.max_size(), *compiled.dfa(),
                                      std::basic_string_view<C>(subject), std::basic_string_view<C>(format), in.flags))
        return;
    std::basic_string<C> by_facility;
    if (under_small_budget(in, [&](regex::Bounded& w) {
            by_facility = facility_alone::facility_replaced(w, std::basic_string_view<C>(subject), compiled,
                                                            std::basic_string_view<C>(format), in.flags);
        }) &&
        by_facility != by_automaton)
        __builtin_trap();
}

// The searches' answers against the facility's own, when both finish: the
// facility's may take far longer where the add-in's passed over the subject,
// so its allowance is larger.
template <class C>
void against_facility_alone(const Input& in, const typename regex::PatternCache<C>::Compiled& compiled,
                            const std::basic_string<C>& subject, const std::basic_string<C>& format)
{
    constexpr std::int64_t comparisons = 2'000'000;
    std::vector<long> accelerated;
    std::vector<long> alone;
    try {
        regex::Bounded walk(in.steps, regex::StepBudget::default_depth);
        accelerated = facility_alone::transcript(walk, std::basic_string_view<C>(subject), *compiled,
                                                 std::basic_string_view<C>(format), in.flags);
        facility_alone::Walk reference(comparisons);
        alone = facility_alone::transcript(reference, std::basic_string_view<C>(subject), *compiled,
                                           std::basic_string_view<C>(format), in.flags);
    }
    catch (const regex::budget_exhausted&) {
        return;
    }
    catch (const facility_alone::gave_up&) {
        return;
    }
    if (accelerated != alone)
        __builtin_trap();
}

// Whether every operation finished within the input's budget (an invalid
// pattern runs none).
template <class C>
bool through_operations(const Input& in, const std::basic_string<C>& pattern, const std::basic_string<C>& subject,
                        const std::basic_string<C>& format)
{
    typename regex::PatternCache<C>::Compiled compiled;
    try {
        compiled = regex::pattern_cache<C>().compiled(pattern);
    }
    catch (const std::regex_error&) {
        return true;
    }
    bool finished =
        under_small_budget(in, [&](regex::Bounded& w) { regex::matches(w, subject, *compiled, in.flags); });
    finished &= under_small_budget(
        in, [&](regex::Bounded& w) { regex::replaced(w, subject, *compiled, format.c_str(), in.flags); });
    finished &= under_small_budget(in, [&](regex::Bounded& w) {
        auto mr = regex::first_match(w, subject, *compiled, in.flags);
        for (std::size_t i = 0; i < mr.size(); ++i)
            regex::text(mr[i]);
    });
    through_automaton(in, *compiled, subject, format);
    against_facility_alone(in, compiled, subject, format);
    return finished;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fake::reset();
    lumo::lumo_alert_level |= lumo::LUMO_ALERT_ERROR;
    const Input in = parse(data, size);
    const std::wstring pattern = wide(in.pattern);
    const std::wstring subject = wide(in.subject);
    const std::wstring format = wide(in.format);
    if (through_operations(in, pattern, subject, format)) {
        through_wide_exports(in, pattern, subject, format);
        through_wide_arrays(in, pattern, subject, format);
    }
    if (through_operations(in, in.pattern, in.subject, in.format))
        through_exports(in);
    return 0;
}
