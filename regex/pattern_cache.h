// Compiled patterns, kept between calls. A worksheet calls the functions once
// per cell, usually down a column that shares one pattern, and compiling a
// pattern costs a hundred times more than matching a cell with it.
#pragma once

#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

#include "regex/traits.h"

namespace regex {

// The most recently used patterns of one character type, compiled with the
// ECMAScript grammar. Excel calls the add-in on its main thread only (no
// function is registered thread-safe), so the cache has no lock.
template <class C>
class PatternCache {
public:
    static constexpr std::size_t default_capacity = 64;

    explicit PatternCache(std::size_t capacity = default_capacity) : capacity_(capacity) {}

    PatternCache(const PatternCache&) = delete;
    PatternCache& operator=(const PatternCache&) = delete;

    // The compiled pattern, valid until the next call. An invalid pattern
    // fails with the facility's regex_error every time and is never kept.
    const BasicRegex<C>& compiled(std::basic_string_view<C> pattern);

    std::size_t size() const { return entries_.size(); }
    // Patterns compiled since construction: misses, including invalid ones.
    std::size_t compilations() const { return compilations_; }

private:
    struct Entry {
        std::basic_string<C> pattern;
        BasicRegex<C> compiled;
    };

    std::size_t capacity_;
    std::size_t compilations_ = 0;
    // Most recently used first.
    std::list<Entry> entries_;
    // Keys view the patterns held by the entries.
    std::unordered_map<std::basic_string_view<C>, typename std::list<Entry>::iterator> index_;
};

// The cache that the worksheet functions of one width share.
template <class C = char>
PatternCache<C>& pattern_cache();

}  // namespace regex
