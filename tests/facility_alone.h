// The facility's own search, without the add-in's hooks of the search, for
// comparing the add-in's answers with: the library's matcher over any
// iterator but the add-in's counting iterator is the library's alone, so it
// tries every start position. It knows the add-in's line terminators, as the
// add-in's matcher does (regex/facility_hooks.h). Each walk gives up (facility_alone::gave_up) after a number of
// the facility's comparisons of positions, as a catastrophic pattern would
// take it years; the number bounds the work of a walk the way the add-in's
// budget does, without being the same count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "regex/facility_hooks.h"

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
