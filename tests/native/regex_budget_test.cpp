// The step budget, the counting iterator and the matcher's states: steps
// counted exactly, the failure when they run out, the stack depth check, and
// bracket expressions charged by their size.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "regex/attempt_depth.h"
#include "regex/facility.h"
#include "regex/flags.h"
#include "regex/operations.h"
#include "regex/step_budget.h"

namespace {

TEST(CountingIterator, SpendsOnComparisonsAndCopiesOnly)
{
    regex::StepBudget budget;
    const char text[] = "abc";
    regex::counting_iterator it(text, budget);
    regex::counting_iterator end(text + 3, budget);
    ++it;
    --it;
    it += 2;
    EXPECT_EQ(*it, 'c');
    EXPECT_EQ(end - it, 1);
    EXPECT_EQ(budget.spent(), 0) << "moves, reads and distances are free";
    bool at_end = it == end;
    EXPECT_FALSE(at_end);
    regex::counting_iterator copy(it);
    EXPECT_EQ(copy.base(), text + 2);
    EXPECT_EQ(budget.spent(), 2) << "one comparison, one copy";
}

TEST(StepBudget, FailsOnTheStepPastItsBudget)
{
    for (std::int64_t steps : {1, 15, 16, 17, 1000}) {
        regex::StepBudget budget(steps, regex::StepBudget::default_depth);
        for (std::int64_t i = 1; i < steps; ++i)
            budget.spend();
        EXPECT_EQ(budget.spent(), steps - 1);
        EXPECT_THROW(budget.spend(), regex::budget_exhausted) << steps;
    }
}

// Recurses down to the given depth in frames of about 1 KB, spending a step in each.
int descend(regex::StepBudget& budget, int frames)
{
    volatile char frame[1024] = {};
    budget.spend();
    return frames == 0 ? frame[0] : descend(budget, frames - 1) + frame[1];
}

TEST(StepBudget, FailsWhenTheStackGrowsPastItsDepth)
{
    regex::StepBudget shallow(1'000'000, 64 * 1024);
    EXPECT_THROW(descend(shallow, 256), regex::budget_exhausted);
    regex::StepBudget deep(1'000'000, 1024 * 1024);
    EXPECT_NO_THROW(descend(deep, 32));
}

// A pattern without loops recurses no deeper than its states, whatever the
// subject's length: a stack of a few kilobytes a state holds every attempt of
// a search over 20,000 characters. A pattern with one recurses as far as its
// loop reads, and the same stack runs out.
TEST(Bounded, AttemptsWithoutLoopsStayWithinTheirStates)
{
    const std::string subject = std::string(20'000, 'a') + "aax 555-1234 zebra";
    constexpr std::ptrdiff_t stack_a_state = 4096;
    for (const char* text : {"(.)\\1x", "\\d{3}-\\d{4}", "\\bzebra\\b", "a{2,5}b?", "(?=a{3})a", "(?!b)a|c",
                             "a?a?a?aaaz", "(a|aa)(a|aa)x"}) {
        const regex::Regex pattern(text);
        const auto deepest = regex::deepest_attempt(pattern);
        ASSERT_TRUE(deepest) << text;
        regex::Bounded walk(regex::StepBudget::default_steps,
                            stack_a_state * static_cast<std::ptrdiff_t>(*deepest + 4));
        EXPECT_NO_THROW(regex::for_every_match(walk, std::string_view(subject), pattern, 0, [](const auto&) {}))
            << text;
    }
    for (const char* text : {"a+", "a{2,}z", "(?=a*b)a", "(?:a|b)*x"}) {
        const regex::Regex pattern(text);
        EXPECT_FALSE(regex::deepest_attempt(pattern)) << text;
        regex::Bounded walk(regex::StepBudget::default_steps, stack_a_state * 64);
        EXPECT_THROW(regex::first_match(walk, std::string_view(subject), pattern, 0), regex::stack_exhausted)
            << text;
    }
}

TEST(StepBudget, ManyStepsAtOnceFailWithinTheBudget)
{
    regex::StepBudget budget(100, regex::StepBudget::default_depth);
    budget.spend(60);
    EXPECT_EQ(budget.spent(), 60);
    EXPECT_THROW(budget.spend(40), regex::budget_exhausted);
    EXPECT_EQ(budget.spent(), 100) << "never more than the budget";
}

TEST(StepBudget, ExhaustionNamesTheProblem)
{
    regex::StepBudget budget(1, regex::StepBudget::default_depth);
    try {
        budget.spend();
        FAIL() << "no failure";
    }
    catch (const regex::budget_exhausted& e) {
        EXPECT_STREQ(e.what(), "The pattern takes too long on this text: matching gave up after 1 steps.");
    }
}

TEST(Bounded, OrdinaryPatternsStayFarBelowTheBudget)
{
    const std::string subject(255, '1');
    const regex::Regex quadratic("[0-9]+x");
    regex::Bounded walk;
    EXPECT_TRUE(regex::first_match(walk, subject, quadratic, 0).empty());
    EXPECT_LT(walk.budget().spent() * 40, regex::StepBudget::default_steps) << walk.budget().spent();
}

// Each spelling leads the matcher through about a million paths that consume
// no text; on those of the first five it neither compares nor copies a
// position. The budget stops every one.
TEST(Bounded, PathsThatTouchNoTextSpendTheBudget)
{
    const char* const patterns[] = {
        "(a){0}(?:|){20}\\1",          // a group that never matches, referenced later
        "(a)?(?:|){20}\\1",            // an optional group
        "([^\\s\\S])?(?:|){20}\\1",  // a class that can never match
        "(a)|(?:|){20}\\1",            // the other branch of an alternation
        "(?:(?:|){10}(a){0}){2}\\1",   // nested repetitions of empty alternatives
        "(?:|){20}(?=a)",              // a lookahead
        "(?:(?=)|){20}x",              // empty lookaheads in the alternatives
        "(?:|){20}\\bx",               // a word boundary
        "(?:|){20}$x",                 // an end of line
    };
    // A search gives up at once on a subject without a character every match holds (the x of the last three), so
    // each subject holds one where no match can be.
    const std::string subjects[] = {"bx", std::string(100, 'b') + "x"};
    for (const char* pattern : patterns) {
        const regex::Regex compiled(pattern);
        for (const std::string& subject : subjects) {
            const auto operations = {
                +[](regex::Bounded& w, const std::string& s, const regex::Regex& r) { regex::matches(w, s, r, 0); },
                +[](regex::Bounded& w, const std::string& s, const regex::Regex& r) { regex::first_match(w, s, r, 0); },
                +[](regex::Bounded& w, const std::string& s, const regex::Regex& r) { regex::replaced(w, s, r, "", 0); },
            };
            for (auto operation : operations) {
                regex::Bounded walk(100'000, regex::StepBudget::default_depth);
                EXPECT_THROW(operation(walk, subject, compiled), regex::budget_exhausted)
                    << pattern << " on " << subject.size() << " characters";
            }
        }
    }
}

TEST(Bounded, ExponentialPatternSpendsExactlyItsBudget)
{
    const std::string subject = std::string(40, 'a') + "!";
    const regex::Regex exponential("(a+)+b");
    regex::Bounded walk(100'000, regex::StepBudget::default_depth);
    EXPECT_THROW(regex::matches(walk, subject, exponential, 0), regex::budget_exhausted);
    EXPECT_EQ(walk.budget().spent(), 100'000);
}

// A bracket of n ranges of two characters each, none of them ASCII (from
// U+0400 in wide text, from byte 0x80 in narrow text, where every range is
// written in escapes): one that 'z' is not in.
template <class C>
std::basic_string<C> ranges(std::size_t n)
{
    std::basic_string<C> bracket(1, C('['));
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned first = 2 * static_cast<unsigned>(i % 60);
        if constexpr (sizeof(C) == 1) {
            char escaped[16];
            std::snprintf(escaped, sizeof escaped, "\\x%02X-\\x%02X", 0x80 + first, 0x81 + first);
            bracket += escaped;
        }
        else {
            bracket += {C(0x400 + first), C('-'), C(0x401 + first)};
        }
    }
    return bracket + C(']');
}

template <class C>
std::basic_string<C> text(const char* ascii)
{
    return std::basic_string<C>(ascii, ascii + std::char_traits<char>::length(ascii));
}

template <class C>
regex::BasicRegex<C> compiled(const std::basic_string<C>& pattern, std::int32_t flags)
{
    return regex::BasicRegex<C>(pattern, regex::syntax_options(flags));
}

// The steps a whole-text match spends, with a budget that never runs out.
template <class C>
std::int64_t match_steps(const std::basic_string<C>& subject, const regex::BasicRegex<C>& pattern)
{
    regex::Bounded walk(std::int64_t(1) << 40, regex::StepBudget::default_depth);
    regex::matches(walk, std::basic_string_view<C>(subject), pattern, 0);
    return walk.budget().spent();
}

struct BracketCase {
    std::size_t ranges;
    std::int32_t flags;
};

const BracketCase bracket_cases[] = {
    {10, 0}, {1000, 0}, {10000, 0}, {10, regex::REGEX_ICASE}, {1000, regex::REGEX_ICASE}, {10000, regex::REGEX_ICASE},
};

// A wide character is tested against every range of a bracket it is not in,
// so each visit costs at least a step for every four ranges, and for every
// range without regard to case, where each test searches the case tables. A
// narrow bracket answers from its table of bytes: one step, whatever its size.
TEST(Bounded, BracketsAreChargedByTheirRanges)
{
    for (const BracketCase& c : bracket_cases) {
        const std::wstring subject = L"z";
        const std::int64_t one_range = match_steps(subject, compiled(ranges<wchar_t>(1), c.flags));
        const std::int64_t wide = match_steps(subject, compiled(ranges<wchar_t>(c.ranges), c.flags));
        const std::int64_t per_range = c.flags & regex::REGEX_ICASE ? 4 : 1;
        EXPECT_GE(wide - one_range, static_cast<std::int64_t>(c.ranges - 1) * per_range / 4)
            << c.ranges << " ranges, flags " << c.flags << ": " << wide << " steps against " << one_range;
        if (c.ranges <= 1000) {
            const std::string narrow = "z";
            EXPECT_EQ(match_steps(narrow, compiled(ranges<char>(c.ranges), c.flags)),
                      match_steps(narrow, compiled(ranges<char>(1), c.flags)))
                << c.ranges << " narrow ranges, flags " << c.flags;
        }
    }
}

// (?:z+)+ followed by a bracket that 'z' is not in backtracks through every
// way of splitting the z's, testing the bracket after each: on 25 z's it gives
// up with the budget's failure, having spent exactly its budget, however large
// the bracket and whatever the width or case.
template <class C>
void backtracking_bracket_gives_up()
{
    for (const BracketCase& c : bracket_cases) {
        if (sizeof(C) == 1 && c.ranges > 3000)
            continue;  // past the longest pattern
        const auto pattern = compiled(text<C>("(?:z+)+") + ranges<C>(c.ranges), c.flags);
        const std::basic_string<C> subject(25, C('z'));
        regex::Bounded walk;
        EXPECT_THROW(regex::matches(walk, std::basic_string_view<C>(subject), pattern, 0), regex::budget_exhausted)
            << c.ranges << " ranges, flags " << c.flags;
        EXPECT_EQ(walk.budget().spent(), regex::StepBudget::default_steps) << c.ranges << " ranges, flags " << c.flags;
    }
}

TEST(Bounded, BacktrackingIntoAWideBracketGivesUp)
{
    backtracking_bracket_gives_up<wchar_t>();
}

TEST(Bounded, BacktrackingIntoANarrowBracketGivesUp)
{
    backtracking_bracket_gives_up<char>();
}

// A search for a bracket over the longest cell tests it at every one of its
// 32,767 characters: a small bracket answers that nothing matches, a large one
// gives up, as it would take seconds, and without regard to case even a
// hundred ranges do.
TEST(Bounded, SearchingTheLongestCellForALargeBracket)
{
    const std::wstring subject(32767, L'z');
    const struct {
        std::size_t ranges;
        std::int32_t flags;
        bool answers;
    } cases[] = {
        {10, 0, true},      {1000, 0, true},  {10000, 0, false}, {10, regex::REGEX_ICASE, true},
        {100, regex::REGEX_ICASE, false}, {10000, regex::REGEX_ICASE, false},
    };
    for (const auto& c : cases) {
        const auto pattern = compiled(ranges<wchar_t>(c.ranges), c.flags);
        regex::Bounded walk(regex::StepBudget::default_steps, regex::StepBudget::default_depth);
        if (c.answers) {
            EXPECT_TRUE(regex::first_match(walk, std::wstring_view(subject), pattern, 0).empty()) << c.ranges;
            EXPECT_LT(walk.budget().spent(), regex::StepBudget::default_steps);
        }
        else {
            EXPECT_THROW(regex::first_match(walk, std::wstring_view(subject), pattern, 0), regex::budget_exhausted)
                << c.ranges << " ranges, flags " << c.flags;
        }
    }
}

// A search whose bracket's charges take it to the last step of its budget
// answers; one step less, and it gives up.
TEST(Bounded, BracketSearchJustUnderItsBudgetAnswers)
{
    const std::wstring subject = std::wstring(1000, L'z') + wchar_t(0x400);
    for (std::int32_t flags : {0, regex::REGEX_ICASE}) {
        const auto pattern = compiled(ranges<wchar_t>(1000), flags);
        regex::Bounded unbounded(std::int64_t(1) << 40, regex::StepBudget::default_depth);
        regex::first_match(unbounded, std::wstring_view(subject), pattern, 0);
        const std::int64_t needed = unbounded.budget().spent();
        EXPECT_GE(needed, 1000 * 250) << "a thousand ranges tested at each of a thousand characters";

        regex::Bounded enough(needed + 1, regex::StepBudget::default_depth);
        const auto found = regex::first_match(enough, std::wstring_view(subject), pattern, 0);
        ASSERT_FALSE(found.empty()) << flags;
        EXPECT_EQ(regex::text(found[0]), std::wstring(1, wchar_t(0x400)));
        EXPECT_EQ(enough.budget().spent(), needed);

        regex::Bounded short_of_it(needed, regex::StepBudget::default_depth);
        EXPECT_THROW(regex::first_match(short_of_it, std::wstring_view(subject), pattern, 0), regex::budget_exhausted)
            << flags;
    }
}

// Brackets of a few ranges and characters cost no more than any state: on
// ASCII text the wide engine spends exactly the steps of the narrow one. Its
// tests of a range without regard to case, of an equivalence class or of a
// negated class cost a few steps more each; the answers are the same.
TEST(Bounded, OrdinaryBracketsKeepTheirAnswersAndSteps)
{
    const struct {
        const char* pattern;
        const char* subject;
        std::int32_t flags;
        const char* found;
        bool wide_costs_more;
    } cases[] = {
        {"[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,}", "write to first.last@example.com today", 0,
         "first.last@example.com", false},
        {"[aeiou]+", "rhythm and blues", 0, "a", false},
        {"[^\\s,]+,[\\d]+", "key  name,123", 0, "name,123", false},
        {"[aeiou]+", "RHYTHM AND BLUES", regex::REGEX_ICASE, "A", false},
        {"[[:alpha:]]+[[=x=]]", "123 abcx", 0, "abcx", true},
        {"[a-f]+z", "ABCDEFZ", regex::REGEX_ICASE, "ABCDEFZ", true},
        {"[^a-z]+", "abcDEF1", regex::REGEX_ICASE, "1", true},
        {"[\\W\\D]+", "12ab!", 0, "ab!", true},
    };
    for (const auto& c : cases) {
        const auto narrow = compiled(text<char>(c.pattern), c.flags);
        const auto wide = compiled(text<wchar_t>(c.pattern), c.flags);
        const std::string narrow_subject = c.subject;
        const std::wstring wide_subject = text<wchar_t>(c.subject);
        regex::Bounded narrow_walk;
        regex::Bounded wide_walk;
        const auto narrow_found = regex::first_match(narrow_walk, std::string_view(narrow_subject), narrow, 0);
        const auto wide_found = regex::first_match(wide_walk, std::wstring_view(wide_subject), wide, 0);
        ASSERT_FALSE(narrow_found.empty()) << c.pattern;
        ASSERT_FALSE(wide_found.empty()) << c.pattern;
        EXPECT_EQ(regex::text(narrow_found[0]), c.found) << c.pattern;
        EXPECT_EQ(regex::text(wide_found[0]), text<wchar_t>(c.found)) << c.pattern;
        if (c.wide_costs_more)
            EXPECT_GT(wide_walk.budget().spent(), narrow_walk.budget().spent()) << c.pattern;
        else
            EXPECT_EQ(wide_walk.budget().spent(), narrow_walk.budget().spent()) << c.pattern;
    }
}

TEST(Facility, AutomatonOverTheStateLimitDoesNotCompile)
{
    EXPECT_NO_THROW(std::regex("(?:|){900}a"));
    EXPECT_THROW(std::regex("(?:(?:(?:|){10}){10}){10}a"), std::regex_error);
}

}  // namespace
