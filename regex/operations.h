// What the three worksheet functions do with a compiled pattern: a whole-text
// match, a replace, and a first-match search, under the Flags bits. The
// facility walks the subject through a Walk, one per call: Bounded (the
// add-in's, which fails a call past its step budget) or Unbounded (the
// facility's own pointer walk, for comparing results and costs).
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <type_traits>

#include "regex/facility.h"
#include "regex/facility_hooks.h"
#include "regex/flags.h"
#include "regex/match_format.h"
#include "regex/step_budget.h"

namespace regex {

template <class C>
using text_view = std::type_identity_t<std::basic_string_view<C>>;

class Bounded {
public:
    template <class C>
    using iterator = basic_counting_iterator<C>;

    Bounded() = default;
    Bounded(std::int64_t steps, std::ptrdiff_t depth) : budget_(steps, depth) {}

    template <class C>
    iterator<C> at(const C* p)
    {
        return iterator<C>(p, budget_);
    }
    const StepBudget& budget() const { return budget_; }

private:
    StepBudget budget_;
};

struct Unbounded {
    template <class C>
    using iterator = const C*;

    template <class C>
    const C* at(const C* p)
    {
        return p;
    }
};

// Whether the whole subject matches.
template <class Walk, class C>
bool matches(Walk& walk, text_view<C> subject, const BasicRegex<C>& pattern, std::int32_t flags)
{
    return std::regex_match(walk.at(subject.data()), walk.at(subject.data() + subject.size()), pattern,
                            facility_flags(flags));
}

// An output iterator that appends to a text until it is one character past
// a limit, and drops the rest: a text past the limit is refused whole, and
// the characters after that one need no memory.
template <class C>
class capped_inserter {
public:
    using iterator_category = std::output_iterator_tag;
    using value_type = void;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = void;

    capped_inserter(std::basic_string<C>& text, std::size_t limit) : text_(&text), limit_(limit) {}

    capped_inserter& operator=(C c)
    {
        if (text_->size() <= limit_)
            text_->push_back(c);
        return *this;
    }
    capped_inserter& operator*() { return *this; }
    capped_inserter& operator++() { return *this; }
    capped_inserter& operator++(int) { return *this; }

private:
    std::basic_string<C>* text_;
    std::size_t limit_;
};

// Where a walk's iterator points.
template <class C>
const C* address(const C* p)
{
    return p;
}

template <class Iterator>
auto address(const Iterator& it) -> decltype(it.base())
{
    return it.base();
}

// Appends [first, last) to a text, up to one character past a limit, as capped_inserter does one at a time.
template <class C>
void append_capped(std::basic_string<C>& text, std::size_t limit, const C* first, const C* last)
{
    const std::size_t room = text.size() <= limit ? limit + 1 - text.size() : 0;
    text.append(first, std::min(room, static_cast<std::size_t>(last - first)));
}

// The text of a match, a group, a prefix or a suffix, seen without spending steps: empty when it did not take part.
template <class Sub>
auto text_of(const Sub& part)
{
    using C = typename Sub::value_type;
    if (!part.matched)
        return std::basic_string_view<C>();
    const C* const first = address(part.first);
    return std::basic_string_view<C>(first, static_cast<std::size_t>(address(part.second) - first));
}

// The text of a match or group, copied.
template <class C>
std::basic_string<C> text(const std::sub_match<basic_counting_iterator<C>>& m)
{
    return std::basic_string<C>(text_of(m));
}

// A put for write_formatted: appends each piece to text, up to one character past limit.
template <class C>
auto capped_appender(std::basic_string<C>& text, std::size_t limit)
{
    return [&text, limit](std::basic_string_view<C> part) {
        append_capped(text, limit, part.data(), part.data() + part.size());
    };
}

// The subject with its matches replaced by the expanded format, appended to
// text (which keeps its buffer from call to call), up to one character past
// limit: the facility's own replace (regex_replace, over its iterator of
// matches), except that the text between matches is copied at once rather
// than a character at a time, and that the format is written out by its
// rules (write_formatted) rather than by the facility's, unless a locale
// could read it otherwise. The format is counted, so that a NUL in it is a
// character as in the other texts.
template <class Walk, class C>
void replace_into(std::basic_string<C>& text, std::size_t limit, Walk& walk, text_view<C> subject,
                  const BasicRegex<C>& pattern, text_view<C> format, std::int32_t flags)
{
    using Matches = std::regex_iterator<typename Walk::template iterator<C>, C, traits<C>>;
    const auto facility = facility_flags(flags);
    const bool copies = !(facility & std::regex_constants::format_no_copy);
    const bool sed = (facility & std::regex_constants::format_sed) != 0;
    const bool plain = plain_format(format, sed);
    const C* const last = subject.data() + subject.size();
    const C* rest = subject.data();
    for (Matches m(walk.at(subject.data()), walk.at(last), pattern, facility), end; m != end; ++m) {
        if (copies)
            append_capped(text, limit, address(m->prefix().first), address(m->prefix().second));
        if (plain)
            write_formatted(
                format, sed, [&](std::size_t n) { return text_of((*m)[n]); }, text_of(m->prefix()),
                text_of(m->suffix()), capped_appender(text, limit));
        else
            m->format(capped_inserter<C>(text, limit), format.data(), format.data() + format.size(), facility);
        rest = address(m->suffix().first);
        if (facility & std::regex_constants::format_first_only)
            break;
    }
    if (copies)
        append_capped(text, limit, rest, last);
}

template <class Walk, class C>
std::basic_string<C> replaced(Walk& walk, text_view<C> subject, const BasicRegex<C>& pattern, text_view<C> format,
                              std::int32_t flags)
{
    std::basic_string<C> text;
    replace_into(text, text.max_size(), walk, subject, pattern, format, flags);
    return text;
}

// The first match and its groups; empty when nothing matched. The results
// walk the subject through walk, which must outlive them.
template <class Walk, class C>
std::match_results<typename Walk::template iterator<C>> first_match(Walk& walk, text_view<C> subject,
                                                                    const BasicRegex<C>& pattern, std::int32_t flags)
{
    std::match_results<typename Walk::template iterator<C>> found;
    std::regex_search(walk.at(subject.data()), walk.at(subject.data() + subject.size()), found, pattern,
                      facility_flags(flags));
    return found;
}

// The first match and its groups when it is known to begin at from: the facility's attempt there, as its search
// from the subject's start makes it, seeing the character before from. Past the subject's start the flags must
// have neither match_not_bol nor match_not_bow (REGEX_MATCH_NOT_BOL, REGEX_MATCH_NOT_BOW): the facility's search
// keeps them for each later position it tries, but a search given match_prev_avail drops them.
template <class Walk, class C>
std::match_results<typename Walk::template iterator<C>> match_known_to_begin(Walk& walk, text_view<C> subject,
                                                                            std::size_t from,
                                                                            const BasicRegex<C>& pattern,
                                                                            std::int32_t flags)
{
    auto facility = facility_flags(flags) | std::regex_constants::match_continuous;
    if (from != 0)
        facility |= std::regex_constants::match_prev_avail;
    std::match_results<typename Walk::template iterator<C>> found;
    std::regex_search(walk.at(subject.data() + from), walk.at(subject.data() + subject.size()), found, pattern,
                      facility);
    return found;
}

// Calls found(results) for every match of the subject in turn, as an
// ECMAScript engine's matchAll finds them: each search starts where the last
// match ended, one character further after an empty match, so that no match
// starts where an empty one was (the facility's own iterator looks for a
// non-empty match there first). A later search sees the character before it,
// under the same flags otherwise, as with the facility's iterator.
template <class Walk, class C, class Found>
void for_every_match(Walk& walk, text_view<C> subject, const BasicRegex<C>& pattern, std::int32_t flags, Found found)
{
    const auto first_flags = facility_flags(flags);
    const auto later_flags = first_flags | std::regex_constants::match_prev_avail;
    std::match_results<typename Walk::template iterator<C>> results;
    for (std::size_t start = 0; start <= subject.size();) {
        if (!std::regex_search(walk.at(subject.data() + start), walk.at(subject.data() + subject.size()), results,
                               pattern, start == 0 ? first_flags : later_flags))
            return;
        found(results);
        // Read where the match lies without copying the walk's iterators: the results' own length() copies them,
        // which spends steps, and is noexcept, so that a budget running out there would end the process.
        const std::size_t begin = static_cast<std::size_t>(address(results[0].first) - subject.data());
        const std::size_t end = static_cast<std::size_t>(address(results[0].second) - subject.data());
        start = end == begin ? end + 1 : end;
    }
}

}  // namespace regex
