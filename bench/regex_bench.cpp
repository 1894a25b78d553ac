// The cost per call of the three worksheet functions on realistic patterns,
// in five modes side by side:
//   every_call    compiling the pattern on every call, matching directly;
//   cached        the add-in's exported procedure: cached pattern, step budget;
//   floor         raw std::regex with a pattern compiled once;
//   pcre2_jit     PCRE2 with a pattern compiled and JIT-compiled once;
//   re2           RE2 with a pattern compiled once.
// Besides, REGEX.MATCH's lazy DFA alone (dfa), a pattern compiled once.
// Each mode produces the same information: the Boolean, the replaced text, or
// the texts of the match or its groups. Besides, a column of distinct patterns
// (more of them than the cache holds, and fewer). The counting iterator's own
// cost is measured apart (bench/counting_iterator_bench.cpp), so that the
// cached mode runs the facility as compiled in the add-in.
// First, so that the facility is configured as in the add-in (the benchmark
// library's header includes <regex> too).
#include "regex/facility.h"

#include <benchmark/benchmark.h>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <re2/re2.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "regex/compiled_pattern.h"
#include "regex/operations.h"
#include "regex/regex.h"
#include "workloads.h"

namespace {

// The pattern compiled on every call.
void every_call_match(benchmark::State& state, const Workload& w)
{
    for (auto _ : state) {
        regex::Unbounded walk;
        benchmark::DoNotOptimize(regex::matches(walk, w.subject, regex::Regex(w.pattern), 0));
    }
}

void every_call_replace(benchmark::State& state, const Workload& w)
{
    for (auto _ : state) {
        regex::Unbounded walk;
        benchmark::DoNotOptimize(regex::replaced(walk, w.subject, regex::Regex(w.pattern), w.format, 0));
    }
}

void every_call_search(benchmark::State& state, const Workload& w)
{
    for (auto _ : state) {
        regex::Unbounded walk;
        regex::Regex compiled(w.pattern);
        benchmark::DoNotOptimize(found_texts(regex::first_match(walk, w.subject, compiled, 0)));
    }
}

void cached_match(benchmark::State& state, const Workload& w)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(lumo_regex_match(w.subject, w.pattern, 0));
}

void cached_replace(benchmark::State& state, const Workload& w)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(lumo_regex_replace(w.subject, w.pattern, w.format, 0));
}

void cached_search(benchmark::State& state, const Workload& w)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(lumo_regex_search(w.subject, w.pattern, 0));
}

void floor_match(benchmark::State& state, const Workload& w)
{
    const std::regex compiled(w.pattern);
    for (auto _ : state)
        benchmark::DoNotOptimize(std::regex_match(w.subject, compiled));
}

void floor_replace(benchmark::State& state, const Workload& w)
{
    const std::regex compiled(w.pattern);
    for (auto _ : state)
        benchmark::DoNotOptimize(std::regex_replace(w.subject, compiled, w.format));
}

void floor_search(benchmark::State& state, const Workload& w)
{
    const std::regex compiled(w.pattern);
    for (auto _ : state) {
        std::cmatch mr;
        std::regex_search(w.subject, mr, compiled);
        benchmark::DoNotOptimize(found_texts(mr));
    }
}

// The lazy DFA alone on a pattern compiled once, as REGEX.MATCH walks it
// within a step budget: what the exported procedure adds is the rest of the
// cached mode.
void dfa_match(benchmark::State& state, const Workload& w)
{
    const std::string pattern = w.pattern;
    const regex::CompiledPattern<char> compiled(pattern.begin(), pattern.end(), std::regex_constants::ECMAScript);
    const std::string_view subject = w.subject;
    for (auto _ : state) {
        regex::StepBudget budget;
        benchmark::DoNotOptimize(compiled.dfa()->answer(regex::Question::whole, subject, {}, budget));
    }
}

// A PCRE2 pattern compiled once, with its JIT code and match data.
class Pcre2 {
public:
    explicit Pcre2(const char* pattern, std::uint32_t options = 0)
    {
        int error = 0;
        PCRE2_SIZE offset = 0;
        code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED, options, &error, &offset,
                              nullptr);
        if (!code_)
            throw std::runtime_error("pcre2_compile failed");
        if (pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE) != 0)
            throw std::runtime_error("pcre2_jit_compile failed");
        data_ = pcre2_match_data_create_from_pattern(code_, nullptr);
    }
    ~Pcre2()
    {
        pcre2_match_data_free(data_);
        pcre2_code_free(code_);
    }
    Pcre2(const Pcre2&) = delete;
    Pcre2& operator=(const Pcre2&) = delete;

    int match(const std::string& subject) const
    {
        return pcre2_jit_match(code_, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, 0, data_,
                               nullptr);
    }

    std::vector<std::string> found(const std::string& subject) const
    {
        std::vector<std::string> texts;
        int count = match(subject);
        if (count <= 0)
            return texts;
        PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data_);
        for (int i = count == 1 ? 0 : 1; i < count; ++i)
            texts.emplace_back(subject, ovector[2 * i], ovector[2 * i + 1] - ovector[2 * i]);
        return texts;
    }

    std::string replaced(const std::string& subject, const char* format) const
    {
        std::string out(subject.size() * 4 + 64, '\0');
        PCRE2_SIZE length = out.size();
        pcre2_substitute(code_, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0,
                         PCRE2_SUBSTITUTE_GLOBAL, data_, nullptr, reinterpret_cast<PCRE2_SPTR>(format),
                         PCRE2_ZERO_TERMINATED, reinterpret_cast<PCRE2_UCHAR*>(out.data()), &length);
        out.resize(length);
        return out;
    }

private:
    pcre2_code* code_ = nullptr;
    pcre2_match_data* data_ = nullptr;
};

void pcre2_jit_match_(benchmark::State& state, const Workload& w)
{
    const Pcre2 compiled(w.pattern, PCRE2_ANCHORED | PCRE2_ENDANCHORED);
    const std::string subject = w.subject;
    for (auto _ : state)
        benchmark::DoNotOptimize(compiled.match(subject) > 0);
}

void pcre2_jit_replace(benchmark::State& state, const Workload& w)
{
    const Pcre2 compiled(w.pattern);
    const std::string subject = w.subject;
    for (auto _ : state)
        benchmark::DoNotOptimize(compiled.replaced(subject, w.format));
}

void pcre2_jit_search(benchmark::State& state, const Workload& w)
{
    const Pcre2 compiled(w.pattern);
    const std::string subject = w.subject;
    for (auto _ : state)
        benchmark::DoNotOptimize(compiled.found(subject));
}

void re2_match(benchmark::State& state, const Workload& w)
{
    const RE2 compiled(w.pattern);
    for (auto _ : state)
        benchmark::DoNotOptimize(RE2::FullMatch(w.subject, compiled));
}

void re2_replace(benchmark::State& state, const Workload& w)
{
    const RE2 compiled(w.pattern);
    for (auto _ : state) {
        std::string text = w.subject;
        RE2::GlobalReplace(&text, compiled, w.re2_format);
        benchmark::DoNotOptimize(text);
    }
}

void re2_search(benchmark::State& state, const Workload& w)
{
    const RE2 compiled(w.pattern);
    const int groups = compiled.NumberOfCapturingGroups();
    std::vector<re2::StringPiece> pieces(groups + 1);
    for (auto _ : state) {
        std::vector<std::string> texts;
        re2::StringPiece subject(w.subject);
        if (compiled.Match(subject, 0, subject.size(), RE2::UNANCHORED, pieces.data(), groups + 1)) {
            for (int i = groups == 0 ? 0 : 1; i <= groups; ++i)
                texts.emplace_back(pieces[i].data(), pieces[i].size());
        }
        benchmark::DoNotOptimize(texts);
    }
}

// A column whose every cell has its own pattern, cycling through n of them:
// with n up to the cache's 64 they stay cached; beyond, every call compiles.
std::vector<std::string> distinct_patterns(std::size_t n)
{
    std::vector<std::string> patterns;
    for (std::size_t i = 0; i < n; ++i)
        patterns.push_back("(\\w+)=(\\w+)" + std::to_string(i));
    return patterns;
}

void distinct_cached(benchmark::State& state)
{
    const std::vector<std::string> patterns = distinct_patterns(state.range(0));
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(lumo_regex_search("colour=blue7", patterns[i].c_str(), 0));
        i = (i + 1) % patterns.size();
    }
}

void distinct_every_call(benchmark::State& state)
{
    const std::vector<std::string> patterns = distinct_patterns(state.range(0));
    std::size_t i = 0;
    for (auto _ : state) {
        regex::Unbounded walk;
        regex::Regex compiled(patterns[i]);
        benchmark::DoNotOptimize(found_texts(regex::first_match(walk, "colour=blue7", compiled, 0)));
        i = (i + 1) % patterns.size();
    }
}

using Mode = void (*)(benchmark::State&, const Workload&);

struct Function {
    const char* name;
    Mode modes[5];
};

const char* const mode_names[] = {"every_call", "cached", "floor", "pcre2_jit", "re2"};

const Function functions[] = {
    {"match", {every_call_match, cached_match, floor_match, pcre2_jit_match_, re2_match}},
    {"replace", {every_call_replace, cached_replace, floor_replace, pcre2_jit_replace, re2_replace}},
    {"search", {every_call_search, cached_search, floor_search, pcre2_jit_search, re2_search}},
};

void register_benchmarks()
{
    for (const Function& f : functions) {
        for (const Workload& w : workloads) {
            for (int m = 0; m < 5; ++m) {
                std::string name = std::string(f.name) + "/" + w.name + "/" + mode_names[m];
                benchmark::RegisterBenchmark(name.c_str(), f.modes[m], w)->ComputeStatistics("min", least);
            }
        }
    }
    for (const Workload& w : workloads)
        benchmark::RegisterBenchmark((std::string("match/") + w.name + "/dfa").c_str(), dfa_match, w)
            ->ComputeStatistics("min", least);
    benchmark::RegisterBenchmark("distinct/cached", distinct_cached)
        ->Arg(64)
        ->Arg(65)
        ->Arg(1000)
        ->ComputeStatistics("min", least);
    benchmark::RegisterBenchmark("distinct/every_call", distinct_every_call)
        ->Arg(64)
        ->Arg(1000)
        ->ComputeStatistics("min", least);
}

}  // namespace

int main(int argc, char** argv)
{
    register_benchmarks();
    return run_benchmarks(argc, argv);
}
