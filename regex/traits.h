// The facility's character traits for the add-in's patterns.
//
// Narrow: a byte is a character from 0 to 255, so a bracket range compares
// its ends and the subject's characters as unsigned: "[a-é]" and
// "[\x00-\xff]" are ranges in order, where the standard traits of a signed
// char would refuse them. The classes, the names and everything else are the
// standard traits'.
//
// Wide: a character is a UTF-16 code unit, as in an ECMAScript engine without
// the u flag, whatever the platform's wchar_t: \d and \w are ASCII, \s is
// ECMAScript's white space and line terminators, and the named classes of
// bracket expressions are ASCII too, and an equivalence class holds its
// character alone. They never ask the platform's C run-time, whose wide
// classes differ from one platform to the next.
//
// The facility compares bracket ranges and back-references through members
// of its internals rather than the traits; regex/facility_hooks.h turns them
// to the traits and the functions below.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "regex/facility.h"
#include "regex/start_positions.h"

namespace regex {

template <class C>
class traits;

template <class C>
class CompiledPattern;

// ECMAScript's canonical form of a character for case-insensitive matching
// without the u flag: its upper case when that is one UTF-16 unit, except
// that a character past ASCII never becomes an ASCII one (so "ß" stays "ß"
// and "ſ" stays "ſ"). From the Unicode Character Database.
char16_t canonical(char16_t unit);

// Whether some character from first to last has the canonical form of unit:
// how a bracket range matches when case does not count.
bool in_range_without_case(char16_t first, char16_t last, char16_t unit);

// A narrow character's code, from 0 to 255: how narrow ranges order bytes.
constexpr unsigned char code(char c)
{
    return static_cast<unsigned char>(c);
}

// Whether some byte from first to last has the narrow canonical form of c
// (traits<char>::translate_nocase).
bool narrow_in_range_without_case(char first, char last, char c);

template <>
class traits<char> : public std::regex_traits<char> {
public:
    // A byte is its Latin-1 character: "é" and "É" are one another's case,
    // "ÿ", whose upper case is past Latin-1, has none here.
    char translate_nocase(char c) const;

    // The matcher asks for the class named "w" at every word boundary it tests, and the standard traits narrow the
    // name and search their names for it each time, and look their locale's facet up for every character they
    // classify. The word class's bytes are kept instead, as the standard traits classify them, for the locale the
    // process has when it first compiles a pattern (the add-in never changes it); traits imbued with another
    // locale, or never imbued, ask the standard traits. Only the kept class is inline: the standard traits' work
    // inline in the matcher's dispatch would grow its frame, which recurs once for every state it passes.
    char_class_type lookup_classname(const char* first, const char* last, bool icase = false) const
    {
        if (word_bytes_ && !icase && last - first == 1 && *first == 'w')
            return word_class_;
        return standard_classname(first, last, icase);
    }
    bool isctype(char c, char_class_type classes) const
    {
        if (word_bytes_ && classes == word_class_)
            return (*word_bytes_)[code(c)];
        return standard_isctype(c, classes);
    }
    locale_type imbue(locale_type locale)
    {
        keep_word_bytes(locale);
        return std::regex_traits<char>::imbue(locale);
    }

    // Where a match may start, found when the pattern that keeps these traits compiles (regex/pattern_analysis.h).
    StartPositions<char> starts;
    // The pattern cache's compiled pattern that keeps these traits, whose automaton (regex/compiled_pattern.h)
    // the search asks before it tries a position; none for a pattern compiled elsewhere.
    mutable const CompiledPattern<char>* compiled = nullptr;

private:
    void keep_word_bytes(const locale_type& locale);
    char_class_type standard_classname(const char* first, const char* last, bool icase) const;
    bool standard_isctype(char c, char_class_type classes) const;

    char_class_type word_class_{};
    const std::bitset<256>* word_bytes_ = nullptr;
};

template <>
class traits<wchar_t> : public std::regex_traits<wchar_t> {
public:
    // One bit a class.
    using char_class_type = std::uint32_t;

    // The class of a name ("d", "w", "s" and the POSIX names), in any case
    // ("S" is asked for "\S"); 0 for none.
    template <class It>
    char_class_type lookup_classname(It first, It last, bool = false) const
    {
        char name[8];
        std::size_t length = 0;
        for (; first != last; ++first) {
            if (length == sizeof name || static_cast<std::uint32_t>(*first) > 0x7F)
                return 0;
            const char c = static_cast<char>(*first);
            name[length++] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        }
        return class_named(std::string_view(name, length));
    }

    bool isctype(wchar_t c, char_class_type classes) const;

    // ECMAScript's canonical form (regex::canonical).
    wchar_t translate_nocase(wchar_t c) const;

    // The key of an equivalence class ("[[=e=]]"): the character itself,
    // without the platform's collation. A bracket expression asks for it for
    // every character it tests, and the standard traits build two strings
    // through the C run-time each time.
    template <class It>
    string_type transform_primary(It first, It last) const
    {
        return string_type(first, last);
    }

    // The steps the matcher charges, past the one of every state, for each state of the compiled pattern that
    // keeps these traits: what its wide bracket expression costs a character (regex/facility_hooks.h fills and
    // reads it). Each compiled pattern keeps one traits object; empty when no state costs more than a step, as for
    // all ordinary patterns.
    std::vector<std::uint32_t> extra_steps;
    // Where a match may start, found when the pattern that keeps these traits compiles (regex/pattern_analysis.h).
    StartPositions<wchar_t> starts;
    // The pattern cache's compiled pattern that keeps these traits, whose automaton (regex/compiled_pattern.h)
    // the search asks before it tries a position; none for a pattern compiled elsewhere.
    mutable const CompiledPattern<wchar_t>* compiled = nullptr;

private:
    static char_class_type class_named(std::string_view name);
};

}  // namespace regex
