// Compiled patterns, kept between calls. A worksheet calls the functions once
// per cell, usually down a column that shares one pattern, and compiling a
// pattern costs a hundred times more than matching a cell with it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "lumo/utility/shared_mutex.h"
#include "regex/compiled_pattern.h"

namespace regex {

// The most recently used patterns of one character type, compiled with the
// ECMAScript grammar under one set of syntax options, up to a number of them
// and of the bytes they hold (an estimate, regex::compiled_bytes). Each
// calculation thread takes caches of its own (pattern_cache), but past a
// fixed number of threads later ones share the caches of earlier ones, so
// one cache may serve several threads at once. Looking a pattern up takes the
// lock shared, so threads that hit the cache do not wait for one another;
// each caller holds its own reference to what it matches with, so nobody
// waits for a match to end either, and a pattern evicted while in use lives
// on until its last caller is done. Patterns are compiled outside the lock.
//
// In front of the lock, the pattern a call last borrowed (the front): down a
// column the next call finds it there with one atomic operation, where the
// lock and a reference of its own would cost four. One call at a time holds
// the front, from borrowing to the end of its use; another call borrowing
// meanwhile, on this thread or one sharing the cache, takes a reference as
// above. The front keeps its pattern alive whether or not the cache still
// holds it (one pattern past the cache's bounds at most), until a call
// borrows another pattern or the cache is emptied while no call holds it.
template <class C>
class PatternCache {
public:
    static constexpr std::size_t default_capacity = 64;
    // More than the largest pattern the facility compiles holds, 5,000
    // states of bracket expressions (an estimated 1.3 MB in the 64-bit
    // build); ordinary patterns hold a few kilobytes.
    static constexpr std::size_t default_bytes = std::size_t{2} << 20;

    using Compiled = std::shared_ptr<const CompiledPattern<C>>;
    class Borrowed;

    // Patterns compiled with the syntax options given: ECMAScript, with or
    // without regard to case, multiline or not.
    explicit PatternCache(std::size_t capacity = default_capacity,
                          std::regex_constants::syntax_option_type syntax = std::regex_constants::ECMAScript,
                          std::size_t bytes = default_bytes)
        : capacity_(capacity), byte_capacity_(bytes), syntax_(syntax)
    {
    }

    PatternCache(const PatternCache&) = delete;
    PatternCache& operator=(const PatternCache&) = delete;

    // The compiled pattern. An invalid pattern fails with the facility's
    // regex_error every time and is never kept.
    Compiled compiled(std::basic_string_view<C> pattern);
    // The compiled pattern for as long as what answers lives, which is no
    // longer than the calling thread's call; fails as compiled does. Down a
    // column the front holds it: that case is inline, the rest is not.
    Borrowed borrowed(std::basic_string_view<C> pattern) { return borrowed_text(pattern); }
    // The same for a pattern that ends at its first null character, as the
    // narrow procedures have it: down a column it is read once, as far as it
    // differs from the front's.
    Borrowed borrowed(const C* pattern) { return borrowed_text(pattern); }

    std::size_t size() const;
    // The bytes the patterns kept hold, as estimated.
    std::size_t bytes() const;

    // Empties the cache when it has not been used since the last time this
    // was asked; answers whether it was.
    bool release_if_unused();
    // Patterns compiled since construction: misses, including invalid ones.
    std::size_t compilations() const { return compilations_.load(std::memory_order_relaxed); }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::basic_string_view<C> text) const
        {
            return std::hash<std::basic_string_view<C>>()(text);
        }
    };

    struct Entry {
        Compiled compiled;
        std::size_t bytes = 0;
        // When the entry was last used, counted in misses (regex/pattern_cache.cpp):
        // the entry with the smallest goes first.
        std::atomic<std::uint64_t> used{0};
    };

    using Map = std::unordered_map<std::basic_string<C>, Entry, Hash, std::equal_to<>>;

    // Its text and compiled pattern are read and written only by whoever has
    // set taken.
    struct Front {
        std::atomic<bool> taken{false};
        std::basic_string<C> text;
        // Whether the text holds no null character, so that a pattern ending
        // at its first one is the text when the two agree that far.
        bool terminated = true;
        Compiled compiled;
    };

    // borrowed, for either kind of pattern text.
    template <class Pattern>
    Borrowed borrowed_text(Pattern pattern)
    {
        mark_used();
        if (front_.taken.exchange(true, std::memory_order_acquire))
            return held_elsewhere(pattern);
        if (front_.compiled && front_holds(pattern))
            return Borrowed(front_, front_.compiled.get());
        return borrowed_into_front(pattern);
    }

    // Whether the front's text is the pattern.
    bool front_holds(std::basic_string_view<C> pattern) const
    {
        return std::basic_string_view<C>(front_.text) == pattern;
    }
    bool front_holds(const C* pattern) const
    {
        if (!front_.terminated)
            return false;
        if constexpr (std::is_same_v<C, char>)
            return std::strcmp(front_.text.c_str(), pattern) == 0;
        else
            return std::wcscmp(front_.text.c_str(), pattern) == 0;
    }

    void mark_used()
    {
        if (!used_.load(std::memory_order_relaxed))
            used_.store(true, std::memory_order_relaxed);
    }
    // borrowed's cases past the front's hit: another call holds the front, or the front holds another pattern.
    Borrowed held_elsewhere(std::basic_string_view<C> pattern);
    Borrowed borrowed_into_front(std::basic_string_view<C> pattern);
    // The pattern from the cache, compiled when missing; kept tells whether
    // the cache holds it.
    Compiled looked_up(std::basic_string_view<C> pattern, bool& kept);

    // Under the lock, shared or not.
    const Entry* find(std::basic_string_view<C> pattern) const;
    void touch(const Entry& entry) const;
    // Under the exclusive lock.
    // Answers whether the pattern is kept.
    bool insert(std::basic_string_view<C> pattern, const Compiled& compiled, std::size_t bytes);

    std::size_t capacity_;
    std::size_t byte_capacity_;
    std::regex_constants::syntax_option_type syntax_;
    std::atomic<std::size_t> compilations_{0};
    mutable lumo::SharedMutex mutex_;
    Map entries_;
    // Down a column every call has the same pattern: the most recent one
    // answers without hashing.
    mutable std::atomic<const typename Map::value_type*> recent_{nullptr};
    // Set by every call, cleared by release_if_unused; read before it is
    // written, so that a cache in use is not written on every call.
    std::atomic<bool> used_{false};
    Front front_;
    // Changed under the exclusive lock only.
    std::uint64_t misses_ = 0;
    std::size_t bytes_ = 0;
};

// A borrowed pattern: the front's, given back when this ends, or one with a
// reference of its own when another call held the front.
template <class C>
class PatternCache<C>::Borrowed {
public:
    Borrowed(Borrowed&& other) noexcept
        : pattern_(other.pattern_), owned_(std::move(other.owned_)), front_(std::exchange(other.front_, nullptr))
    {
    }
    Borrowed& operator=(Borrowed&&) = delete;
    ~Borrowed()
    {
        if (front_)
            front_->taken.store(false, std::memory_order_release);
    }

    const CompiledPattern<C>& operator*() const { return *pattern_; }
    const CompiledPattern<C>* operator->() const { return pattern_; }

private:
    friend class PatternCache;
    Borrowed(Front& front, const CompiledPattern<C>* pattern) : pattern_(pattern), front_(&front) {}
    explicit Borrowed(Compiled owned) : pattern_(owned.get()), owned_(std::move(owned)) {}

    const CompiledPattern<C>* pattern_ = nullptr;
    Compiled owned_;
    Front* front_ = nullptr;
};

// The cache of the calling thread for the worksheet functions of one
// character type and the syntax bits of Flags (REGEX_ICASE and
// REGEX_MULTILINE, as one pattern compiles differently under each). A
// calculation thread takes one of a fixed number, which the calculation
// threads take in turn, each the first time it calls, starting over after
// the last. Threads that match with one compiled pattern at once slow one
// another down, as the facility's matcher reads the same automaton
// (BENCHMARKS.md): with caches of their own, threads compile a column's
// pattern once each and match apart. The caches of a thread that has not
// called for a second or two are emptied by the add-in's idle workers
// (lumo::cell_workers), so that a workbook idle after long texts or many
// cells holds no compiled patterns. A worker of the add-in (which
// comes and goes) has caches for the length of its job only: what it
// compiles for a call's cells is given back when it is done with them.
template <class C = char>
PatternCache<C>& pattern_cache(std::int32_t flags = 0);

// Empties the calculation threads' caches that have not been used since the
// last time this was asked. The idle workers ask, at least a second apart.
void release_idle_caches();

}  // namespace regex
