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
//            (as Excel's multi-threaded recalculation makes them).
// Usage: wide_bench [widths|length|threads|array]... (all four by default).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "lumo/returned.h"
#include "lumo/utility/worker_pool.h"
#include "regex/operations.h"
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

OPER12 wide(const char* ascii)
{
    std::u16string text(ascii, ascii + std::strlen(ascii));
    return OPER12(text.c_str());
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
            auto per_call = [&](const std::function<void()>& f) {
                return least_seconds(7, [&] {
                           for (int i = 0; i < calls; ++i)
                               f();
                       }) /
                       calls * 1e9;
            };
            const double narrow = per_call(p.narrow);
            const double twin = per_call(p.wide);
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

void array()
{
    const std::vector<OPER12> cells = key_value_column();
    OPER12 column(cells.size(), 1);
    for (std::size_t i = 0; i < cells.size(); ++i)
        column[i] = cells[i];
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
void threads()
{
    const std::vector<OPER12> column = key_value_column();
    const std::size_t cells = column.size();
    OPER12 pattern(u"(\\w+)=(\\w+)");
    OPER12 flags(0.0);
    auto search = [&](std::size_t i) {
        xlAutoFree12(lumo_regex_search12(const_cast<OPER12*>(&column[i]), &pattern, &flags));
    };
    auto arithmetic = [](std::size_t i) {
        volatile std::size_t sum = 0;
        for (std::size_t k = 0; k < 1000; ++k)
            sum = sum + k * i;
    };
    const unsigned all = std::max(1u, std::thread::hardware_concurrency());
    std::vector<unsigned> counts = {1, 2, 4, 8};
    if (all > 8)
        counts.push_back(all);
    const double one = on_threads(1, cells, search);
    const double one_arithmetic = on_threads(1, cells, arithmetic);
    std::printf("%8s %10s %10s %9s %14s\n", "threads", "seconds", "us/cell", "speed-up", "ceiling");
    for (unsigned count : counts) {
        const double seconds = count == 1 ? one : on_threads(count, cells, search);
        const double ceiling = count == 1 ? one_arithmetic : on_threads(count, cells, arithmetic);
        std::printf("%8u %10.3f %10.2f %9.2f %14.2f\n", count, seconds, seconds / cells * 1e6, one / seconds,
                    one_arithmetic / ceiling);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> parts(argv + 1, argv + argc);
    if (parts.empty())
        parts = {"widths", "length", "threads", "array"};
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
        else
            return std::fprintf(stderr, "unknown part %s\n", part.c_str()), 2;
        std::fflush(stdout);
    }
    return 0;
}
