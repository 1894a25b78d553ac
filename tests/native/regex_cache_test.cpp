// The compiled-pattern cache: least recently used first out, a fixed size and
// a bound on bytes, invalid patterns never kept, emptied when unused; a
// worker's caches last for its job, a calculation thread's until it is idle;
// the pattern last borrowed, in front of the cache, answers as the cache's and
// lives as long as a call uses it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "lumo/array_call.h"
#include "lumo/utility/worker_pool.h"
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

// Three patterns of some 300 bracket expressions each, in a cache with room for the bytes of two: the least recently
// used goes, whatever the count; a pattern larger than the whole cache is compiled every time and never kept.
TEST(PatternCache, EvictsByTheBytesItsPatternsHold)
{
    const std::size_t one = regex::compiled_bytes(regex::Regex("[a-z]{300}"));
    ASSERT_GT(one, 300u * sizeof(void*));
    regex::PatternCache<char> cache(64, std::regex_constants::ECMAScript, one * 5 / 2);
    cache.compiled("[a-z]{300}");
    cache.compiled("[b-z]{300}");
    EXPECT_EQ(cache.size(), 2u);
    cache.compiled("[a-z]{300}");
    cache.compiled("[c-z]{300}");  // evicts [b-z], the least recently used
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_LE(cache.bytes(), one * 5 / 2);
    cache.compiled("[a-z]{300}");
    EXPECT_EQ(cache.compilations(), 3u) << "[a-z] stayed";
    cache.compiled("[b-z]{300}");
    EXPECT_EQ(cache.compilations(), 4u) << "[b-z] was evicted";

    regex::PatternCache<char> small(64, std::regex_constants::ECMAScript, one / 2);
    EXPECT_TRUE(std::regex_match(std::string(300, 'q'), *small.compiled("[a-z]{300}")));
    small.compiled("[a-z]{300}");
    EXPECT_EQ(small.compilations(), 2u);
    EXPECT_EQ(small.size(), 0u);
    EXPECT_EQ(small.bytes(), 0u);
}

// A cache is emptied when it has not been used since the last time it was asked, and its patterns go with it once
// their callers are done.
TEST(PatternCache, AnUnusedCacheIsEmptied)
{
    regex::PatternCache<char> cache;
    std::weak_ptr<const regex::Regex> kept = cache.compiled("a+");
    EXPECT_FALSE(cache.release_if_unused()) << "used since";
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_TRUE(cache.release_if_unused());
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_EQ(cache.bytes(), 0u);
    EXPECT_TRUE(kept.expired());
    cache.compiled("a+");
    EXPECT_EQ(cache.compilations(), 2u);
}

// A borrowed pattern is the cache's own; the front that keeps it between calls lets it go when the cache is emptied,
// but not while a call still uses it.
TEST(PatternCache, TheFrontLetsItsPatternGoWhenTheCacheIsEmptiedAndNoCallUsesIt)
{
    regex::PatternCache<char> cache;
    std::weak_ptr<const regex::Regex> kept = cache.compiled("a+");
    {
        const auto borrowed = cache.borrowed("a+");
        EXPECT_EQ(&*borrowed, kept.lock().get());
        EXPECT_TRUE(std::regex_match("aaa", *borrowed));
    }
    EXPECT_EQ(&*cache.borrowed("a+"), kept.lock().get());
    EXPECT_FALSE(cache.release_if_unused()) << "used since";
    EXPECT_TRUE(cache.release_if_unused());
    EXPECT_TRUE(kept.expired()) << "the front let it go";

    const auto in_use = cache.borrowed("b+");
    kept = cache.compiled("b+");
    EXPECT_FALSE(cache.release_if_unused());
    EXPECT_TRUE(cache.release_if_unused());
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_FALSE(kept.expired()) << "a call holds the front";
    EXPECT_TRUE(std::regex_match("bbb", *in_use));
    EXPECT_EQ(cache.compilations(), 2u);
}

// The front answers for its text alone, whatever the cache has evicted, and a call borrowing while another holds
// the front gets its own pattern.
TEST(PatternCache, BorrowedPatternsAnswerForTheirOwnText)
{
    regex::PatternCache<char> cache(1);
    EXPECT_TRUE(std::regex_match("aa", *cache.borrowed("a+")));
    cache.compiled("b+");  // evicts a+, which the front still holds
    EXPECT_EQ(cache.size(), 1u);
    {
        const auto outer = cache.borrowed("a+");
        const auto inner = cache.borrowed("c+");
        EXPECT_TRUE(std::regex_match("aa", *outer));
        EXPECT_TRUE(std::regex_match("cc", *inner));
        EXPECT_FALSE(std::regex_match("aa", *inner));
        EXPECT_TRUE(std::regex_match("cc", *cache.borrowed("c+")));
    }
    EXPECT_TRUE(std::regex_match("bb", *cache.borrowed("b+")));
    EXPECT_FALSE(std::regex_match("aa", *cache.borrowed("b+")));
    EXPECT_EQ(cache.compilations(), 4u) << "a+ evicted, yet answered from the front";

    // A pattern that ends at its first null character is not the front's text that goes on past one.
    const std::string_view with_null("a\0b", 3);
    EXPECT_TRUE(std::regex_match(std::string(with_null), *cache.borrowed(with_null)));
    EXPECT_TRUE(std::regex_match("a", *cache.borrowed("a")));
    EXPECT_TRUE(std::regex_match("a", *cache.borrowed("a")));
    EXPECT_EQ(cache.compilations(), 6u) << "the front answered a terminated pattern equal to its text";

    const std::size_t one = regex::compiled_bytes(regex::Regex("[a-z]{300}"));
    regex::PatternCache<char> small(64, std::regex_constants::ECMAScript, one / 2);
    EXPECT_TRUE(std::regex_match(std::string(300, 'q'), *small.borrowed("[a-z]{300}")));
    small.borrowed("[a-z]{300}");
    EXPECT_EQ(small.compilations(), 2u) << "a pattern the cache does not keep, the front does not keep either";
}

// Threads sharing one small cache borrow patterns from it while it evicts them and a sweeper empties it: each gets
// the pattern of its text, alive while it matches (checked by the sanitizers of the native and tsan presets).
TEST(PatternCache, ThreadsSharingACacheBorrowWhileItEvictsAndIsEmptied)
{
    regex::PatternCache<char> cache(2);
    std::atomic<bool> done{false};
    std::thread sweeper([&] {
        while (!done)
            cache.release_if_unused();
    });
    std::vector<std::thread> threads;
    std::vector<int> wrong(6, 0);
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                const std::string digits = std::to_string((i / (t + 1)) % 4) + "+";
                const auto borrowed = cache.borrowed(digits);
                wrong[t] += !std::regex_match(digits.substr(0, 1) + digits.substr(0, 1), *borrowed) ||
                            std::regex_match("x", *borrowed);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    done = true;
    sweeper.join();
    EXPECT_EQ(wrong, std::vector<int>(6, 0));
    EXPECT_LE(cache.size(), 2u);
}

// What a worker compiles for its job is given back when the job returns; the same pattern compiled by a calculation
// thread stays in its cache.
TEST(PatternCache, AWorkersPatternsAreNotKeptAfterItsJob)
{
    lumo::WorkerPool pool(std::size_t{1} << 20);
    std::weak_ptr<const regex::Regex> on_worker;
    const std::size_t kept_during_job = pool.run([&] {
        on_worker = regex::pattern_cache<char>().compiled("worker's (k+)=(\\d+)");
        return regex::pattern_cache<char>().size();
    });
    EXPECT_EQ(kept_during_job, 1u);
    EXPECT_TRUE(on_worker.expired());
    std::weak_ptr<const regex::Regex> here = regex::pattern_cache<char>().compiled("worker's (k+)=(\\d+)");
    EXPECT_FALSE(here.expired());
}

// A calculation thread that stops calling has its caches emptied within a few seconds by the add-in's idle workers,
// the calculation thread still alive and waiting.
TEST(PatternCache, AnIdleThreadsCachesAreEmptied)
{
    std::weak_ptr<const regex::WideRegex> kept;
    std::atomic<bool> compiled{false};
    std::atomic<bool> done{false};
    std::thread calculating([&] {
        kept = regex::pattern_cache<wchar_t>(0).compiled(L"idle [a-z]{300}");
        compiled = true;
        while (!done)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    while (!compiled)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(kept.expired()) << "kept while the thread calls";
    EXPECT_EQ(lumo::cell_workers().run([] { return 1; }), 1) << "a worker, idle from here on";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline && !kept.expired())
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(kept.expired());
    done = true;
    calculating.join();
}

}  // namespace
