// Compiled patterns, kept between calls. A worksheet calls the functions once
// per cell, usually down a column that shares one pattern, and compiling a
// pattern costs a hundred times more than matching a cell with it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "lumo/utility/shared_mutex.h"
#include "regex/facility_hooks.h"

namespace regex {

// The most recently used patterns of one character type, compiled with the
// ECMAScript grammar under one set of syntax options. Each calculation thread
// takes caches of its own (pattern_cache), but past a fixed number of threads
// later ones share the caches of earlier ones, so one cache may serve several
// threads at once. Looking a pattern up takes the lock shared, so threads
// that hit the cache do not wait for one another; each caller holds its own
// reference to what it matches with, so nobody waits for a match to end
// either, and a pattern evicted while in use lives on until its last caller
// is done. Patterns are compiled outside the lock.
template <class C>
class PatternCache {
public:
    static constexpr std::size_t default_capacity = 64;

    using Compiled = std::shared_ptr<const BasicRegex<C>>;

    // Patterns compiled with the syntax options given: ECMAScript, with or
    // without regard to case, multiline or not.
    explicit PatternCache(std::size_t capacity = default_capacity,
                          std::regex_constants::syntax_option_type syntax = std::regex_constants::ECMAScript)
        : capacity_(capacity), syntax_(syntax)
    {
    }

    PatternCache(const PatternCache&) = delete;
    PatternCache& operator=(const PatternCache&) = delete;

    // The compiled pattern. An invalid pattern fails with the facility's
    // regex_error every time and is never kept.
    Compiled compiled(std::basic_string_view<C> pattern);

    std::size_t size() const;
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
        // When the entry was last used, counted in misses (regex/pattern_cache.cpp):
        // the entry with the smallest goes first.
        std::atomic<std::uint64_t> used{0};
    };

    using Map = std::unordered_map<std::basic_string<C>, Entry, Hash, std::equal_to<>>;

    // Under the lock, shared or not.
    const Entry* find(std::basic_string_view<C> pattern) const;
    void touch(const Entry& entry) const;
    // Under the exclusive lock.
    const Entry& insert(std::basic_string_view<C> pattern, Compiled compiled);

    std::size_t capacity_;
    std::regex_constants::syntax_option_type syntax_;
    std::atomic<std::size_t> compilations_{0};
    mutable lumo::SharedMutex mutex_;
    Map entries_;
    // Down a column every call has the same pattern: the most recent one
    // answers without hashing.
    mutable std::atomic<const typename Map::value_type*> recent_{nullptr};
    // Changed under the exclusive lock only.
    std::uint64_t misses_ = 0;
};

// The cache of the calling thread for the worksheet functions of one
// character type and the syntax bits of Flags (REGEX_ICASE and
// REGEX_MULTILINE, as one pattern compiles differently under each): one of a
// fixed number, which the calculation threads take in turn, each the first
// time it calls, starting over after the last. Threads that match with one
// compiled pattern at once slow one another down, as the facility's matcher
// reads the same automaton (BENCHMARKS.md): with caches of their own, threads
// compile a column's pattern once each and match apart.
template <class C = char>
PatternCache<C>& pattern_cache(std::int32_t flags = 0);

}  // namespace regex
