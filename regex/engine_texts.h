// The texts of a wide call, in the character type of the engine that matches
// them. A cell whose texts are all ASCII gives the same results through the
// narrow engine, which is several times faster on bracket classes (the
// facility caches them for one-byte characters only); a pattern with a \u
// escape goes to the wide engine whatever its characters, since the narrow one
// refuses escapes past \u00FF.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

namespace regex {

template <class Unit>
bool is_ascii(std::basic_string_view<Unit> text)
{
    return std::all_of(text.begin(), text.end(), [](Unit u) { return static_cast<std::uint32_t>(u) < 0x80; });
}

template <class Unit>
bool has_unicode_escape(std::basic_string_view<Unit> pattern)
{
    const Unit escape[] = {Unit('\\'), Unit('u')};
    return std::search(pattern.begin(), pattern.end(), std::begin(escape), std::end(escape)) != pattern.end();
}

// A text in the engine's character type, terminated, held in place up to a
// short cell's length so that a call on short cells allocates nothing for
// it. Every UTF-16 code unit is one character of either engine: the narrow
// one gets ASCII only, the wide one holds 16 bits or more.
template <class C>
class EngineText {
public:
    using value_type = C;

    template <class Unit>
    explicit EngineText(std::basic_string_view<Unit> units) : size_(units.size())
    {
        if (units.size() < in_place) {
            std::copy(units.begin(), units.end(), in_place_);
            in_place_[units.size()] = C();
            data_ = in_place_;
        }
        else {
            on_heap_.assign(units.begin(), units.end());
            data_ = on_heap_.c_str();
        }
    }
    EngineText(const EngineText&) = delete;
    EngineText& operator=(const EngineText&) = delete;

    std::basic_string_view<C> view() const { return {data_, size_}; }
    const C* c_str() const { return data_; }

private:
    static constexpr std::size_t in_place = 256;

    std::size_t size_;
    const C* data_;
    C in_place_[in_place];
    std::basic_string<C> on_heap_;
};

// Answers f(pattern, others...) with the texts as narrow engine texts when
// they are all ASCII and the pattern has no \u escape, as wide ones otherwise.
template <class F, class Unit, class... Others>
auto with_engine_texts(F f, std::basic_string_view<Unit> pattern, Others... others)
{
    if (is_ascii(pattern) && !has_unicode_escape(pattern) && (is_ascii(others) && ...))
        return f(EngineText<char>(pattern), EngineText<char>(others)...);
    return f(EngineText<wchar_t>(pattern), EngineText<wchar_t>(others)...);
}

}  // namespace regex
