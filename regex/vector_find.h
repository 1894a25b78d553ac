// Finding characters with SSE2 vector instructions, 16 bytes at a time (16 narrow characters, 8 UTF-16 units or 4
// 32-bit ones), two vectors a step: the start positions of a search (regex/start_positions.h) look for a character,
// for a pair of characters some distance apart, or for one in a few ranges of codes. Nothing is read past the n
// units given: the vectors stop where a whole one no longer fits and the rest is read a unit at a time.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <emmintrin.h>
#include <type_traits>

namespace regex {

// The characters a search looks for: those whose codes lie in one of a few ranges, each below 256 or all the codes
// from 256 on.
struct Probe {
    struct Range {
        std::uint32_t low = 0;
        std::uint32_t width = 0;  // the range holds the codes from low to low + width, never all of them
    };
    // More ranges cost more vector operations than the table of first characters saves (four are `\w`).
    static constexpr std::size_t most_ranges = 3;
    std::array<Range, most_ranges> ranges{};
    std::size_t count = 0;
};

// A character's code: its bits as an unsigned number of its own width.
template <class C>
std::uint32_t code_of(C c)
{
    return static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<C>>(c));
}

// Whether the probe looks for c.
template <class C>
bool probed(C c, const Probe& probe)
{
    const std::uint32_t code = code_of(c);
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

// A range of codes as the two vectors that a test of its lanes takes.
struct Bounds {
    __m128i low;
    __m128i width;
};

template <>
struct Lanes<1> {
    static __m128i splat(std::uint32_t code) { return _mm_set1_epi8(static_cast<char>(code)); }
    static __m128i equal(__m128i a, __m128i b) { return _mm_cmpeq_epi8(a, b); }
    // A range as its low code and its width, for a test of the distance from low as unsigned, which saturates.
    static Bounds bounds(Probe::Range r) { return {splat(r.low), splat(r.width)}; }
    static __m128i inside(__m128i units, const Bounds& b)
    {
        return equal(_mm_subs_epu8(_mm_sub_epi8(units, b.low), b.width), _mm_setzero_si128());
    }
};

template <>
struct Lanes<2> {
    static __m128i splat(std::uint32_t code) { return _mm_set1_epi16(static_cast<short>(code)); }
    static __m128i equal(__m128i a, __m128i b) { return _mm_cmpeq_epi16(a, b); }
    static Bounds bounds(Probe::Range r) { return {splat(r.low), splat(r.width)}; }
    static __m128i inside(__m128i units, const Bounds& b)
    {
        return equal(_mm_subs_epu16(_mm_sub_epi16(units, b.low), b.width), _mm_setzero_si128());
    }
};

template <>
struct Lanes<4> {
    static __m128i splat(std::uint32_t code) { return _mm_set1_epi32(static_cast<int>(code)); }
    static __m128i equal(__m128i a, __m128i b) { return _mm_cmpeq_epi32(a, b); }
    // SSE2 compares 32-bit lanes as signed only: the distance from low, moved down by 2^31, is below width + 1 moved
    // the same, as signed, where it is at most width as unsigned (which is why a range never holds every code). The
    // distance is taken from low moved down already, so that a range costs a subtraction and a comparison.
    static Bounds bounds(Probe::Range r)
    {
        constexpr std::uint32_t half = 0x80000000;
        return {splat(r.low + half), splat(r.width + 1 - half)};
    }
    static __m128i inside(__m128i units, const Bounds& b)
    {
        return _mm_cmpgt_epi32(b.width, _mm_sub_epi32(units, b.low));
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

// The lanes equal to one unit whose units reach on are equal to another.
template <class C>
struct Paired {
    using L = Lanes<sizeof(C)>;
    __m128i unit;
    std::size_t reach;
    __m128i second;

    Paired(C c, std::size_t distance, C d) : unit(L::splat(code_of(c))), reach(distance), second(L::splat(code_of(d)))
    {
    }
    __m128i operator()(const C* p) const
    {
        return _mm_and_si128(L::equal(load(p), unit), L::equal(load(p + reach), second));
    }
};

// The lanes that hold a character the probe looks for.
template <class C>
struct Probed {
    using L = Lanes<sizeof(C)>;
    static constexpr std::size_t reach = 0;
    Bounds ranges[Probe::most_ranges];
    std::size_t count;

    explicit Probed(const Probe& probe) : count(probe.count)
    {
        for (std::size_t r = 0; r < count; ++r)
            ranges[r] = L::bounds(probe.ranges[r]);
    }

    __m128i operator()(const C* p) const
    {
        const __m128i units = load(p);
        __m128i hits = L::inside(units, ranges[0]);
        for (std::size_t r = 1; r < count; ++r)
            hits = _mm_or_si128(hits, L::inside(units, ranges[r]));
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

// The first position from first whose lane the test sets, among those where a whole vector, and the one the test
// reads reach units on, fits in the n units; or nullptr, with done the units tested.
template <class C, class Test>
const C* blocks(const C* first, std::size_t n, const Test& test, std::size_t& done)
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
REGEX_VECTOR_ENTRY const C* paired_blocks(const C* first, std::size_t n, C unit, std::size_t distance, C second,
                                          std::size_t& done)
{
    return blocks(first, n, Paired<C>(unit, distance, second), done);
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

// The first of the n positions from first that the vector code finds, through blocks(done), and past the units it
// tested, holds(p) on one position at a time, among those with reach units after them; or nullptr.
template <class C, class Blocks, class Holds>
const C* find_by(const C* first, std::size_t n, std::size_t reach, Blocks blocks, Holds holds)
{
    std::size_t i = 0;
    if (has_sse2) {
        if (const C* found = blocks(i))
            return found;
    }
    for (; i + reach < n; ++i) {
        if (holds(first + i))
            return first + i;
    }
    return nullptr;
}

// The first of the n units from first that is unit, or nullptr.
template <class C>
const C* find_unit_by_vectors(const C* first, std::size_t n, C unit)
{
    return find_by(
        first, n, 0, [&](std::size_t& done) { return vector::unit_blocks(first, n, unit, done); },
        [&](const C* p) { return *p == unit; });
}

// The first of the n units from first that is unit and has second distance units on, within the n, or nullptr.
template <class C>
const C* find_pair(const C* first, std::size_t n, C unit, std::size_t distance, C second)
{
    return find_by(
        first, n, distance,
        [&](std::size_t& done) { return vector::paired_blocks(first, n, unit, distance, second, done); },
        [&](const C* p) { return p[0] == unit && p[distance] == second; });
}

// The first of the n units from first that the probe looks for, or nullptr.
template <class C>
const C* find_probed(const C* first, std::size_t n, const Probe& probe)
{
    return find_by(
        first, n, 0, [&](std::size_t& done) { return vector::probed_blocks(first, n, probe, done); },
        [&](const C* p) { return probed(*p, probe); });
}

}  // namespace regex
