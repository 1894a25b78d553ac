#include "regex/pattern_cache.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <locale>
#include <mutex>
#include <shared_mutex>
#include <utility>

#include "lumo/array_call.h"
#include "lumo/memory.h"
#include "lumo/thread_slot.h"
#include "lumo/utility/worker_pool.h"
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
    mark_used();
    bool kept = false;
    return looked_up(pattern, kept);
}

template <class C>
auto PatternCache<C>::held_elsewhere(std::basic_string_view<C> pattern) -> Borrowed
{
    bool kept = false;
    return Borrowed(looked_up(pattern, kept));
}

// Called holding the front, which the borrowed pattern gives back.
template <class C>
auto PatternCache<C>::borrowed_into_front(std::basic_string_view<C> pattern) -> Borrowed
{
    Borrowed held(front_, nullptr);
    bool kept = false;
    Compiled found = looked_up(pattern, kept);
    if (!kept)
        return Borrowed(std::move(found));
    // The text first: should it fail, the front still holds the pattern of its text.
    front_.text.assign(pattern);
    front_.terminated = front_.text.find(C()) == std::basic_string<C>::npos;
    front_.compiled = std::move(found);
    held.pattern_ = front_.compiled.get();
    return held;
}

template <class C>
auto PatternCache<C>::looked_up(std::basic_string_view<C> pattern, bool& kept) -> Compiled
{
    kept = true;
    {
        std::shared_lock lock(mutex_);
        if (const Entry* entry = find(pattern)) {
            touch(*entry);
            return entry->compiled;
        }
    }
    compilations_.fetch_add(1, std::memory_order_relaxed);
    check_pattern_numbers(pattern);
    auto fresh = std::make_shared<const CompiledPattern<C>>(pattern.begin(), pattern.end(), syntax_);
    const std::size_t bytes = compiled_bytes(*fresh);
    std::unique_lock lock(mutex_);
    // Another thread may have compiled the same pattern meanwhile.
    if (const Entry* entry = find(pattern))
        return entry->compiled;
    kept = insert(pattern, fresh, bytes);
    return fresh;
}

template <class C>
std::size_t PatternCache<C>::size() const
{
    std::shared_lock lock(mutex_);
    return entries_.size();
}

template <class C>
std::size_t PatternCache<C>::bytes() const
{
    std::shared_lock lock(mutex_);
    return bytes_;
}

// The patterns are given back outside the lock.
template <class C>
bool PatternCache<C>::release_if_unused()
{
    if (used_.exchange(false, std::memory_order_relaxed))
        return false;
    // A call holding the front is using its pattern, which a later sweep lets go.
    Compiled front;
    if (!front_.taken.exchange(true, std::memory_order_acquire)) {
        front.swap(front_.compiled);
        front_.text.clear();
        front_.taken.store(false, std::memory_order_release);
    }
    Map released;
    std::unique_lock lock(mutex_);
    recent_.store(nullptr, std::memory_order_relaxed);
    released.swap(entries_);
    bytes_ = 0;
    lock.unlock();
    return true;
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

// A pattern that holds more than the whole cache is not kept.
template <class C>
bool PatternCache<C>::insert(std::basic_string_view<C> pattern, const Compiled& compiled, std::size_t bytes)
{
    ++misses_;
    if (bytes > byte_capacity_)
        return false;
    while (!entries_.empty() && (entries_.size() >= capacity_ || bytes_ + bytes > byte_capacity_)) {
        auto oldest = std::min_element(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) {
            return a.second.used.load(std::memory_order_relaxed) < b.second.used.load(std::memory_order_relaxed);
        });
        if (recent_.load(std::memory_order_relaxed) == &*oldest)
            recent_.store(nullptr, std::memory_order_relaxed);
        bytes_ -= oldest->second.bytes;
        entries_.erase(oldest);
    }
    auto [inserted, fresh] = entries_.try_emplace(std::basic_string<C>(pattern));
    inserted->second.compiled = compiled;
    inserted->second.bytes = bytes;
    inserted->second.used.store(2 * misses_, std::memory_order_relaxed);
    bytes_ += bytes;
    recent_.store(&*inserted, std::memory_order_relaxed);
    return true;
}

namespace {

// More threads than this share caches, a few threads to a cache.
constexpr std::size_t cache_count = 32;

std::atomic<std::size_t> threads_seen{0};

// Looked up once per thread. Trivially destructible, so nothing of it runs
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

namespace {

// The calculation threads' caches. Never destroyed, as an idle worker may be
// sweeping them while the process ends.
template <class C>
std::array<SyntaxCaches<C>, cache_count>& calculation_caches()
{
    static auto& caches = *new std::array<SyntaxCaches<C>, cache_count>;
    return caches;
}

// The calling thread's caches, found on its first call: a calculation
// thread's, or on a worker those of its job.
template <class C>
constinit lumo::ThreadPointer<SyntaxCaches<C>> thread_caches;

template <class C>
void drop_job_caches()
{
    delete thread_caches<C>.exchange(nullptr);
}

template <class C>
SyntaxCaches<C>& caches_of_this_thread()
{
    if (lumo::on_worker()) {
        auto* job_caches = new SyntaxCaches<C>;
        if (lumo::at_job_end(drop_job_caches<C>)) {
            thread_caches<C>.set(job_caches);
            return *job_caches;
        }
        delete job_caches;
        return calculation_caches<C>()[0];
    }
    SyntaxCaches<C>& caches = calculation_caches<C>()[thread_cache()];
    thread_caches<C>.set(&caches);
    return caches;
}

// Sweeps at least this far apart: a cache is emptied once it has not been used
// between two of them.
constexpr auto sweep_gap = std::chrono::seconds(1);
std::atomic<std::chrono::steady_clock::rep> last_sweep{0};

// Whether it is time for a sweep, which the caller then makes.
bool sweep_due()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    auto last = last_sweep.load();
    return now - last >= std::chrono::steady_clock::duration(sweep_gap).count() &&
           last_sweep.compare_exchange_strong(last, now);
}

// Made by the add-in's idle workers, whose threads free the patterns into the
// heaps they came from at once, as the threads that compiled them may not
// call again for long.
void sweep()
{
    if (!sweep_due())
        return;
    lumo::memory::free_at_once(true);
    release_idle_caches();
    lumo::memory::free_at_once(false);
}

const bool sweeps_when_idle = (lumo::cell_workers().when_idle(sweep), true);

template <class C>
void release_idle()
{
    for (auto& caches : calculation_caches<C>())
        for (auto& cache : caches.by_syntax)
            cache.release_if_unused();
}

}  // namespace

template <class C>
PatternCache<C>& pattern_cache(std::int32_t flags)
{
    SyntaxCaches<C>* caches = thread_caches<C>.get();
    if (!caches)
        caches = &caches_of_this_thread<C>();
    const std::size_t syntax = (flags & REGEX_ICASE ? 1 : 0) | (flags & REGEX_MULTILINE ? 2 : 0);
    return caches->by_syntax[syntax];
}

void release_idle_caches()
{
    release_idle<char>();
    release_idle<wchar_t>();
}

template class PatternCache<char>;
template class PatternCache<wchar_t>;
template PatternCache<char>& pattern_cache(std::int32_t);
template PatternCache<wchar_t>& pattern_cache(std::int32_t);

}  // namespace regex
