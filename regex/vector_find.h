// Finding characters with SSE2 vector instructions, 16 bytes at a time (16 narrow characters, 8 UTF-16 units or 4
// 32-bit ones), two vectors a step: the start positions of a search (regex/start_positions.h) look for a character,
// or for a position whose character lies in a few ranges and that has a given character some distance on. Nothing
// is read past the n units given: the vectors stop where a whole one no longer fits and the rest is read a unit at a
// time.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <emmintrin.h>
#include <type_traits>

namespace regex {

// What a position must show for a search to keep it: a character whose code lies in one of a few ranges and, when
// distance is not 0, the character at_distance that many characters on.
struct Probe {
    struct Range {
        std::uint32_t low = 0;
        std::uint32_t width = 0;  // the range holds the codes from low to low + width
    };
    // More ranges cost more vector operations than the table of first characters saves (four are `\w`).
    static constexpr std::size_t most_ranges = 3;
    std::array<Range, most_ranges> ranges{};
    std::size_t count = 0;
    std::size_t distance = 0;
    std::uint32_t at_distance = 0;
};

// A character's code: its bits as an unsigned number of its own width.
template <class C>
std::uint32_t code_of(C c)
{
    return static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<C>>(c));
}

// Whether the position p, with units up to last, shows what the probe asks.
template <class C>
bool shows(const C* p, const C* last, const Probe& probe)
{
    if (last - p <= static_cast<std::ptrdiff_t>(probe.distance))
        return false;
    if (probe.distance != 0 && code_of(p[probe.distance]) != probe.at_distance)
        return false;
    const std::uint32_t code = code_of(*p);
    for (std::size_t r = 0; r < probe.count; ++r) {
        if (code - probe.ranges[r].low <= probe.ranges[r].width)
            return true;
    }
    return false;
}

// The 64-bit Windows build and the native build always have SSE2. The 32-bit Windows build is compiled for any
// x86 processor, so the vector code below is compiled for SSE2 alone, used only where one check of the processor
// finds it, and realigns the stack on entry, as Windows keeps a 32-bit stack aligned to 4 bytes, not 16.
#if defined(__SSE2__)
inline constexpr bool has_sse2 = true;
#define REGEX_VECTOR_ENTRY
#else
inline const bool has_sse2 = (__builtin_cpu_init(), __builtin_cpu_supports("sse2"));
#define REGEX_VECTOR_ENTRY __attribute__((force_align_arg_pointer))
#pragma GCC push_options
#pragma GCC target("sse2")
#endif

namespace vector {

// The operations on lanes of one width.
template <std::size_t Size>
struct Lanes;

template <>
struct Lanes<1> {
    static __m128i splat(std::uint32_t code) { return _mm_set1_epi8(static_cast<char>(code)); }
    static __m128i equal(__m128i a, __m128i b) { return _mm_cmpeq_epi8(a, b); }
    static __m128i minus(__m128i a, __m128i b) { return _mm_sub_epi8(a, b); }
    // Lanes of a at most those of b, both taken as unsigned.
    static __m128i at_most(__m128i a, __m128i b) { return equal(_mm_subs_epu8(a, b), _mm_setzero_si128()); }
};

template <>
struct Lanes<2> {
    static __m128i splat(std::uint32_t code) { return _mm_set1_epi16(static_cast<short>(code)); }
    static __m128i equal(__m128i a, __m128i b) { return _mm_cmpeq_epi16(a, b); }
    static __m128i minus(__m128i a, __m128i b) { return _mm_sub_epi16(a, b); }
    static __m128i at_most(__m128i a, __m128i b) { return equal(_mm_subs_epu16(a, b), _mm_setzero_si128()); }
};

template <>
struct Lanes<4> {
    static __m128i splat(std::uint32_t code) { return _mm_set1_epi32(static_cast<int>(code)); }
    static __m128i equal(__m128i a, __m128i b) { return _mm_cmpeq_epi32(a, b); }
    static __m128i minus(__m128i a, __m128i b) { return _mm_sub_epi32(a, b); }
    // SSE2 compares 32-bit lanes as signed only: flipping the sign bits of both turns that into unsigned.
    static __m128i at_most(__m128i a, __m128i b)
    {
        const __m128i sign = _mm_set1_epi32(INT32_MIN);
        const __m128i above = _mm_cmpgt_epi32(_mm_xor_si128(a, sign), _mm_xor_si128(b, sign));
        return _mm_xor_si128(above, _mm_set1_epi32(-1));
    }
};

inline __m128i load(const void* p)
{
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}

// The lanes equal to one unit.
template <class C>
struct Equal {
    using L = Lanes<sizeof(C)>;
    static constexpr std::size_t reach = 0;
    __m128i unit;

    explicit Equal(C c) : unit(L::splat(code_of(c))) {}
    __m128i operator()(const C* p) const { return L::equal(load(p), unit); }
};

// The lanes whose positions show what a probe asks.
template <class C>
struct Probed {
    using L = Lanes<sizeof(C)>;
    __m128i lows[Probe::most_ranges];
    __m128i widths[Probe::most_ranges];
    std::size_t count;
    std::size_t reach;
    __m128i at_distance;

    explicit Probed(const Probe& probe)
        : count(probe.count), reach(probe.distance), at_distance(L::splat(probe.at_distance))
    {
        for (std::size_t r = 0; r < count; ++r) {
            lows[r] = L::splat(probe.ranges[r].low);
            widths[r] = L::splat(probe.ranges[r].width);
        }
    }

    __m128i operator()(const C* p) const
    {
        const __m128i units = load(p);
        __m128i hits = _mm_setzero_si128();
        for (std::size_t r = 0; r < count; ++r)
            hits = _mm_or_si128(hits, L::at_most(L::minus(units, lows[r]), widths[r]));
        if (reach != 0)
            hits = _mm_and_si128(hits, L::equal(load(p + reach), at_distance));
        return hits;
    }
};

// The position of the first lane set in hits, which is not all clear, from p.
template <class C>
const C* first_lane(const C* p, __m128i hits)
{
    const auto bits = static_cast<unsigned>(_mm_movemask_epi8(hits));
    return p + std::countr_zero(bits) / sizeof(C);
}

// The first position from first whose lanes the test sets, among those where a whole vector, and the vector
// reach units on, fits in the n units; or nullptr, with done the units tested.
template <class C, class Test>
REGEX_VECTOR_ENTRY const C* blocks(const C* first, std::size_t n, const Test& test, std::size_t& done)
{
    constexpr std::size_t lanes = 16 / sizeof(C);
    std::size_t i = 0;
    for (; i + 2 * lanes + test.reach <= n; i += 2 * lanes) {
        const __m128i a = test(first + i);
        const __m128i b = test(first + i + lanes);
        if (_mm_movemask_epi8(_mm_or_si128(a, b)) != 0)
            return _mm_movemask_epi8(a) != 0 ? first_lane(first + i, a) : first_lane(first + i + lanes, b);
    }
    if (i + lanes + test.reach <= n) {
        const __m128i a = test(first + i);
        if (_mm_movemask_epi8(a) != 0)
            return first_lane(first + i, a);
        i += lanes;
    }
    done = i;
    return nullptr;
}

template <class C>
REGEX_VECTOR_ENTRY const C* unit_blocks(const C* first, std::size_t n, C unit, std::size_t& done)
{
    return blocks(first, n, Equal<C>(unit), done);
}

template <class C>
REGEX_VECTOR_ENTRY const C* probed_blocks(const C* first, std::size_t n, const Probe& probe, std::size_t& done)
{
    return blocks(first, n, Probed<C>(probe), done);
}

}  // namespace vector

#if !defined(__SSE2__)
#pragma GCC pop_options
#endif
#undef REGEX_VECTOR_ENTRY

// The first of the n units from first that is unit, or nullptr.
template <class C>
const C* find_unit_by_vectors(const C* first, std::size_t n, C unit)
{
    std::size_t i = 0;
    if (has_sse2) {
        if (const C* found = vector::unit_blocks(first, n, unit, i))
            return found;
    }
    for (; i < n; ++i) {
        if (first[i] == unit)
            return first + i;
    }
    return nullptr;
}

// The first of the n positions from first that shows what the probe asks, or nullptr.
template <class C>
const C* find_probed(const C* first, std::size_t n, const Probe& probe)
{
    std::size_t i = 0;
    if (has_sse2) {
        if (const C* found = vector::probed_blocks(first, n, probe, i))
            return found;
    }
    for (; i < n; ++i) {
        if (shows(first + i, first + n, probe))
            return first + i;
    }
    return nullptr;
}

}  // namespace regex
