#include "regex/pattern_cache.h"

#include "regex/pattern_numbers.h"

namespace regex {

const Regex& PatternCache::compiled(std::string_view pattern)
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
    Regex fresh(pattern.begin(), pattern.end(), Regex::ECMAScript);
    if (entries_.size() == capacity_) {
        index_.erase(entries_.back().pattern);
        entries_.pop_back();
    }
    entries_.push_front({std::string(pattern), std::move(fresh)});
    try {
        index_.emplace(entries_.front().pattern, entries_.begin());
    }
    catch (...) {
        entries_.pop_front();
        throw;
    }
    return entries_.front().compiled;
}

PatternCache& pattern_cache()
{
    static PatternCache cache;
    return cache;
}

}  // namespace regex
