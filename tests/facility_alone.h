// The facility's own search, without the add-in's hooks of the search, for
// comparing the add-in's answers with: the library's matcher over any
// iterator but the add-in's counting iterator is the library's alone, so it
// tries every start position. It knows the add-in's line terminators, as the
// add-in's matcher does (regex/facility_hooks.h). Each walk gives up (facility_alone::gave_up) after a number of
// the facility's comparisons of positions, as a catastrophic pattern would
// take it years; the number bounds the work of a walk the way the add-in's
// budget does, without being the same count. A transcript of what a walk
// answers for a subject can be compared with another walk's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <regex>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "regex/facility_hooks.h"
#include "regex/operations.h"

namespace facility_alone {

struct gave_up {};

// A bidirectional iterator over a subject that counts the comparisons made
// with it against its walk's allowance.
template <class C>
class iterator {
public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = C;
    using difference_type = std::ptrdiff_t;
    using pointer = const C*;
    using reference = const C&;

    iterator() = default;
    iterator(const C* p, std::int64_t& left) : p_(p), left_(&left) {}

    reference operator*() const { return *p_; }
    iterator& operator++()
    {
        ++p_;
        return *this;
    }
    iterator operator++(int)
    {
        iterator old = *this;
        ++p_;
        return old;
    }
    iterator& operator--()
    {
        --p_;
        return *this;
    }
    iterator operator--(int)
    {
        iterator old = *this;
        --p_;
        return old;
    }
    friend bool operator==(const iterator& a, const iterator& b)
    {
        if (a.left_ && --*a.left_ < 0)
            throw gave_up{};
        return a.p_ == b.p_;
    }

    const C* base() const { return p_; }

private:
    const C* p_ = nullptr;
    std::int64_t* left_ = nullptr;
};

// A walk for the operations of regex/operations.h.
class Walk {
public:
    template <class C>
    using iterator = facility_alone::iterator<C>;

    explicit Walk(std::int64_t comparisons) : left_(comparisons) {}

    template <class C>
    iterator<C> at(const C* p)
    {
        return iterator<C>(p, left_);
    }

private:
    std::int64_t left_;
};

// Where each group of a match lies, by offset from the subject's start; -1 for a group that did not match.
template <class Results, class C>
void append_offsets(std::vector<long>& out, const Results& found, const C* data)
{
    for (std::size_t i = 0; i < found.size(); ++i) {
        out.push_back(found[i].matched ? found[i].first.base() - data : -1);
        out.push_back(found[i].matched ? found[i].second.base() - data : -1);
    }
    out.push_back(-2);
}

// The facility's own replace over a walk: regex_replace, whose format's rules are the facility's.
template <class AnyWalk, class C>
std::basic_string<C> facility_replaced(AnyWalk& walk, std::basic_string_view<C> subject,
                                       const regex::BasicRegex<C>& pattern, std::basic_string_view<C> format,
                                       std::int32_t flags)
{
    std::basic_string<C> text;
    std::regex_replace(std::back_inserter(text), walk.at(subject.data()), walk.at(subject.data() + subject.size()),
                       pattern, std::basic_string<C>(format), regex::facility_flags(flags));
    return text;
}

// What a walk gives for the subject: the first match, every match and the replaced text, which the facility alone
// writes by regex_replace and the add-in's walks by its own replace.
template <class AnyWalk, class C>
std::vector<long> transcript(AnyWalk& walk, std::basic_string_view<C> subject,
                             const regex::BasicRegex<C>& pattern, std::basic_string_view<C> format,
                             std::int32_t flags)
{
    std::vector<long> out;
    append_offsets(out, regex::first_match(walk, subject, pattern, flags), subject.data());
    regex::for_every_match(walk, subject, pattern, flags,
                           [&](const auto& found) { append_offsets(out, found, subject.data()); });
    const std::basic_string<C> replaced = [&] {
        if constexpr (std::is_same_v<AnyWalk, Walk>)
            return facility_replaced(walk, subject, pattern, format, flags);
        else
            return regex::replaced(walk, subject, pattern, format, flags);
    }();
    for (C c : replaced)
        out.push_back(static_cast<long>(regex::unit_code(c)));
    return out;
}

// The matcher over these iterators.
template <class C>
using Executor = std::__detail::_Executor<iterator<C>, std::allocator<std::sub_match<iterator<C>>>, regex::traits<C>,
                                          true>;

}  // namespace facility_alone

template <>
inline bool facility_alone::Executor<char>::_M_is_line_terminator(char c) const
{
    return ::regex::is_line_terminator(c);
}

template <>
inline bool facility_alone::Executor<wchar_t>::_M_is_line_terminator(wchar_t c) const
{
    return ::regex::is_line_terminator(c);
}
