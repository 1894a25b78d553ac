// The facility's character traits for the add-in's patterns. A byte is a
// character from 0 to 255, so a bracket range compares its ends and the
// subject's characters as unsigned: "[a-é]" and "[\x00-\xff]" are ranges in
// order, where the standard traits of a signed char would refuse them. The
// classes, the names and everything else are the standard traits'.
#pragma once

#include <string>

#include "regex/facility.h"

namespace regex {

template <class C>
class traits;

template <>
class traits<char> : public std::regex_traits<char> {
public:
    // Back-references compare the text itself, as with the standard traits.
    template <class It>
    string_type transform(It first, It last) const
    {
        return string_type(first, last);
    }
};

using Regex = std::basic_regex<char, traits<char>>;

}  // namespace regex

// The facility builds and applies bracket ranges through these two members;
// their comparisons are unsigned for the add-in's traits (regex/traits.cpp).
// They are declared here, beside the traits, so that every pattern compiled
// with them sees it.
template <>
void std::__detail::_BracketMatcher<regex::traits<char>, false, false>::_M_make_range(char first, char last);
template <>
bool std::__detail::_RegexTranslator<regex::traits<char>, false, false>::_M_match_range(char first, char last,
                                                                                         char c) const;
