// Where a match of a compiled pattern can start, as regex/pattern_analysis.h
// finds it once when the pattern compiles: the search of REGEX.SEARCH and
// REGEX.REPLACE (regex/facility_hooks.h) tries the facility's matcher only
// there. Every answer is the facility's own; what is left out is only the
// positions and subjects where the facility's matcher would fail, which the
// facility spends steps to find out.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "regex/vector_find.h"

namespace regex {

// Where a multiline ^ or $ may match: after or before \n and \r, and in wide
// text also U+2028 and U+2029, as in ECMAScript.
inline bool is_line_terminator(char c)
{
    return c == '\n' || c == '\r';
}

inline bool is_line_terminator(wchar_t c)
{
    return c == L'\n' || c == L'\r' || c == 0x2028 || c == 0x2029;
}

// A character's number: narrow bytes as unsigned, wide units as they are.
inline std::uint32_t unit_code(char c)
{
    return static_cast<unsigned char>(c);
}

inline std::uint32_t unit_code(wchar_t c)
{
    return static_cast<std::uint32_t>(c);
}

// Whether the library's find of a character already compares with vector instructions: glibc's memchr and
// wmemchr, which it calls for narrow and wide characters, do; the Windows run-time's compare one character at a time,
// and so does the library's find of other 16-bit units.
template <class C>
constexpr bool library_finds_by_vectors =
#if defined(_WIN32)
    false;
#else
    std::is_same_v<C, char> || std::is_same_v<C, wchar_t>;
#endif

// The first of the n units from first that is unit, or nullptr.
template <class C>
const C* find_unit(const C* first, std::size_t n, C unit)
{
    if constexpr (library_finds_by_vectors<C>)
        return std::char_traits<C>::find(first, n, unit);
    else
        return find_unit_by_vectors(first, n, unit);
}

// How a search finds the next position where a match may begin, as the analysis chooses it: nowhere, by find_unit
// (a single first character), as a pair of characters (a single first one and one at a distance), by find_unit of
// the character at a distance, by the ranges of the first characters, or by a test of a character at a time.
enum class Scan { none, unit, pair, at_distance, ranges, characters };

template <class C>
struct StartPositions {
    // Whether positions past the first of a search are tried only where next() finds that a match may begin; false
    // when the pattern can match the empty text, when a back-reference may come first, or when nearly every
    // character may begin a match and no character at a distance is known, so that asking costs more than it saves.
    bool skips = false;
    // The characters below 256 that may begin a match.
    std::array<bool, 256> low{};
    // Wide units from 256 on that may begin a match, and the states (of the compiled pattern) whose matchers
    // decide the others, as no table holds every unit.
    std::vector<C> high_units;
    std::vector<long> high_states;
    // Set when no match begins past a search's first position (a pattern anchored by ^).
    bool never = false;
    // Set when one character alone begins every match, which a search finds as the library finds a character.
    bool single = false;
    C single_unit{};
    // Whether a match may begin after a line terminator whatever follows it (a multiline ^).
    bool after_line_break = false;
    // The characters below 256 that may follow a match's first character (following[0]), its second, and so on,
    // for as many as every match has and the analysis kept (up to three); a wide unit past 255 may follow any.
    std::vector<std::array<bool, 256>> following;
    // A character that every match has at a distance of one to three characters after its first, when the
    // analysis found one (distance is 0 otherwise): a search that finds no single first character looks for it.
    std::size_t distance = 0;
    C distance_unit{};
    // Characters every match holds, as many as the analysis found up to a few: a subject without one of them has
    // no match.
    std::vector<C> required;
    // The first characters as a few ranges of codes (count not 0), for a search to find with vector instructions
    // where no single first character or character at a distance is known, and without a multiline ^.
    Probe probe;
    Scan scan = Scan::characters;

    // Whether some match may lie in [first, last).
    bool may_hold_match(const C* first, const C* last) const
    {
        for (C c : required) {
            if (!find_unit(first, static_cast<std::size_t>(last - first), c))
                return false;
        }
        return true;
    }

    // Whether a match may begin with c; automaton is the compiled pattern's.
    template <class Automaton>
    bool begins(C c, const Automaton& automaton) const
    {
        const std::uint32_t code = unit_code(c);
        if (code < low.size())
            return low[code];
        for (C unit : high_units) {
            if (unit == c)
                return true;
        }
        for (long state : high_states) {
            if (automaton[static_cast<std::size_t>(state)]._M_get_matcher()(c))
                return true;
        }
        return false;
    }

    // The first position in [from, last] where a match may begin, or none (nullptr); from is past the start of
    // the text searched, so the character before it is there to look at.
    template <class Automaton>
    const C* next(const C* from, const C* last, const Automaton& automaton) const
    {
        const C* p = next_first(from, last, automaton);
        if (!p || followed(p, last))
            return p;
        return next_after_false_stop(p + 1, last, automaton);
    }

private:
    static constexpr int false_stops_before_pairs = 4;

    // next() past a first character that what follows it showed to begin no match. Where the library finds the
    // single first character (Scan::unit) and a character at a distance is known, a first character common in the
    // text but seldom followed as a match's stops the library's find at each one: after a few such stops the search
    // looks for the pair instead, where a vector holds 8 units or more (it holds only 4 of 32 bits, which the pair
    // test passes over more slowly than the library's stops).
    template <class Automaton>
    [[gnu::noinline]] const C* next_after_false_stop(const C* from, const C* last, const Automaton& automaton) const
    {
        const bool may_pair = sizeof(C) <= 2 && scan == Scan::unit && distance != 0;
        for (int false_stops = 1;; ++false_stops) {
            const C* p = may_pair && false_stops >= false_stops_before_pairs
                             ? find_pair(from, static_cast<std::size_t>(last - from), single_unit, distance,
                                         distance_unit)
                             : next_first(from, last, automaton);
            if (!p || followed(p, last))
                return p;
            from = p + 1;
        }
    }

    // The first position in [from, last] whose own character, or the line terminator before it, may begin a match.
    template <class Automaton>
    const C* next_first(const C* from, const C* last, const Automaton& automaton) const
    {
        if (scan == Scan::unit)
            return find_unit(from, static_cast<std::size_t>(last - from), single_unit);
        if (scan != Scan::characters)
            return next_found(from, last, automaton);
        for (const C* p = from;; ++p) {
            if (after_line_break && is_line_terminator(p[-1]))
                return p;
            if (p == last)
                return nullptr;
            if (begins(*p, automaton))
                return p;
        }
    }

    // The first position in [from, last) that may begin a match, found as a pair of characters, by the character at
    // the distance or by the ranges of the first characters, or none. Kept apart from the test of a character at a
    // time, which the search inlines where it asks at nearly every position.
    template <class Automaton>
    [[gnu::noinline]] const C* next_found(const C* from, const C* last, const Automaton& automaton) const
    {
        switch (scan) {
        case Scan::pair:
            return find_pair(from, static_cast<std::size_t>(last - from), single_unit, distance, distance_unit);
        case Scan::at_distance:
            return next_at_distance(from, last, automaton);
        case Scan::ranges:
            return next_probed(from, last, automaton);
        default:
            return nullptr;  // Scan::none
        }
    }

    // The first position in [from, last] that may begin a match and has the character at the distance.
    template <class Automaton>
    const C* next_at_distance(const C* from, const C* last, const Automaton& automaton) const
    {
        for (const C* p = from; last - p > static_cast<std::ptrdiff_t>(distance); ++p) {
            const C* at = find_unit(p + distance, static_cast<std::size_t>(last - p) - distance, distance_unit);
            if (!at)
                return nullptr;
            p = at - distance;
            if (begins(*p, automaton))
                return p;
        }
        return nullptr;
    }

    // The first position in [from, last) whose character the probe looks for and may begin a match.
    template <class Automaton>
    const C* next_probed(const C* from, const C* last, const Automaton& automaton) const
    {
        for (const C* p = from;; ++p) {
            p = find_probed(p, static_cast<std::size_t>(last - p), probe);
            if (!p || begins(*p, automaton))
                return p;
        }
    }

    // Whether the characters after p may follow a match's first.
    bool followed(const C* p, const C* last) const
    {
        for (std::size_t i = 0; i < following.size(); ++i) {
            if (last - p <= static_cast<std::ptrdiff_t>(i + 1))
                return false;
            const std::uint32_t code = unit_code(p[i + 1]);
            if (code < following[i].size() && !following[i][code])
                return false;
        }
        return true;
    }
};

}  // namespace regex
