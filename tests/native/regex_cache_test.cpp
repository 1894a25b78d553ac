// The compiled-pattern cache: least recently used first out, a fixed size,
// invalid patterns never kept.
#include <gtest/gtest.h>

#include "regex/facility.h"
#include "regex/pattern_cache.h"

namespace {

TEST(PatternCache, CompilesEachPatternOnceWhileItStays)
{
    regex::PatternCache<char> cache(2);
    const regex::Regex* first = cache.compiled("a+").get();
    EXPECT_EQ(cache.compiled("a+").get(), first);
    cache.compiled("b+");
    EXPECT_EQ(cache.compiled("a+").get(), first);
    EXPECT_EQ(cache.compilations(), 2u);
    EXPECT_TRUE(std::regex_match("aaa", *cache.compiled("a+")));
}

TEST(PatternCache, EvictsTheLeastRecentlyUsedPattern)
{
    regex::PatternCache<char> cache(2);
    cache.compiled("a");
    cache.compiled("b");
    cache.compiled("a");
    cache.compiled("c");  // evicts b, the least recently used
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_EQ(cache.compilations(), 3u);
    cache.compiled("a");
    EXPECT_EQ(cache.compilations(), 3u) << "a stayed";
    cache.compiled("b");
    EXPECT_EQ(cache.compilations(), 4u) << "b was evicted";
}

TEST(PatternCache, NeverHoldsMoreThanItsCapacity)
{
    regex::PatternCache<char> cache;
    for (int i = 0; i < 200; ++i)
        cache.compiled("x" + std::to_string(i));
    EXPECT_EQ(cache.size(), regex::PatternCache<char>::default_capacity);
    EXPECT_EQ(cache.size(), 64u);
}

TEST(PatternCache, InvalidPatternFailsEveryTimeAndIsNeverKept)
{
    regex::PatternCache<char> cache(2);
    cache.compiled("a");
    for (int i = 0; i < 3; ++i)
        EXPECT_THROW(cache.compiled("("), std::regex_error);
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(cache.compilations(), 4u);
    cache.compiled("a");
    EXPECT_EQ(cache.compilations(), 4u) << "a valid pattern is not pushed out by invalid ones";
}

TEST(PatternCache, PatternsDifferingOnlyInCaseAreDistinct)
{
    regex::PatternCache<char> cache;
    EXPECT_TRUE(std::regex_match("abc", *cache.compiled("abc")));
    EXPECT_FALSE(std::regex_match("abc", *cache.compiled("ABC")));
    EXPECT_EQ(cache.compilations(), 2u);
}

}  // namespace
