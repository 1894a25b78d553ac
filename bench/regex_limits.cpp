// Measures what the step budget and the stack depth limit are chosen from:
// for ordinary patterns on 255-character subjects and for slow patterns, the
// steps each of the three functions spends, the stack the facility uses, and
// the time per step; the worst
// patterns found, which would run for ages, with the add-in's own budget:
// how long it takes them to give up. Prints one table row per case.
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "regex/facility.h"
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

}  // namespace

int main()
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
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
