// REGEX.SEARCH and REGEX.REPLACE over long subjects, from the pattern cache
// on (cached pattern, step budget, on the benchmark's stack) and through the
// wide exported procedures as a worksheet calls them (on the large stacks of
// the add-in's workers), beside PCRE2-JIT and RE2 on the same text: 1,000,
// 8,000 and 32,767 characters of prose with one match at the end, so that a
// search walks nearly all of it. The patterns are of the
// kinds the searches' analysis tells apart (regex/start_positions.h): a
// character every match holds, a small or a wide set of first characters,
// one first character, an anchor, and none of these.
#include "regex/facility.h"

#include <benchmark/benchmark.h>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <re2/re2.h>

#include <string>
#include <vector>

#include "lumo/oper.h"
#include "lumo/returned.h"
#include "regex/functions.h"
#include "regex/operations.h"
#include "regex/pattern_cache.h"
#include "regex/regex.h"
#include "long_workloads.h"
#include "workloads.h"

namespace {

OPER12 wide(const std::string& ascii)
{
    const std::u16string text(ascii.begin(), ascii.end());
    return OPER12(text.c_str());
}

// The searches of the add-in's procedures, from the cache look-up on: on the benchmark's own stack, where the
// procedures move a long subject to a worker's large stack (export_search), so that the engines compare alone.
void cached_search(benchmark::State& state, const LongWorkload* w, int length)
{
    const std::string ascii = subject_of(*w, length);
    const std::wstring subject(ascii.begin(), ascii.end());
    const std::string ascii_pattern = w->pattern;
    const std::wstring pattern(ascii_pattern.begin(), ascii_pattern.end());
    for (auto _ : state) {
        const auto compiled = regex::pattern_cache<wchar_t>().compiled(pattern);
        regex::Bounded walk(regex::StepBudget::default_steps, regex::large_stack_depth);
        const auto found = regex::first_match(walk, std::wstring_view(subject), *compiled, 0);
        std::vector<std::wstring> texts;
        for (std::size_t i = found.size() == 1 ? 0 : 1; i < found.size(); ++i)
            texts.emplace_back(regex::text_of(found[i]));
        benchmark::DoNotOptimize(texts);
    }
    state.SetItemsProcessed(state.iterations() * length);
}

void cached_replace(benchmark::State& state, const LongWorkload* w, int length)
{
    const std::string ascii = subject_of(*w, length);
    const std::wstring subject(ascii.begin(), ascii.end());
    const std::string ascii_pattern = w->pattern;
    const std::wstring pattern(ascii_pattern.begin(), ascii_pattern.end());
    const std::string ascii_format = w->format;
    const std::wstring format(ascii_format.begin(), ascii_format.end());
    std::wstring result;
    for (auto _ : state) {
        const auto compiled = regex::pattern_cache<wchar_t>().compiled(pattern);
        regex::Bounded walk(regex::StepBudget::default_steps, regex::large_stack_depth);
        result.clear();
        regex::replace_into(result, 32767, walk, std::wstring_view(subject), *compiled, std::wstring_view(format), 0);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations() * length);
}

// The wide exported procedures, as a worksheet calls them.
void export_search(benchmark::State& state, const LongWorkload* w, int length)
{
    OPER12 subject = wide(subject_of(*w, length));
    OPER12 pattern = wide(w->pattern);
    OPER12 flags(0.0);
    for (auto _ : state)
        xlAutoFree12(lumo_regex_search12(&subject, &pattern, &flags));
    state.SetItemsProcessed(state.iterations() * length);
}

void export_replace(benchmark::State& state, const LongWorkload* w, int length)
{
    OPER12 subject = wide(subject_of(*w, length));
    OPER12 pattern = wide(w->pattern);
    OPER12 format = wide(w->format);
    OPER12 flags(0.0);
    for (auto _ : state)
        xlAutoFree12(lumo_regex_replace12(&subject, &pattern, &format, &flags));
    state.SetItemsProcessed(state.iterations() * length);
}

pcre2_code* pcre2_compiled(const char* pattern)
{
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED, 0, &error, &offset, nullptr);
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    return code;
}

void pcre2_search(benchmark::State& state, const LongWorkload* w, int length)
{
    const std::string subject = subject_of(*w, length);
    pcre2_code* code = pcre2_compiled(w->pattern);
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
    for (auto _ : state) {
        const int count =
            pcre2_jit_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, 0, data, nullptr);
        std::vector<std::string> texts;
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
        for (int i = count == 1 ? 0 : 1; i < count; ++i)
            texts.emplace_back(subject, ovector[2 * i], ovector[2 * i + 1] - ovector[2 * i]);
        benchmark::DoNotOptimize(texts);
    }
    state.SetItemsProcessed(state.iterations() * length);
    pcre2_match_data_free(data);
    pcre2_code_free(code);
}

void pcre2_replace(benchmark::State& state, const LongWorkload* w, int length)
{
    const std::string subject = subject_of(*w, length);
    pcre2_code* code = pcre2_compiled(w->pattern);
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
    std::string out(subject.size() * 4 + 64, '\0');
    for (auto _ : state) {
        PCRE2_SIZE size = out.size();
        pcre2_substitute(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0,
                         PCRE2_SUBSTITUTE_GLOBAL, data, nullptr, reinterpret_cast<PCRE2_SPTR>(w->format),
                         PCRE2_ZERO_TERMINATED, reinterpret_cast<PCRE2_UCHAR*>(out.data()), &size);
        benchmark::DoNotOptimize(size);
    }
    state.SetItemsProcessed(state.iterations() * length);
    pcre2_match_data_free(data);
    pcre2_code_free(code);
}

void re2_search(benchmark::State& state, const LongWorkload* w, int length)
{
    const std::string text = subject_of(*w, length);
    const RE2 compiled(w->pattern);
    if (!compiled.ok()) {
        state.SkipWithError("RE2 has no back-references");
        return;
    }
    const int groups = compiled.NumberOfCapturingGroups();
    std::vector<re2::StringPiece> pieces(groups + 1);
    for (auto _ : state) {
        re2::StringPiece subject(text);
        benchmark::DoNotOptimize(
            compiled.Match(subject, 0, subject.size(), RE2::UNANCHORED, pieces.data(), groups + 1));
    }
    state.SetItemsProcessed(state.iterations() * length);
}

void re2_replace(benchmark::State& state, const LongWorkload* w, int length)
{
    const std::string subject = subject_of(*w, length);
    const RE2 compiled(w->pattern);
    if (!compiled.ok()) {
        state.SkipWithError("RE2 has no back-references");
        return;
    }
    for (auto _ : state) {
        std::string text = subject;
        RE2::GlobalReplace(&text, compiled, w->re2_format);
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations() * length);
}

using Mode = void (*)(benchmark::State&, const LongWorkload*, int);

void register_benchmarks()
{
    const struct {
        const char* name;
        Mode mode;
    } modes[] = {
        {"search/cached", cached_search},     {"search/export", export_search},   {"search/pcre2_jit", pcre2_search},
        {"search/re2", re2_search},           {"replace/cached", cached_replace}, {"replace/export", export_replace},
        {"replace/pcre2_jit", pcre2_replace}, {"replace/re2", re2_replace},
    };
    for (const auto& m : modes) {
        for (const LongWorkload& w : long_workloads) {
            for (int length : lengths) {
                const std::string name = std::string(m.name) + "/" + w.name + "/" + std::to_string(length);
                benchmark::RegisterBenchmark(name.c_str(), m.mode, &w, length)->ComputeStatistics("min", least);
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    register_benchmarks();
    return run_benchmarks(argc, argv);
}
