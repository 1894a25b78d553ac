#include "regex/pattern_cache.h"

#include <algorithm>
#include <array>
#include <locale>
#include <mutex>
#include <shared_mutex>

#include "regex/flags.h"
#include "regex/pattern_numbers.h"

namespace regex {

namespace {

// The narrow ctype facet fills its table of narrowed characters lazily, one
// character at a time, as patterns are compiled: compiled on several threads
// at once, they would write it together. Filled once, here, while the module
// loads, it is only ever read.
bool fill_narrow_table()
{
    const auto& ctype = std::use_facet<std::ctype<char>>(std::locale());
    char all[256];
    char narrowed[256];
    for (int c = 0; c < 256; ++c)
        all[c] = static_cast<char>(c);
    ctype.narrow(all, all + 256, '\0', narrowed);
    return true;
}

const bool narrow_table_filled = fill_narrow_table();

}  // namespace

template <class C>
typename PatternCache<C>::Compiled PatternCache<C>::compiled(std::basic_string_view<C> pattern)
{
    {
        std::shared_lock lock(mutex_);
        if (const Entry* entry = find(pattern)) {
            touch(*entry);
            return entry->compiled;
        }
    }
    compilations_.fetch_add(1, std::memory_order_relaxed);
    check_pattern_numbers(pattern);
    auto fresh = std::make_shared<const BasicRegex<C>>(pattern.begin(), pattern.end(), syntax_);
    std::unique_lock lock(mutex_);
    // Another thread may have compiled the same pattern meanwhile.
    if (const Entry* entry = find(pattern))
        return entry->compiled;
    return insert(pattern, std::move(fresh)).compiled;
}

template <class C>
std::size_t PatternCache<C>::size() const
{
    std::shared_lock lock(mutex_);
    return entries_.size();
}

template <class C>
const typename PatternCache<C>::Entry* PatternCache<C>::find(std::basic_string_view<C> pattern) const
{
    const auto* recent = recent_.load(std::memory_order_relaxed);
    if (recent && recent->first == pattern)
        return &recent->second;
    auto hit = entries_.find(pattern);
    if (hit == entries_.end())
        return nullptr;
    recent_.store(&*hit, std::memory_order_relaxed);
    return &hit->second;
}

// An entry used since the latest miss stamps itself just after that miss's
// entry; it writes only when its stamp changes, so threads hitting one entry
// between misses do not fight over its cache line. Entries used between the
// same two misses are equally recent.
template <class C>
void PatternCache<C>::touch(const Entry& entry) const
{
    const std::uint64_t stamp = 2 * misses_ + 1;
    if (entry.used.load(std::memory_order_relaxed) != stamp)
        const_cast<Entry&>(entry).used.store(stamp, std::memory_order_relaxed);
}

template <class C>
const typename PatternCache<C>::Entry& PatternCache<C>::insert(std::basic_string_view<C> pattern, Compiled compiled)
{
    ++misses_;
    if (entries_.size() >= capacity_) {
        auto oldest = std::min_element(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) {
            return a.second.used.load(std::memory_order_relaxed) < b.second.used.load(std::memory_order_relaxed);
        });
        if (recent_.load(std::memory_order_relaxed) == &*oldest)
            recent_.store(nullptr, std::memory_order_relaxed);
        entries_.erase(oldest);
    }
    auto [inserted, fresh] = entries_.try_emplace(std::basic_string<C>(pattern));
    inserted->second.compiled = std::move(compiled);
    inserted->second.used.store(2 * misses_, std::memory_order_relaxed);
    recent_.store(&*inserted, std::memory_order_relaxed);
    return inserted->second;
}

namespace {

// More threads than this share caches, a few threads to a cache.
constexpr std::size_t cache_count = 32;

std::atomic<std::size_t> threads_seen{0};

// Looked up once per call. Trivially destructible, so nothing of it runs
// when a thread ends.
std::size_t thread_cache()
{
    thread_local const std::size_t index = threads_seen.fetch_add(1, std::memory_order_relaxed) % cache_count;
    return index;
}

}  // namespace

// The caches of one thread: one for each combination of the syntax bits. On
// cache lines of their own, so that a thread taking its lock does not slow
// down the threads whose caches lie next to it.
template <class C>
struct alignas(64) SyntaxCaches {
    PatternCache<C> by_syntax[4] = {
        PatternCache<C>(PatternCache<C>::default_capacity, syntax_options(0)),
        PatternCache<C>(PatternCache<C>::default_capacity, syntax_options(REGEX_ICASE)),
        PatternCache<C>(PatternCache<C>::default_capacity, syntax_options(REGEX_MULTILINE)),
        PatternCache<C>(PatternCache<C>::default_capacity, syntax_options(REGEX_ICASE | REGEX_MULTILINE)),
    };
};

template <class C>
PatternCache<C>& pattern_cache(std::int32_t flags)
{
    static std::array<SyntaxCaches<C>, cache_count> caches;
    const std::size_t syntax = (flags & REGEX_ICASE ? 1 : 0) | (flags & REGEX_MULTILINE ? 2 : 0);
    return caches[thread_cache()].by_syntax[syntax];
}

template class PatternCache<char>;
template class PatternCache<wchar_t>;
template PatternCache<char>& pattern_cache(std::int32_t);
template PatternCache<wchar_t>& pattern_cache(std::int32_t);

}  // namespace regex
