// What the three worksheet functions do with a compiled pattern: a whole-text
// match, a replace, and a first-match search, under the Flags bits. The
// facility walks the subject through a Walk, one per call: Bounded (the
// add-in's, which fails a call past its step budget) or Unbounded (the
// facility's own pointer walk, for comparing results and costs).
#pragma once

#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "regex/facility.h"
#include "regex/flags.h"
#include "regex/step_budget.h"
#include "regex/traits.h"

namespace regex {

class Bounded {
public:
    using iterator = counting_iterator;

    Bounded() = default;
    Bounded(std::int64_t steps, std::ptrdiff_t depth) : budget_(steps, depth) {}

    iterator at(const char* p) { return iterator(p); }
    const StepBudget& budget() const { return budget_; }

private:
    StepBudget budget_;
};

struct Unbounded {
    using iterator = const char*;

    iterator at(const char* p) { return p; }
};

// Whether the whole subject matches.
template <class Walk>
bool matches(Walk& walk, std::string_view subject, const Regex& pattern, std::int32_t flags)
{
    return std::regex_match(walk.at(subject.data()), walk.at(subject.data() + subject.size()), pattern,
                            facility_flags(flags));
}

// An output iterator that appends to a text until it is one character past
// a limit, and drops the rest: a text past the limit is refused whole, and
// the characters after that one need no memory.
class capped_inserter {
public:
    using iterator_category = std::output_iterator_tag;
    using value_type = void;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = void;

    capped_inserter(std::string& text, std::size_t limit) : text_(&text), limit_(limit) {}

    capped_inserter& operator=(char c)
    {
        if (text_->size() <= limit_)
            text_->push_back(c);
        return *this;
    }
    capped_inserter& operator*() { return *this; }
    capped_inserter& operator++() { return *this; }
    capped_inserter& operator++(int) { return *this; }

private:
    std::string* text_;
    std::size_t limit_;
};

// The subject with its matches replaced by the expanded format, appended to
// text (which keeps its buffer from call to call), up to one character past
// limit.
template <class Walk>
void replace_into(std::string& text, std::size_t limit, Walk& walk, std::string_view subject, const Regex& pattern,
                  const char* format, std::int32_t flags)
{
    std::regex_replace(capped_inserter(text, limit), walk.at(subject.data()),
                       walk.at(subject.data() + subject.size()), pattern, format, facility_flags(flags));
}

template <class Walk>
std::string replaced(Walk& walk, std::string_view subject, const Regex& pattern, const char* format,
                     std::int32_t flags)
{
    std::string text;
    replace_into(text, text.max_size(), walk, subject, pattern, format, flags);
    return text;
}

// The text of a match or group, copied without spending steps.
inline std::string text(const std::sub_match<counting_iterator>& m)
{
    return m.matched ? std::string(m.first.base(), m.second.base()) : std::string();
}

// The first match and its groups; empty when nothing matched. The results
// walk the subject through walk, which must outlive them.
template <class Walk>
std::match_results<typename Walk::iterator> first_match(Walk& walk, std::string_view subject,
                                                        const Regex& pattern, std::int32_t flags)
{
    std::match_results<typename Walk::iterator> found;
    std::regex_search(walk.at(subject.data()), walk.at(subject.data() + subject.size()), found, pattern,
                      facility_flags(flags));
    return found;
}

}  // namespace regex
