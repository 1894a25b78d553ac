// The wide twins measured in one program that builds natively and for
// Windows (run under Wine), printing plain tables (BENCHMARKS.md):
//   widths   a cached wide call against the same narrow call, on the
//            realistic ASCII workloads, per function;
//   length   cost per character of 1,000, 8,000 and 32,767-character
//            subjects for three patterns, through the twins and through the
//            facility alone (the floor: plain pointers, no budget), both on
//            a large stack;
//   threads  a 100,000-cell column of one pattern through the wide twin on
//            1, 2, 4, 8 and all hardware threads, each thread a slice of
//            the column, against one thread, beside the speed-up of
//            arithmetic alone on as many threads (the machine's ceiling).
//   array    the same column in one call over the whole column, which shares
//            its cells out among the add-in's workers, against 100,000
//            single-cell calls on one thread and on all hardware threads
//            (as Excel's multi-threaded recalculation makes them);
//   excel365 REGEXTEST and REGEXEXTRACT per call through their wide
//            procedures against raw PCRE2-JIT (bench/raw_pattern.h) on the
//            same cells and patterns, on the realistic workloads' cells and
//            on cells of 32,767 characters (per character), beside
//            REGEX.MATCH and REGEX.SEARCH on the short cells;
//   excel365_column  one call of each over the 100,000-cell column on all
//            hardware threads against the same column on one thread (in
//            calls too small to be shared out), beside the machine's own
//            limit measured in the same run as `threads` measures it;
//   long_search  REGEX.SEARCH on 1,000, 8,000 and 32,767 characters of prose
//            with one match at the end (bench/long_workloads.h), through the
//            wide procedure and from the pattern cache on, against raw
//            PCRE2-JIT, per character.
// Usage: wide_bench [widths|length|threads|array|excel365|excel365_column|long_search]...
// (all but long_search by default).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "lumo/array_call.h"
#include "lumo/returned.h"
#include "lumo/utility/worker_pool.h"
#include "long_workloads.h"
#include "raw_pattern.h"
#include "regex/functions.h"
#include "regex/operations.h"
#include "regex/pattern_cache.h"
#include "regex/regex.h"
#include "workload_table.h"

namespace {

// The least of several timings of f, in seconds: the run least disturbed by
// the rest of the machine.
double least_seconds(int repetitions, const std::function<void()>& f)
{
    double best = 1e30;
    for (int r = 0; r < repetitions; ++r) {
        auto start = std::chrono::steady_clock::now();
        f();
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

// The least time of one of calls calls of f, in seconds.
double seconds_per_call(int calls, int repetitions, const std::function<void()>& f)
{
    return least_seconds(repetitions, [&] {
               for (int i = 0; i < calls; ++i)
                   f();
           }) /
           calls;
}

OPER12 wide(const char* ascii)
{
    return OPER12(utf16(ascii).c_str());
}

void widths()
{
    constexpr int calls = 20000;
    std::printf("%-12s %-8s %10s %10s %7s\n", "workload", "function", "narrow ns", "wide ns", "ratio");
    for (const Workload& w : workloads) {
        OPER12 subject = wide(w.subject);
        OPER12 pattern = wide(w.pattern);
        OPER12 format = wide(w.format);
        OPER12 flags(0.0);
        struct Pair {
            const char* function;
            std::function<void()> narrow;
            std::function<void()> wide;
        };
        const Pair pairs[] = {
            {"match", [&] { lumo_regex_match(w.subject, w.pattern, 0); },
             [&] { xlAutoFree12(lumo_regex_match12(&subject, &pattern, &flags)); }},
            {"replace", [&] { lumo_regex_replace(w.subject, w.pattern, w.format, 0); },
             [&] { xlAutoFree12(lumo_regex_replace12(&subject, &pattern, &format, &flags)); }},
            {"search", [&] { lumo_regex_search(w.subject, w.pattern, 0); },
             [&] { xlAutoFree12(lumo_regex_search12(&subject, &pattern, &flags)); }},
        };
        for (const Pair& p : pairs) {
            const double narrow = seconds_per_call(calls, 7, p.narrow) * 1e9;
            const double twin = seconds_per_call(calls, 7, p.wide) * 1e9;
            std::printf("%-12s %-8s %10.0f %10.0f %7.2f\n", w.name, p.function, narrow, twin, twin / narrow);
        }
    }
}

std::u16string repeated(const std::u16string& text, std::size_t n)
{
    std::u16string out;
    while (out.size() < n)
        out += text;
    out.resize(n);
    return out;
}

struct LengthCase {
    const char* name;
    const char16_t* pattern;
    const char16_t* unit;
    bool replace;
};

void length()
{
    const LengthCase cases[] = {
        {"MATCH .* ascii", u".*", u"abc ", false},
        {"MATCH .* unicode", u".*", u"café 東京 ", false},
        {"MATCH (\\w+\\s?)*$", u"(\\w+\\s?)*$", u"word ", false},
        {"REPLACE [aeiou]", u"[aeiou]", u"education ", true},
        {"REPLACE [à-ÿ]", u"[à-ÿ]", u"éducation ", true},
    };
    std::printf("%-22s %7s %10s %10s %10s %7s\n", "case", "chars", "twin ns/c", "budget ns/c", "floor ns/c",
                "ratio");
    for (const LengthCase& c : cases) {
        for (std::size_t n : {std::size_t{1000}, std::size_t{8000}, std::size_t{32767}}) {
            const std::u16string text = repeated(c.unit, n);
            OPER12 subject(text.c_str());
            OPER12 pattern(c.pattern);
            OPER12 format(u"_");
            OPER12 flags(0.0);
            const int rounds = n > 10000 ? 5 : 20;
            const double twin = least_seconds(rounds, [&] {
                XLOPER12* answer = c.replace ? lumo_regex_replace12(&subject, &pattern, &format, &flags)
                                             : lumo_regex_match12(&subject, &pattern, &flags);
                xlAutoFree12(answer);
            });
            const std::wstring wide_text(text.begin(), text.end());
            const std::wstring wide_pattern(c.pattern, c.pattern + std::char_traits<char16_t>::length(c.pattern));
            const regex::WideRegex compiled(wide_pattern);
            // The facility alone, then with the step budget, both on one
            // large stack that every round reuses.
            auto on_one_stack = [&](auto walk_of) {
                static lumo::WorkerPool one_stack(std::size_t{256} << 20);
                return one_stack.run([&] {
                    return least_seconds(rounds, [&] {
                        auto walk = walk_of();
                        if (c.replace)
                            regex::replaced(walk, wide_text, compiled, L"_", 0);
                        else
                            regex::matches(walk, wide_text, compiled, 0);
                    });
                });
            };
            const double floor = on_one_stack([] { return regex::Unbounded(); });
            const double bounded = on_one_stack([] {
                return regex::Bounded(regex::StepBudget::default_steps, std::ptrdiff_t{200} << 20);
            });
            std::printf("%-22s %7zu %10.1f %10.1f %10.1f %7.2f\n", c.name, n, twin / n * 1e9, bounded / n * 1e9,
                        floor / n * 1e9, twin / floor);
        }
    }
}

// The least time of several runs of per_cell over the cells on count
// threads, each a slice. The threads start together once all of them exist, so that
// starting threads is not timed; the time is until the last one ends.
template <class PerCell>
double on_threads(unsigned count, std::size_t cells, PerCell per_cell, int repetitions = 5)
{
    double best = 1e30;
    for (int repetition = 0; repetition < repetitions; ++repetition) {
        std::atomic<unsigned> ready{0};
        std::atomic<bool> go{false};
        std::vector<std::thread> workers;
        for (unsigned t = 0; t < count; ++t) {
            workers.emplace_back([&, t] {
                ++ready;
                while (!go.load())
                    std::this_thread::yield();
                for (std::size_t i = t * cells / count; i < (t + 1) * cells / count; ++i)
                    per_cell(i);
            });
        }
        while (ready.load() < count)
            std::this_thread::yield();
        const auto start = std::chrono::steady_clock::now();
        go = true;
        for (std::thread& w : workers)
            w.join();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

// The column of the threads part: 100,000 cells keyN=valueM.
std::vector<OPER12> key_value_column()
{
    constexpr std::size_t cells = 100000;
    std::vector<OPER12> column;
    column.reserve(cells);
    for (std::size_t i = 0; i < cells; ++i)
        column.push_back(wide(("key" + std::to_string(i) + "=value" + std::to_string(i * 7)).c_str()));
    return column;
}

// The cells from first on, count of them, as one column.
OPER12 as_column(const std::vector<OPER12>& cells, std::size_t first, std::size_t count)
{
    OPER12 column(count, 1);
    for (std::size_t i = 0; i < count; ++i)
        column[i] = cells[first + i];
    return column;
}

void array()
{
    const std::vector<OPER12> cells = key_value_column();
    OPER12 column = as_column(cells, 0, cells.size());
    OPER12 pattern(u"(\\w+)=(\\w+)");
    OPER12 flags(0.0);
    const unsigned all = std::max(1u, std::thread::hardware_concurrency());
    std::printf("%-13s %-28s %10s %10s %9s\n", "", "", "seconds", "us/cell", "speed-up");
    using Twin = XLOPER12*(LUMO_STDCALL*)(XLOPER12*, XLOPER12*, XLOPER12*);
    for (auto [name, twin] : {std::pair<const char*, Twin>{"REGEX.MATCH", lumo_regex_match12},
                              std::pair<const char*, Twin>{"REGEX.SEARCH", lumo_regex_search12}}) {
        auto single_call = [&](std::size_t i) {
            xlAutoFree12(twin(const_cast<OPER12*>(&cells[i]), &pattern, &flags));
        };
        const double single = on_threads(1, cells.size(), single_call);
        const double on_all = on_threads(all, cells.size(), single_call, 20);
        const double one_call = least_seconds(20, [&] { xlAutoFree12(twin(&column, &pattern, &flags)); });
        const std::string threaded = "single calls, " + std::to_string(all) + " threads";
        for (auto [how, seconds] : {std::pair<std::string, double>{"single calls, 1 thread", single},
                                    std::pair<std::string, double>{threaded, on_all},
                                    std::pair<std::string, double>{"one call over the column", one_call}})
            std::printf("%-13s %-28s %10.3f %10.2f %9.2f\n", name, how.c_str(), seconds,
                        seconds / cells.size() * 1e6, single / seconds);
    }
    std::printf("(%u hardware threads)\n", all);
}

// Beside the column, the machine's own ceiling: the same threads on
// arithmetic that shares nothing, which a shared virtual machine does not
// scale perfectly either.
double arithmetic_seconds(unsigned count, std::size_t cells, int repetitions = 5)
{
    return on_threads(
        count, cells,
        [](std::size_t i) {
            volatile std::size_t sum = 0;
            for (std::size_t k = 0; k < 1000; ++k)
                sum = sum + k * i;
        },
        repetitions);
}

void threads()
{
    const std::vector<OPER12> column = key_value_column();
    const std::size_t cells = column.size();
    OPER12 pattern(u"(\\w+)=(\\w+)");
    OPER12 flags(0.0);
    auto search = [&](std::size_t i) {
        xlAutoFree12(lumo_regex_search12(const_cast<OPER12*>(&column[i]), &pattern, &flags));
    };
    const unsigned all = std::max(1u, std::thread::hardware_concurrency());
    std::vector<unsigned> counts = {1, 2, 4, 8};
    if (all > 8)
        counts.push_back(all);
    const double one = on_threads(1, cells, search);
    const double one_arithmetic = arithmetic_seconds(1, cells);
    std::printf("%8s %10s %10s %9s %14s\n", "threads", "seconds", "us/cell", "speed-up", "ceiling");
    for (unsigned count : counts) {
        const double seconds = count == 1 ? one : on_threads(count, cells, search);
        const double ceiling = count == 1 ? one_arithmetic : arithmetic_seconds(count, cells);
        std::printf("%8u %10.3f %10.2f %9.2f %14.2f\n", count, seconds, seconds / cells * 1e6, one / seconds,
                    one_arithmetic / ceiling);
    }
}

// The procedures of REGEXTEST and REGEXEXTRACT with their optional arguments omitted, as Excel passes them.
XLOPER12* regextest(XLOPER12* text, XLOPER12* pattern)
{
    static OPER12 omitted;
    return lumo_regextest12(text, pattern, &omitted);
}

XLOPER12* regexextract(XLOPER12* text, XLOPER12* pattern)
{
    static OPER12 omitted;
    return lumo_regexextract12(text, pattern, &omitted, &omitted);
}

// Short cells in ns a call, long ones in ns a character; the ratios are the procedure's time over raw PCRE2-JIT's.
void excel365()
{
    std::printf("%-12s %6s %10s %9s %6s %10s %9s %6s %9s %9s\n", "workload", "chars", "REGEXTEST", "raw test",
                "ratio", "REGEXEXTR.", "raw extr.", "ratio", "MATCH", "SEARCH");
    for (bool long_cells : {false, true}) {
        std::printf("%s\n", long_cells ? "-- 32,767-character cells, ns a character" : "-- short cells, ns a call");
        for (const Workload& w : workloads) {
            const std::u16string text = long_cells ? long_cell_text(utf16(w.subject)) : utf16(w.subject);
            OPER12 subject(text.c_str());
            OPER12 pattern = wide(w.pattern);
            OPER12 omitted;
            const RawPattern raw(utf16(w.pattern));
            const int calls = long_cells ? 20 : 20000;
            const double unit = (long_cells ? 1e9 / static_cast<double>(text.size()) : 1e9);
            auto ns = [&](const std::function<void()>& f) { return seconds_per_call(calls, 9, f) * unit; };
            const double test = ns([&] { xlAutoFree12(regextest(&subject, &pattern)); });
            const double raw_test = ns([&] { raw.test(text); });
            const double extract = ns([&] { xlAutoFree12(regexextract(&subject, &pattern)); });
            const double raw_extract = ns([&] { raw.extract(text); });
            std::printf("%-12s %6zu %10.3g %9.3g %6.2f %10.3g %9.3g %6.2f", w.name, text.size(), test, raw_test,
                        test / raw_test, extract, raw_extract, extract / raw_extract);
            if (!long_cells) {
                const double match = ns([&] { xlAutoFree12(lumo_regex_match12(&subject, &pattern, &omitted)); });
                const double search = ns([&] { xlAutoFree12(lumo_regex_search12(&subject, &pattern, &omitted)); });
                std::printf(" %9.3g %9.3g", match, search);
            }
            std::printf("\n");
        }
    }
}

// REGEX.SEARCH over long prose with one match at its end, in ns a character: the wide procedure (which moves a
// subject this long to a worker's large stack), the search from the pattern cache on, on one large stack that every
// round reuses, and raw PCRE2-JIT on the same text as UTF-16 units without Unicode options, as the add-in's \w and
// \d are ASCII.
void long_search()
{
    std::printf("%-10s %6s %10s %10s %10s %7s\n", "workload", "chars", "twin", "cached", "PCRE2-JIT", "ratio");
    static lumo::WorkerPool one_stack(std::size_t{256} << 20);
    // What the searches found, kept so that they are not optimised away.
    static volatile std::size_t found_groups = 0;
    for (const LongWorkload& w : long_workloads) {
        for (int length : lengths) {
            const std::u16string text = utf16(subject_of(w, length).c_str());
            OPER12 subject(text.c_str());
            OPER12 pattern = wide(w.pattern);
            OPER12 flags(0.0);
            const int calls = length > 10000 ? 20 : 100;
            const double per_char = 1e9 / length;
            const double twin =
                seconds_per_call(calls, 7, [&] { xlAutoFree12(lumo_regex_search12(&subject, &pattern, &flags)); });
            const std::wstring wide_text(text.begin(), text.end());
            const std::string ascii_pattern = w.pattern;
            const std::wstring wide_pattern(ascii_pattern.begin(), ascii_pattern.end());
            const double cached = one_stack.run([&] {
                return seconds_per_call(calls, 7, [&] {
                    const auto compiled = regex::pattern_cache<wchar_t>().compiled(wide_pattern);
                    regex::Bounded walk(regex::StepBudget::default_steps, regex::large_stack_depth);
                    const auto found = regex::first_match(walk, std::wstring_view(wide_text), *compiled, 0);
                    found_groups = found_groups + found.size();
                });
            });
            const RawPattern raw(utf16(w.pattern), 0);
            const double pcre2 = seconds_per_call(calls, 7, [&] { raw.extract(text); });
            std::printf("%-10s %6d %10.2f %10.2f %10.2f %7.1f\n", w.name, length, twin * per_char, cached * per_char,
                        pcre2 * per_char, cached / pcre2);
        }
    }
}

// One call over the whole column shares its cells among the add-in's workers; calls of 1,000 cells each, fewer
// than a call shares out, make the same cells on the calling thread alone. The limit is the speed-up of arithmetic
// on as many threads, measured after each function so that both are near it in time, its run on all threads the
// least of as many runs as the call's, since the other work on the machine disturbs it as much.
void excel365_column()
{
    const std::vector<OPER12> cells = key_value_column();
    OPER12 column = as_column(cells, 0, cells.size());
    constexpr std::size_t piece = 1000;
    static_assert(piece < lumo::shared_out_cells);
    std::vector<OPER12> pieces;
    for (std::size_t first = 0; first < cells.size(); first += piece)
        pieces.push_back(as_column(cells, first, std::min(piece, cells.size() - first)));
    OPER12 pattern(u"(\\w+)=(\\w+)");
    const unsigned all = std::max(1u, std::thread::hardware_concurrency());
    std::printf("%-13s %12s %12s %9s %7s %9s\n", "", "1 thread s", "all cores s", "speed-up", "limit",
                "of limit");
    using Procedure = XLOPER12* (*)(XLOPER12*, XLOPER12*);
    for (auto [name, procedure] : {std::pair<const char*, Procedure>{"REGEXTEST", regextest},
                                   std::pair<const char*, Procedure>{"REGEXEXTRACT", regexextract}}) {
        const double one_thread = least_seconds(10, [&] {
            for (OPER12& p : pieces)
                xlAutoFree12(procedure(&p, &pattern));
        });
        const double on_all = least_seconds(20, [&] { xlAutoFree12(procedure(&column, &pattern)); });
        const double limit = arithmetic_seconds(1, cells.size()) / arithmetic_seconds(all, cells.size(), 20);
        const double speed_up = one_thread / on_all;
        std::printf("%-13s %12.4f %12.4f %9.2f %7.2f %9.2f\n", name, one_thread, on_all, speed_up, limit,
                    speed_up / limit);
    }
    std::printf("(%u hardware threads)\n", all);
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> parts(argv + 1, argv + argc);
    if (parts.empty())
        parts = {"widths", "length", "threads", "array", "excel365", "excel365_column"};
    for (const std::string& part : parts) {
        std::printf("== %s\n", part.c_str());
        if (part == "widths")
            widths();
        else if (part == "length")
            length();
        else if (part == "threads")
            threads();
        else if (part == "array")
            array();
        else if (part == "excel365")
            excel365();
        else if (part == "excel365_column")
            excel365_column();
        else if (part == "long_search")
            long_search();
        else
            return std::fprintf(stderr, "unknown part %s\n", part.c_str()), 2;
        std::fflush(stdout);
    }
    return 0;
}
