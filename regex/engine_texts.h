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
bool is_ascii(const std::basic_string<Unit>& text)
{
    return std::all_of(text.begin(), text.end(), [](Unit u) { return static_cast<std::uint32_t>(u) < 0x80; });
}

template <class Unit>
bool has_unicode_escape(const std::basic_string<Unit>& pattern)
{
    const Unit escape[] = {Unit('\\'), Unit('u')};
    return std::search(pattern.begin(), pattern.end(), std::begin(escape), std::end(escape)) != pattern.end();
}

// Every UTF-16 code unit is one character of either engine: the narrow one
// gets ASCII only, the wide one holds 16 bits or more.
template <class C, class Unit>
std::basic_string<C> engine_text(const std::basic_string<Unit>& text)
{
    return std::basic_string<C>(text.begin(), text.end());
}

// Answers f(pattern, others...) with the texts as narrow strings when they
// are all ASCII and the pattern has no \u escape, as wide strings otherwise.
template <class F, class Unit, class... Others>
auto with_engine_texts(F f, const std::basic_string<Unit>& pattern, const Others&... others)
{
    if (is_ascii(pattern) && !has_unicode_escape(pattern) && (is_ascii(others) && ...))
        return f(engine_text<char>(pattern), engine_text<char>(others)...);
    return f(engine_text<wchar_t>(pattern), engine_text<wchar_t>(others)...);
}

}  // namespace regex
