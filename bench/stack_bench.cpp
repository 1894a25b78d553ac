// The stack the matcher needs for a whole cell, 32,767 characters, by
// pattern: for each, the least depth of the step budget (regex/step_budget.h)
// at which the match succeeds, found by halving, in bytes a character. The
// add-in's workers reserve stacks from these figures (lumo/array_call.h).
// Runs on a thread with a 64 MB stack; built by hand for each width and run
// under Wine (BENCHMARKS.md, "Workers and memory").
#include <pthread.h>

#include <cstdio>
#include <string>

#include "regex/facility.h"
#include "regex/operations.h"

namespace {

template <class C>
std::basic_string<C> repeated(const std::basic_string<C>& unit, std::size_t length)
{
    std::basic_string<C> out;
    while (out.size() < length)
        out += unit;
    out.resize(length);
    return out;
}

template <class C>
bool matches_within(const regex::BasicRegex<C>& pattern, const std::basic_string<C>& subject, std::ptrdiff_t depth)
{
    try {
        regex::Bounded walk(regex::StepBudget::default_steps * 100, depth);
        regex::matches(walk, std::basic_string_view<C>(subject), pattern, 0);
        return true;
    }
    catch (const regex::stack_exhausted&) {
        return false;
    }
}

template <class C>
void measure(const char* name, const std::basic_string<C>& pattern, const std::basic_string<C>& unit)
{
    constexpr std::size_t cell = 32767;
    const regex::BasicRegex<C> compiled(pattern.begin(), pattern.end(), std::regex_constants::ECMAScript);
    const std::basic_string<C> subject = repeated(unit, cell);
    std::ptrdiff_t enough = std::ptrdiff_t{60} << 20;
    std::ptrdiff_t too_little = 0;
    while (enough - too_little > 16384) {
        const std::ptrdiff_t depth = (enough + too_little) / 2;
        (matches_within(compiled, subject, depth) ? enough : too_little) = depth;
    }
    std::printf("%-16s %7.0f bytes a character %7.2f MB\n", name, double(enough) / cell, enough / 1048576.0);
}

void* all(void*)
{
    measure<char>(".*", ".*", "abc ");
    measure<char>("[a-z]+", "[a-z]+", "xyz");
    measure<char>("(k+)=(\\d+)", "(k+)=(\\d+)", "k");
    measure<char>("(\\w+\\s?)*$", "(\\w+\\s?)*$", "word ");
    measure<char>("(?:a|b)*", "(?:a|b)*", "ab");
    measure<char>("(.)*", "(.)*", "ab");
    measure<char>("(a|b)*", "(a|b)*", "ab");
    measure<wchar_t>("wide .*", L".*", L"caf\u00e9 ");
    measure<wchar_t>("wide (\\S+\\s?)*$", L"(\\S+\\s?)*$", L"\u6771\u4eac ");
    measure<wchar_t>("wide (é|ü)*", L"(\u00e9|\u00fc)*", L"\u00e9\u00fc");
    return nullptr;
}

}  // namespace

int main()
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, std::size_t{64} << 20);
    pthread_t thread;
    pthread_create(&thread, &attributes, all, nullptr);
    pthread_join(thread, nullptr);
    return 0;
}
