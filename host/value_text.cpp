/*
 * Turns cell values into text and converts between UTF-8, UTF-16 and one-byte text. The
 * conversions work a character at a time: decode and next_character read one and move the position
 * on, and encode or the UTF-16 writer appends it. Ill-formed input never stops a conversion; it
 * becomes U+FFFD in UTF-8 and UTF-16 output. cell_text builds on these, walking arrays recursively
 * into a single output string.
 */
#include "host/value_text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace host {

std::string number_text(double number)
{
    if (!std::isfinite(number))
        return error_text(xlerrNum);
    // Catches negative zero too, which the format below would write as "-0".
    if (number == 0)
        return "0";
    char text[32];
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 gives "0.3". From 1E+15 on, the
    // exponent form is used. The longest result, with sign, point and a three-digit exponent, fits
    // the buffer.
    std::snprintf(text, sizeof text, "%.15G", number);
    return text;
}

std::string error_text(int error)
{
    switch (error) {
    case xlerrNull:
        return "#NULL!";
    case xlerrDiv0:
        return "#DIV/0!";
    case xlerrValue:
        return "#VALUE!";
    case xlerrRef:
        return "#REF!";
    case xlerrName:
        return "#NAME?";
    case xlerrNum:
        return "#NUM!";
    case xlerrNA:
        return "#N/A";
    default:
        // An unlisted code stays visible, as 99 in "#ERR99!".
        return "#ERR" + std::to_string(error) + "!";
    }
}

// Strips spaces only, not tabs or line breaks. The result is a view into the caller's text and
// lives no longer than it.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

std::optional<double> text_number(std::string_view text)
{
    text = trimmed(text);
    // Keeps out words that strtod would take as numbers, such as "inf" and "nan".
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text.front())) || text.front() == '.' ||
                          text.front() == '-' || text.front() == '+'))
        return std::nullopt;
    // strtod needs a terminating null, which a view does not promise.
    std::string copy(text);
    char* end = nullptr;
    double number = std::strtod(copy.c_str(), &end);
    // The whole text must be used up, so "12 apples" and a lone "-" give none, while " 12 " gives
    // 12. The finite check refuses "-inf" and overflow such as "1e999".
    if (end != copy.c_str() + copy.size() || !std::isfinite(number))
        return std::nullopt;
    return number;
}

bool same_text(std::string_view a, std::string_view b)
{
    // Passing both ends makes texts of different length unequal without reading past the shorter
    // one.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char c, char d) { return lumo::fold(c) == lumo::fold(d); });
}

namespace {

constexpr char32_t replacement_character = 0xFFFD;

bool is_high_surrogate(char32_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool is_low_surrogate(char32_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// The lead bytes of UTF-8 sequences longer than one byte: how many bytes
// follow, and the range of the first of them (the others are 80 to BF), which
// leaves out overlong forms, surrogates and what lies past U+10FFFF.
struct Lead {
    unsigned char first, last;
    std::size_t following;
    unsigned char low, high;
};

// The narrowed ranges belong to the edge cases: E0 80 would be overlong, ED A0 would start a
// surrogate, and F4 90 would pass U+10FFFF. C0, C1 and F5 to FF are absent because no well-formed
// sequence starts with them.
constexpr Lead leads[] = {
    {0xC2, 0xDF, 1, 0x80, 0xBF}, {0xE0, 0xE0, 2, 0xA0, 0xBF}, {0xE1, 0xEC, 2, 0x80, 0xBF},
    {0xED, 0xED, 2, 0x80, 0x9F}, {0xEE, 0xEF, 2, 0x80, 0xBF}, {0xF0, 0xF0, 3, 0x90, 0xBF},
    {0xF1, 0xF3, 3, 0x80, 0xBF}, {0xF4, 0xF4, 3, 0x80, 0x8F},
};

// The character at text[at], moving at past it. An ill-formed sequence is
// one U+FFFD for its longest start that could have been well-formed.
char32_t decode(std::string_view text, std::size_t& at)
{
    // The cast keeps bytes from 80 up positive where char is signed. The caller must make sure
    // that at lies inside the text.
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char first = byte(at++);
    if (first < 0x80)
        return first;
    for (const Lead& lead : leads) {
        if (first < lead.first || first > lead.last)
            continue;
        // The mask keeps the lead's payload: 5, 4 or 3 bits for 1, 2 or 3 following bytes. E2 82
        // AC gives 2, then 82, then 20AC in hex.
        char32_t c = first & (0x3F >> lead.following);
        unsigned char low = lead.low;
        unsigned char high = lead.high;
        // The lead's own range holds for the first following byte only; the step then widens it to
        // 80 to BF.
        for (std::size_t k = 0; k < lead.following; ++k, low = 0x80, high = 0xBF) {
            // The offending byte is not consumed, so E2 41 yields U+FFFD and then "A".
            if (at == text.size() || byte(at) < low || byte(at) > high)
                return replacement_character;
            c = c << 6 | (byte(at++) & 0x3F);
        }
        return c;
    }
    // Reached by a stray following byte or an impossible lead, each replaced on its own.
    return replacement_character;
}

// Surrogates must be replaced before the call, since they would be encoded here as three bytes.
void encode(char32_t c, std::string& out)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
        return;
    }
    std::size_t following = c < 0x800 ? 1 : c < 0x10000 ? 2 : 3;
    constexpr unsigned char marks[] = {0, 0xC0, 0xE0, 0xF0};
    // The mark gives the length and the top bits fill the rest. U+20AC has two following bytes: E0
    // | 2 is E2, then the loop adds 82 and AC.
    out += static_cast<char>(marks[following] | c >> (6 * following));
    for (std::size_t k = following; k-- > 0;)
        out += static_cast<char>(0x80 | ((c >> (6 * k)) & 0x3F));
}

// The character at text[at], moving at past it: a surrogate pair is one, a
// surrogate without its partner stays as it is.
char32_t next_character(std::u16string_view text, std::size_t& at)
{
    char32_t c = text[at++];
    // D83D DE00 gives 10000 + F400 + 200, which is U+1F600.
    if (is_high_surrogate(c) && at < text.size() && is_low_surrogate(text[at]))
        return 0x10000 + ((c - 0xD800) << 10) + (text[at++] - 0xDC00);
    return c;
}

// Each unit must be below 0x80, or the cast would lose bits.
void append_ascii(std::string& out, std::u16string_view ascii)
{
    const std::size_t start = out.size();
    out.resize(start + ascii.size());
    std::transform(ascii.begin(), ascii.end(), out.begin() + static_cast<std::ptrdiff_t>(start),
                   [](char16_t c) { return static_cast<char>(c); });
}

// ASCII, most of what the stand-in writes, is copied a run at a time.
void append_utf8(std::string& out, std::u16string_view utf16_text)
{
    while (!utf16_text.empty()) {
        auto beyond_ascii = std::find_if(utf16_text.begin(), utf16_text.end(), [](char16_t c) { return c >= 0x80; });
        std::size_t at = static_cast<std::size_t>(beyond_ascii - utf16_text.begin());
        append_ascii(out, utf16_text.substr(0, at));
        if (at == utf16_text.size())
            return;
        char32_t c = next_character(utf16_text, at);
        // UTF-8 has no form for a lone surrogate, so it is replaced here.
        encode(is_high_surrogate(c) || is_low_surrogate(c) ? replacement_character : c, out);
        // By now at counts the ASCII run and the character after it, so each round shortens the
        // text.
        utf16_text.remove_prefix(at);
    }
}

}  // namespace

std::u16string utf16(std::string_view utf8_text)
{
    std::u16string result;
    // Always enough, since no sequence yields more units than it has bytes: four bytes become two
    // units, shorter ones a single unit.
    result.reserve(utf8_text.size());
    append_utf16(result, utf8_text);
    return result;
}

void append_utf16(std::u16string& out, std::string_view utf8_text)
{
    for (std::size_t at = 0; at < utf8_text.size();) {
        char32_t c = decode(utf8_text, at);
        if (c < 0x10000) {
            out += static_cast<char16_t>(c);
        }
        else {
            // The 20 bits above 10000 are split in halves: U+1F600 leaves F600, giving D83D and
            // DE00.
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
}

std::string utf8(std::u16string_view utf16_text)
{
    std::string result;
    result.reserve(utf16_text.size());
    append_utf8(result, utf16_text);
    return result;
}

std::string narrow(std::u16string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        char32_t c = next_character(text, at);
        // Code points below 0x100 keep their value as a byte. A surrogate pair was read as one
        // character, so it leaves one "?", not two.
        result += c < 0x100 ? static_cast<char>(c) : '?';
    }
    return result;
}

std::u16string widen(std::string_view text)
{
    std::u16string result;
    result.reserve(text.size());
    for (char c : text)
        result.push_back(static_cast<unsigned char>(c));
    return result;
}

namespace {

// Enough room for the text of most values: a text's code units (its UTF-8 is
// as long when it is ASCII), a few bytes for other values and the separators.
std::size_t room_for_text(const OPER12& value)
{
    constexpr std::size_t other_value = 8;
    if (value.xltype == xltypeStr)
        return lumo::text_view(value).size();
    if (value.xltype != xltypeMulti)
        return other_value;
    std::size_t room = 0;
    // The extra one is for a separator: a 2 by 2 array of numbers reserves 4 * 9 = 36 bytes. It is
    // only an estimate, as the string still grows when needed.
    for (std::size_t k = 0; k < value.size(); ++k)
        room += room_for_text(value[k]) + 1;
    return room;
}

// Separators go between items, never after the last: texts a, b over c, d with "," and ";" give
// "a,b;c,d". Nested arrays use the same two, and separators inside a text are not escaped.
void append_text_of(std::string& out, const OPER12& value, char column_separator, char row_separator)
{
    switch (value.xltype) {
    case xltypeErr:
        out += error_text(value.val.err);
        return;
    case xltypeStr:
        append_utf8(out, lumo::text_view(value));
        return;
    case xltypeMulti:
        for (std::size_t i = 0; i < value.rows(); ++i) {
            if (i > 0)
                out += row_separator;
            for (std::size_t j = 0; j < value.columns(); ++j) {
                if (j > 0)
                    out += column_separator;
                append_text_of(out, value(i, j), column_separator, row_separator);
            }
        }
        return;
    default:
        // A value for which value_text has no text adds nothing, but its separators remain.
        out += value_text(value).value_or(std::string());
    }
}

}  // namespace

std::string cell_text(const OPER12& value, char column_separator, char row_separator)
{
    std::string text;
    text.reserve(room_for_text(value));
    append_text_of(text, value, column_separator, row_separator);
    return text;
}

}  // namespace host
