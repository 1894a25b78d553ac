// The texts of a wide call, in the character type of the engine that matches
// them. A cell whose texts are all ASCII gives the same results through the
// narrow engine, which is several times faster on bracket classes (the
// facility caches them for one-byte characters only). An escape in the
// pattern means the same to both engines up to \u00FF, which no ASCII text
// holds; the narrow engine refuses one past it, and the call then goes to the
// wide engine.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <tuple>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "regex/facility.h"

namespace regex {

// A text in the engine's character type, terminated, held in place up to a
// short cell's length so that a call on short cells allocates nothing for
// it. Every UTF-16 code unit is one character of either engine: the narrow
// one holds ASCII only, so a narrow text made of other units is not ascii()
// and holds only part of them.
template <class C>
class EngineText {
public:
    using value_type = C;

    template <class Unit>
    explicit EngineText(std::basic_string_view<Unit> units) : size_(units.size())
    {
        C* out = in_place_;
        if (units.size() >= in_place) {
            // Every character is written before it is read: a long text is not cleared first.
            on_heap_ = std::make_unique_for_overwrite<C[]>(units.size() + 1);
            out = on_heap_.get();
        }
        ascii_ = copied(units, out);
        out[units.size()] = C();
        data_ = out;
    }
    EngineText(const EngineText&) = delete;
    EngineText& operator=(const EngineText&) = delete;

    std::basic_string_view<C> view() const { return {data_, size_}; }
    const C* c_str() const { return data_; }
    bool ascii() const { return ascii_; }

private:
    static constexpr std::size_t in_place = 256;

    // Copies the units; a narrow copy stops at the first unit past ASCII
    // and answers false. UTF-16 units go to a narrow text thirty-two,
    // sixteen or eight at a time where SSE2 is there to pack them (the
    // 64-bit builds), else four.
    template <class Unit>
    static bool copied(std::basic_string_view<Unit> units, C* out)
    {
        std::size_t i = 0;
        if constexpr (sizeof(C) == 1 && sizeof(Unit) == 2) {
#if defined(__SSE2__)
            const __m128i past_ascii = _mm_set1_epi16(static_cast<short>(0xFF80));
            const auto load = [&](std::size_t at) {
                return _mm_loadu_si128(reinterpret_cast<const __m128i*>(units.data() + at));
            };
            const auto ascii = [&](__m128i units_or) {
                const __m128i beyond = _mm_and_si128(units_or, past_ascii);
                return _mm_movemask_epi8(_mm_cmpeq_epi16(beyond, _mm_setzero_si128())) == 0xFFFF;
            };
            // Thirty-two units a step, tested together, halve the tests and the loop's own work.
            for (; i + 32 <= units.size(); i += 32) {
                const __m128i a = load(i), b = load(i + 8), c = load(i + 16), d = load(i + 24);
                if (!ascii(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))))
                    return false;
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(a, b));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 16), _mm_packus_epi16(c, d));
            }
            const auto sixteen = [&](std::size_t at) {
                const __m128i low = load(at), high = load(at + 8);
                if (!ascii(_mm_or_si128(low, high)))
                    return false;
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), _mm_packus_epi16(low, high));
                return true;
            };
            const auto eight = [&](std::size_t at) {
                const __m128i units_at = load(at);
                if (!ascii(units_at))
                    return false;
                _mm_storel_epi64(reinterpret_cast<__m128i*>(out + at), _mm_packus_epi16(units_at, units_at));
                return true;
            };
            for (; i + 16 <= units.size(); i += 16) {
                if (!sixteen(i))
                    return false;
            }
            // The last units of a text of eight or more in one or two steps that end at its end, writing again
            // alike the units they overlap: a short cell's text is most of its tail.
            if (i == units.size())
                return true;
            if (units.size() >= 16)
                return sixteen(units.size() - 16);
            if (units.size() >= 8)
                return eight(0) && eight(units.size() - 8);
#endif
            for (; i + 4 <= units.size(); i += 4) {
                std::uint64_t four;
                std::memcpy(&four, units.data() + i, sizeof four);
                if (four & 0xFF80FF80FF80FF80u)
                    return false;
                out[i] = static_cast<C>(four);
                out[i + 1] = static_cast<C>(four >> 16);
                out[i + 2] = static_cast<C>(four >> 32);
                out[i + 3] = static_cast<C>(four >> 48);
            }
        }
        for (; i < units.size(); ++i) {
            if (sizeof(C) == 1 && static_cast<std::uint32_t>(units[i]) >= 0x80)
                return false;
            out[i] = static_cast<C>(units[i]);
        }
        return true;
    }

    std::size_t size_;
    const C* data_ = nullptr;
    bool ascii_ = true;
    C in_place_[in_place];
    std::unique_ptr<C[]> on_heap_;
};

template <class>
using NarrowText = EngineText<char>;

// Answers f(pattern, others...) with the texts as narrow engine texts when
// they are all ASCII and the narrow engine takes the pattern, as wide ones
// otherwise.
template <class F, class Unit, class... Others>
auto with_engine_texts(F f, std::basic_string_view<Unit> pattern, Others... others)
{
    {
        const std::tuple<EngineText<char>, NarrowText<Others>...> narrow(pattern, others...);
        if (std::apply([](const auto&... text) { return (text.ascii() && ...); }, narrow)) {
            try {
                return std::apply(f, narrow);
            }
            catch (const std::regex_error& e) {
                if (e.code() != std::regex_constants::error_escape)
                    throw;
            }
        }
    }
    return f(EngineText<wchar_t>(pattern), EngineText<wchar_t>(others)...);
}

}  // namespace regex
