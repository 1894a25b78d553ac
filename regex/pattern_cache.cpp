#include "regex/pattern_cache.h"

#include "regex/pattern_numbers.h"

namespace regex {

template <class C>
const BasicRegex<C>& PatternCache<C>::compiled(std::basic_string_view<C> pattern)
{
    // Down a column every call has the same pattern: the most recent one
    // answers without hashing.
    if (!entries_.empty() && entries_.front().pattern == pattern)
        return entries_.front().compiled;
    if (auto hit = index_.find(pattern); hit != index_.end()) {
        entries_.splice(entries_.begin(), entries_, hit->second);
        return hit->second->compiled;
    }
    ++compilations_;
    check_pattern_numbers(pattern);
    BasicRegex<C> fresh(pattern.begin(), pattern.end(), BasicRegex<C>::ECMAScript);
    if (entries_.size() == capacity_) {
        index_.erase(entries_.back().pattern);
        entries_.pop_back();
    }
    entries_.push_front({std::basic_string<C>(pattern), std::move(fresh)});
    try {
        index_.emplace(entries_.front().pattern, entries_.begin());
    }
    catch (...) {
        entries_.pop_front();
        throw;
    }
    return entries_.front().compiled;
}

template <class C>
PatternCache<C>& pattern_cache()
{
    static PatternCache<C> cache;
    return cache;
}

template class PatternCache<char>;
template class PatternCache<wchar_t>;
template PatternCache<char>& pattern_cache();
template PatternCache<wchar_t>& pattern_cache();

}  // namespace regex
