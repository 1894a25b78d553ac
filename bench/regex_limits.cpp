// Measures what the step budget and the stack depth limit are chosen from:
// for ordinary patterns on 255-character subjects and for slow patterns, the
// steps each of the three functions spends, the stack the facility uses, and
// the time per step; the worst
// patterns found, which would run for ages, with the add-in's own budget:
// how long it takes them to give up. Prints one table row per case.
//   regex_limits [steps] [worst|worst1]   steps and worst by default
// "worst" sweeps families of patterns that may escape the budget through the
// worksheet functions' own bodies (compiling, the cache, the move to a large
// stack, the budget), one cell at a time, subjects up to 32,767 characters,
// both engines and the syntax flags, and prints each cell's time and outcome
// and the worst cell of each family (BENCHMARKS.md, "The worst cell"); the
// least of three runs of each cell, or of one (worst1).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "regex/facility.h"
#include "regex/flags.h"
#include "regex/functions.h"
#include "regex/operations.h"

namespace {

struct Case {
    const char* what;
    std::string pattern;
    std::string subject;
    // Would run for ages: measured with the add-in's own budget instead.
    bool endless = false;
};

std::string repeat(const std::string& s, std::size_t n)
{
    std::string out;
    while (n--)
        out += s;
    return out;
}

std::string fill(const std::string& unit, std::size_t length)
{
    std::string out;
    while (out.size() < length)
        out += unit;
    return out.substr(0, length);
}

std::vector<Case> cases()
{
    return {
        {"literal", "needle", fill("haystack ", 249) + "needle"},
        {"class+", "[0-9]+", fill("abcdefghij", 252) + "123"},
        {"key=value", "(\\w+)=(\\w+)", fill("k", 120) + "=" + fill("v", 134)},
        {"e-mail", "[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,}", fill("first.last", 240) + "@example.com"},
        {"phone", "\\(?(\\d{3})\\)?[ -]?(\\d{3})-(\\d{4})", fill("call me ", 241) + "(555) 123-4567"},
        {"date", "(\\d{4})-(\\d{2})-(\\d{2})", fill("on ", 245) + "2024-01-31"},
        {"no match", "[0-9]+x", fill("1", 255)},
        {".* groups", "(.*)(.*)(.*)", fill("abc", 255)},
        {"lazy", "<(.+?)>", fill("<a>", 255)},
        {"alternation", "(?:cat|dog|bird|fish)+", fill("catdogbirdfish", 255)},
        {"csv 3 fields", "^(.*),(.*),(.*)$", fill("abc ", 250) + ",x,y"},
        {"anchored cubic no match", "^(.*),(.*),(.*);$", fill("ab,", 255)},
        {"unanchored cubic no match", "(.*),(.*),(.*);", fill("ab,", 255), true},
        {"backref no match", "(\\w+) \\1", fill("ab cd ", 255)},
        {"(a+)+b n=16", "(a+)+b", repeat("a", 16) + "!"},
        {"(a+)+b n=20", "(a+)+b", repeat("a", 20) + "!"},
        {"(a|aa)*c n=26", "(a|aa)*c", repeat("a", 26)},
        {"(a+)+b n=254", "(a+)+b", repeat("a", 254) + "!", true},
        {"900 empty alternatives", "(?:|){900}b", "a", true},
        {"nested empty alternatives", "(?:(?:(?:|){9}){9}){9}b", "a", true},
        {"empty groups after branches", "(?:a|a){20}(?:" + repeat("()", 110) + ")b", repeat("a", 20), true},
        {"paths to an unmatched group", "(a){0}(?:|){40}\\1", "", true},
        {"... on 255 letters", "(a){0}(?:|){40}\\1", repeat("b", 255), true},
        {"groups x120 per char", "(?:" + repeat("()", 120) + "a)*", repeat("a", 255)},
        {"empty alternatives x100", "(?:(?:|){100}a)*", repeat("a", 255)},
        {"optional x120 per char", "(?:" + repeat("b?", 120) + "a)*", repeat("a", 255)},
        {"nested groups x127", repeat("(", 127) + "a" + repeat(")", 127) + "*", repeat("a", 255)},
        {"dot star x8", repeat("(.*)", 8) + "!", repeat("a", 255)},
    };
}

// The deepest stack probed: below the main thread's stack of the machines the
// probe runs on (8 MB on Linux, the 2 MB that mingw-w64 gives a program).
constexpr std::ptrdiff_t probe_stack = 1536 * 1024;

// Runs one operation with a budget of steps and stack; answers the steps spent,
// or 0 when the budget failed the call.
using Operation = std::function<void(regex::Bounded&)>;

std::int64_t spent(const Operation& op, std::int64_t steps, std::ptrdiff_t depth)
{
    regex::Bounded walk(steps, depth);
    try {
        op(walk);
    }
    catch (const regex::budget_exhausted&) {
        return 0;
    }
    return walk.budget().spent();
}

// The least stack depth, to 1 KB, under which the operation passes.
std::ptrdiff_t stack_needed(const Operation& op, std::int64_t steps)
{
    std::ptrdiff_t low = 0;
    std::ptrdiff_t high = probe_stack;
    if (spent(op, steps, high) == 0)
        return -1;
    while (high - low > 1024) {
        std::ptrdiff_t mid = (low + high) / 2;
        (spent(op, steps, mid) ? high : low) = mid;
    }
    return high;
}

void steps()
{
    const std::int64_t unlimited = std::int64_t(1) << 40;
    std::printf("%-26s %-8s %12s %10s %10s %9s\n", "case", "function", "steps", "stack KB", "ms", "ns/step");
    for (const Case& c : cases()) {
        regex::Regex pattern;
        try {
            pattern.assign(c.pattern);
        }
        catch (const std::regex_error& e) {
            std::printf("%-26s does not compile: %s\n", c.what, e.what());
            continue;
        }
        const Operation operations[] = {
            [&](regex::Bounded& w) { regex::matches(w, c.subject, pattern, 0); },
            [&](regex::Bounded& w) { regex::first_match(w, c.subject, pattern, 0); },
            [&](regex::Bounded& w) { regex::replaced(w, c.subject, pattern, "[$&]", 0); },
        };
        const char* names[] = {"match", "search", "replace"};
        for (int i = 0; i < 3; ++i) {
            const std::int64_t budget = c.endless ? regex::StepBudget::default_steps : unlimited;
            auto start = std::chrono::steady_clock::now();
            std::int64_t steps = spent(operations[i], budget, probe_stack);
            double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            if (c.endless) {
                std::printf("%-26s %-8s %12s %10s %10.3f %9.2f\n", c.what, names[i], steps ? "passed" : "gave up", "",
                            ms, ms * 1e6 / double(budget));
                continue;
            }
            std::ptrdiff_t stack = stack_needed(operations[i], unlimited);
            std::string kb = stack < 0 ? "> " + std::to_string(probe_stack / 1024) : std::to_string(stack / 1024);
            std::printf("%-26s %-8s %12lld %10s %10.3f %9.2f\n", c.what, names[i], (long long)steps, kb.c_str(), ms,
                        steps ? ms * 1e6 / double(steps) : 0.0);
        }
    }
}


// One cell of the sweep: a pattern and a subject as UTF-16 units, for the wide
// engine, or for the narrow one (which the wide twins use for ASCII texts) when
// every unit is a byte.
struct Cell {
    std::string family;
    std::string what;
    std::u16string pattern;
    std::u16string subject;
    std::int32_t flags = 0;
    enum Function { match, search, replace } function = match;
    bool narrow = false;
};

std::u16string units(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

std::u16string times(const std::u16string& s, std::size_t n)
{
    std::u16string out;
    while (n--)
        out += s;
    return out;
}

// A bracket of n ranges of two characters each, from base on: written out, or
// in \x escapes for the narrow engine.
std::u16string ranges(std::size_t n, char16_t base, bool escaped)
{
    std::u16string out;
    for (std::size_t i = 0; i < n; ++i) {
        const auto first = static_cast<char16_t>(base + 2 * (i % 60));
        if (escaped) {
            char text[16];
            std::snprintf(text, sizeof text, "\\x%02X-\\x%02X", unsigned(first), unsigned(first + 1));
            out += units(text);
        }
        else {
            out += {first, u'-', static_cast<char16_t>(first + 1)};
        }
    }
    return out;
}

std::vector<Cell> sweep()
{
    std::vector<Cell> cells;
    const std::u16string z25(25, u'z');
    const std::u16string z32k(32767, u'z');
    const std::u16string a32k(32767, u'a');
    for (std::int32_t flags : {0, regex::REGEX_ICASE}) {
        const std::string icase = flags ? " icase" : "";
        for (std::size_t n : {10, 100, 1000, 10000}) {
            const std::string size = " N=" + std::to_string(n);
            const std::u16string wide = u"[" + ranges(n, 0x400, false) + u"]";
            cells.push_back({"bracket ranges", "(?:z+)+[N ranges] 25 z wide" + size + icase,
                             u"(?:z+)+" + wide, z25, flags});
            cells.push_back({"bracket ranges", "[N ranges] 32,767 z wide" + size + icase, wide, z32k, flags,
                             Cell::search});
            if (n <= 3000) {
                const std::u16string narrow = u"[" + ranges(n, 0x80, true) + u"]";
                cells.push_back({"bracket ranges", "(?:z+)+[N ranges] 25 z narrow" + size + icase,
                                 u"(?:z+)+" + narrow, z25, flags, Cell::match, true});
                cells.push_back({"bracket ranges", "[N ranges] 32,767 z narrow" + size + icase, narrow, z32k,
                                 flags, Cell::search, true});
            }
            const std::u16string classes = u"[" + times(u"\\S", n) + u"]";
            cells.push_back({"bracket classes", "(?:z+)+[\\S x N] 25 z wide" + size + icase,
                             u"(?:z+)+" + classes + u"\u0400", z25, flags});
            const std::u16string equivalents = u"[" + times(u"[=a=]", std::min<std::size_t>(n, 6000)) + u"]";
            cells.push_back({"bracket classes", "[[=a=] x N] 32,767 z wide" + size + icase,
                             equivalents + u"\u0400", z32k, flags, Cell::search});
        }
        // The narrow engine fills a bracket's table of 256 bytes while it compiles, testing every range for
        // each byte: the widest ranges the longest pattern holds.
        const std::u16string widest = u"[" + times(u"\\x80-\\xFE", 3640) + u"]";
        cells.push_back({"bracket ranges", "[\\x80-\\xFE x 3,640] 32,767 z narrow" + icase, widest, z32k, flags,
                         Cell::search, true});
        cells.push_back({"exponential", "(a+)+b 32,767 a" + icase, u"(a+)+b", a32k, flags, Cell::search, true});
        cells.push_back({"exponential", "(a+)+\u0400 32,767 a wide" + icase, u"(a+)+\u0400", a32k, flags,
                         Cell::search});
        for (std::size_t k : {100, 1000, 2000}) {
            const std::string size = " k=" + std::to_string(k);
            cells.push_back({"counted repeats", "(?:a{k})+b 32,767 a" + size + icase,
                             u"(?:a{" + units(std::to_string(k)) + u"})+b", a32k, flags, Cell::search, true});
            cells.push_back({"counted repeats", "(?:a{1,k})+b 32,767 a" + size + icase,
                             u"(?:a{1," + units(std::to_string(k)) + u"})+b", a32k, flags, Cell::search, true});
            cells.push_back({"counted repeats", "(?:[big]{k})+ 32,767 z wide" + size + icase,
                             u"(?:[" + ranges(1000, 0x400, false) + u"z]{" + units(std::to_string(k)) + u"})+\u0400",
                             z32k, flags, Cell::search});
        }
        std::string alternatives = "(?:a0";
        for (int i = 1; i < 500; ++i)
            alternatives += "|a" + std::to_string(i);
        cells.push_back({"alternation", "(?:a0|...|a499)+b 32,767 a" + icase, units(alternatives + ")+b"),
                         times(u"a1", 16383), flags, Cell::search, true});
        cells.push_back({"alternation", "(?:a|a|...x1001)+b 32,767 a" + icase,
                         u"(?:" + times(u"a|", 1000) + u"a)+b", a32k, flags, Cell::search, true});
        cells.push_back({"lookahead", "(?:(?=a*b)a)+ 32,767 a" + icase, u"(?:(?=a*b)a)+", a32k, flags,
                         Cell::search, true});
        cells.push_back({"lookahead", "(?:(?=(a+)+b)a)+ 32,767 a" + icase, u"(?:(?=(a+)+b)a)+", a32k, flags,
                         Cell::search, true});
        cells.push_back({"lookahead", "(?:(?!a*b).)* 32,767 a, replace" + icase, u"(?:(?!a*b).)", a32k, flags,
                         Cell::replace, true});
        cells.push_back({"back-reference", "^(a*)\\1*b 32,767 a" + icase, u"^(a*)\\1*b", a32k, flags,
                         Cell::match, true});
        cells.push_back({"back-reference", "(a+)\\1+b 32,767 a" + icase, u"(a+)\\1+b", a32k, flags, Cell::search,
                         true});
        cells.push_back({"back-reference", "(.*)\\1\\1x 32,767 a wide" + icase, u"(.*)\\1\\1x", a32k, flags,
                         Cell::search});
        const std::u16string lines = times(u"aaaaaaa\n", 4095);
        cells.push_back({"multiline", "(?:^a+)+$b lines" + icase, u"(?:^a+)+$b", lines, flags | regex::REGEX_MULTILINE,
                         Cell::search, true});
        cells.push_back({"multiline", "(?:a|$|^)+b lines wide" + icase, u"(?:a|$|^)+b", lines,
                         flags | regex::REGEX_MULTILINE, Cell::search});
    }
    return cells;
}

template <class C>
std::basic_string<C> engine_text(const std::u16string& text)
{
    return std::basic_string<C>(text.begin(), text.end());
}

// Runs the cell as the worksheet function does; answers its outcome. Kept out
// of line, and worst() uses no floating point: under Wine x64 the registers
// that a caller keeps across a call did not always survive a caught exception
// (an earlier sweep built its narrow patterns wrong and timed its cells as
// infinite after the first cell that gave up).
template <class C>
[[gnu::noinline]] std::string run(const Cell& cell)
{
    const auto pattern = engine_text<C>(cell.pattern);
    const auto subject = engine_text<C>(cell.subject);
    try {
        switch (cell.function) {
        case Cell::match:
            return regex::match<C>(subject, pattern, cell.flags, regex::Stack::may_move) ? "TRUE" : "FALSE";
        case Cell::search: {
            const XLOPER12 found = regex::search<XLOPER12, C>(subject, pattern, cell.flags, regex::Stack::may_move);
            return found.xltype == xltypeErr ? "#NULL!" : "found";
        }
        case Cell::replace: {
            std::basic_string<C> result;
            const C format[] = {C('-'), C()};
            regex::replace<C>(result, 32767, subject, pattern, format, cell.flags, regex::Stack::may_move);
            return "replaced";
        }
        }
    }
    catch (const regex::budget_exhausted&) {
        return "gave up";
    }
    catch (const std::exception& e) {
        return std::string("failed: ") + e.what();
    }
    return "";
}

// Each cell runs the given number of times, its least time kept, as the
// machine is shared; each run compiles, as the cell's pattern is new to the
// cache, (?:) ahead of it for every run before.
void worst(int runs)
{
    std::printf("%-16s %-50s %-9s %12s\n", "family", "cell", "outcome", "ms");
    struct Worst {
        std::string family;
        std::string what;
        long long us;
    };
    std::vector<Worst> worst;
    for (const Cell& cell : sweep()) {
        std::string outcome;
        auto least = std::chrono::steady_clock::duration::max();
        for (int r = 0; r < runs; ++r) {
            Cell fresh = cell;
            fresh.pattern = times(u"(?:)", static_cast<std::size_t>(r)) + cell.pattern;
            const auto start = std::chrono::steady_clock::now();
            outcome = cell.narrow ? run<char>(fresh) : run<wchar_t>(fresh);
            least = std::min(least, std::chrono::steady_clock::now() - start);
        }
        const long long us = std::chrono::duration_cast<std::chrono::microseconds>(least).count();
        std::printf("%-16s %-50s %-9s %8lld.%lld\n", cell.family.c_str(), cell.what.c_str(), outcome.c_str(),
                    us / 1000, us / 100 % 10);
        auto same = std::find_if(worst.begin(), worst.end(), [&](const Worst& w) { return w.family == cell.family; });
        if (same == worst.end())
            worst.push_back({cell.family, cell.what, us});
        else if (us > same->us)
            *same = {cell.family, cell.what, us};
    }
    std::printf("\nworst cell of each family\n");
    for (const Worst& w : worst)
        std::printf("%-16s %-50s %8lld.%lld\n", w.family.c_str(), w.what.c_str(), w.us / 1000, w.us / 100 % 10);
}

}  // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::vector<std::string> parts(argv + 1, argv + argc);
    if (parts.empty())
        parts = {"steps", "worst"};
    for (const std::string& part : parts) {
        if (part == "steps")
            steps();
        else if (part == "worst")
            worst(3);
        else if (part == "worst1")
            worst(1);
        else
            return std::fprintf(stderr, "unknown part %s\n", part.c_str()), 2;
    }
    return 0;
}
