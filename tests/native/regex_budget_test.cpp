// The step budget, the counting iterator and the matcher's states: steps
// counted exactly, the failure when they run out, and the stack depth check.
#include <gtest/gtest.h>

#include <string>

#include "regex/facility.h"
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
    const std::string subjects[] = {"", std::string(100, 'b')};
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

TEST(Facility, AutomatonOverTheStateLimitDoesNotCompile)
{
    EXPECT_NO_THROW(std::regex("(?:|){900}a"));
    EXPECT_THROW(std::regex("(?:(?:(?:|){10}){10}){10}a"), std::regex_error);
}

}  // namespace
