// The cost per call of Excel 365's functions through their wide procedures, against raw PCRE2-JIT on the same
// UTF-16 cells and patterns (the 16-bit library under the same options, the pattern compiled once, pcre2_jit_match
// into match data made once), and beside REGEX.MATCH and REGEX.SEARCH on the same cells:
//   short/...   the realistic workloads (workload_table.h), cells of about 30 characters;
//   long/...    cells of 32,767 characters, the match at their end, reported per character.
// Each mode produces the same information: REGEXTEST and raw_test whether the text matches, REGEXEXTRACT and
// raw_extract the text of the first match as a value handed to Excel and given back.
#include <benchmark/benchmark.h>

#include <string>

#include "lumo/returned.h"
#include "raw_pattern.h"
#include "regex/regex.h"
#include "workloads.h"

namespace {

struct Cell {
    OPER12 text;
    OPER12 pattern;
    std::u16string text_units;
    std::u16string pattern_units;
};

Cell short_cell(const Workload& w)
{
    return {OPER12(utf16(w.subject).c_str()), OPER12(utf16(w.pattern).c_str()), utf16(w.subject), utf16(w.pattern)};
}

// A cell of 32,767 characters with the workload's subject at its end.
Cell long_cell(const Workload& w)
{
    const std::u16string text = long_cell_text(utf16(w.subject));
    return {OPER12(text.c_str()), OPER12(utf16(w.pattern).c_str()), text, utf16(w.pattern)};
}

void per_character(benchmark::State& state, const Cell& cell)
{
    if (cell.text_units.size() > 1000)
        state.counters["ns_per_char"] = benchmark::Counter(
            static_cast<double>(state.iterations()) * cell.text_units.size(),
            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void regextest(benchmark::State& state, Cell cell)
{
    OPER12 none;
    for (auto _ : state)
        xlAutoFree12(lumo_regextest12(&cell.text, &cell.pattern, &none));
    per_character(state, cell);
}

void raw_test(benchmark::State& state, Cell cell)
{
    const RawPattern raw(cell.pattern_units);
    for (auto _ : state)
        benchmark::DoNotOptimize(raw.test(cell.text_units));
    per_character(state, cell);
}

void regexextract(benchmark::State& state, Cell cell)
{
    OPER12 none;
    for (auto _ : state)
        xlAutoFree12(lumo_regexextract12(&cell.text, &cell.pattern, &none, &none));
    per_character(state, cell);
}

void raw_extract(benchmark::State& state, Cell cell)
{
    const RawPattern raw(cell.pattern_units);
    for (auto _ : state)
        raw.extract(cell.text_units);
    per_character(state, cell);
}

void regex_match(benchmark::State& state, Cell cell)
{
    OPER12 none;
    for (auto _ : state)
        xlAutoFree12(lumo_regex_match12(&cell.text, &cell.pattern, &none));
    per_character(state, cell);
}

void regex_search(benchmark::State& state, Cell cell)
{
    OPER12 none;
    for (auto _ : state)
        xlAutoFree12(lumo_regex_search12(&cell.text, &cell.pattern, &none));
    per_character(state, cell);
}

const struct {
    const char* name;
    void (*run)(benchmark::State&, Cell);
} modes[] = {
    {"regextest", regextest}, {"raw_test", raw_test},     {"regexextract", regexextract},
    {"raw_extract", raw_extract}, {"regex_match", regex_match}, {"regex_search", regex_search},
};

bool registered = [] {
    for (const Workload& w : workloads) {
        for (const auto& mode : modes) {
            benchmark::RegisterBenchmark((std::string("short/") + w.name + "/" + mode.name).c_str(), mode.run,
                                         short_cell(w))
                ->ComputeStatistics("min", least);
            benchmark::RegisterBenchmark((std::string("long/") + w.name + "/" + mode.name).c_str(), mode.run,
                                         long_cell(w))
                ->ComputeStatistics("min", least);
        }
    }
    return true;
}();

}  // namespace

int main(int argc, char** argv)
{
    return run_benchmarks(argc, argv);
}
