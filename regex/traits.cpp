/*
 * Classifies characters and folds their case for the traits: wide ones by fixed ASCII and
 * white-space rules, narrow ones through the standard traits with the word class kept as a bitset.
 * Folding at both widths rests on canonical(), a binary search of one table; the range tests turn
 * a canonical form back into the characters that share it. The derived tables and the word bytes
 * are function-local statics, built on first use and only read afterwards.
 */
#include "regex/traits.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <iterator>
#include <locale>
#include <vector>

namespace regex {

namespace {

using Classes = traits<wchar_t>::char_class_type;

enum : Classes {
    digit = 1 << 0,
    word = 1 << 1,
    space = 1 << 2,
    alpha = 1 << 3,
    alnum = 1 << 4,
    upper = 1 << 5,
    lower = 1 << 6,
    xdigit = 1 << 7,
    punct = 1 << 8,
    cntrl = 1 << 9,
    print = 1 << 10,
    graph = 1 << 11,
    blank = 1 << 12,
};

struct NamedClass {
    std::string_view name;
    Classes classes;
};

constexpr NamedClass named_classes[] = {
    {"d", digit},        {"w", word},       {"s", space},       {"digit", digit},   {"space", space},
    {"alpha", alpha},    {"alnum", alnum},  {"upper", upper},   {"lower", lower},   {"xdigit", xdigit},
    {"punct", punct},    {"cntrl", cntrl},  {"print", print},   {"graph", graph},   {"blank", blank},
};

// ECMAScript's white space and line terminators.
bool is_space(std::uint32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// The classes of an ASCII character; none outside ASCII but spaces.
Classes classes_of(std::uint32_t c)
{
    Classes found = is_space(c) ? Classes{space} : Classes{0};
    if (c > 0x7F)
        return found;
    const bool is_digit = c >= '0' && c <= '9';
    const bool is_upper = c >= 'A' && c <= 'Z';
    const bool is_lower = c >= 'a' && c <= 'z';
    const bool is_alpha = is_upper || is_lower;
    const bool is_graph = c > 0x20 && c < 0x7F;
    if (is_digit)
        found |= digit | alnum | xdigit;
    if (is_alpha)
        found |= alpha | alnum;
    if (is_upper)
        found |= upper;
    if (is_lower)
        found |= lower;
    if (is_digit || is_alpha || c == '_')
        found |= word;
    if ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))
        found |= xdigit;
    if (is_graph)
        found |= graph | print;
    if (c == 0x20)
        found |= print | blank;
    if (c == '\t')
        found |= blank;
    if (is_graph && !is_digit && !is_alpha)
        found |= punct;
    if (c < 0x20 || c == 0x7F)
        found |= cntrl;
    // So '5' ends as digit, alnum, xdigit, word, graph and print, and a tab as space, blank and
    // cntrl, without print.
    return found;
}

struct CaseMapping {
    char16_t unit;
    char16_t canonical;
};

// The units whose canonical form is another unit, by unit.
constexpr CaseMapping case_table[] = {
#include "regex/case_table.inc"
};

// The same, by canonical form: the units that share one.
const std::vector<CaseMapping>& by_canonical()
{
    static const std::vector<CaseMapping> table = [] {
        std::vector<CaseMapping> sorted(std::begin(case_table), std::end(case_table));
        // in_range_without_case searches this table by canonical form, so it must be in that
        // order; case_table's own order is by unit.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const CaseMapping& a, const CaseMapping& b) { return a.canonical < b.canonical; });
        return sorted;
    }();
    return table;
}

// A narrow character's canonical form: a Latin-1 one, or the byte itself.
char narrow_canonical(char c)
{
    // code() makes the byte unsigned first, so 0xE9 is looked up as U+00E9 and not as a
    // sign-extended unit. A form past 0xFF, such as U+0178 for 0xFF, fits no byte, so that byte
    // stays its own form.
    const char16_t upper = canonical(code(c));
    return upper <= 0xFF ? static_cast<char>(upper) : c;
}

// The narrow canonical form of every byte, made once.
const std::array<char, 256>& narrow_canonicals()
{
    static const std::array<char, 256> table = [] {
        std::array<char, 256> t{};
        for (int b = 0; b < 256; ++b)
            t[b] = narrow_canonical(static_cast<char>(b));
        return t;
    }();
    return table;
}

// The bytes of each narrow canonical form, by form: a byte and its other case
// at most.
const std::array<std::vector<char>, 256>& narrow_bytes_by_canonical()
{
    static const std::array<std::vector<char>, 256> table = [] {
        std::array<std::vector<char>, 256> t;
        // Each byte is listed under its form, itself included when it is its own: the list of 'K'
        // holds 'K' and 'k', and that of 'k' stays empty.
        for (int b = 0; b < 256; ++b)
            t[code(narrow_canonicals()[b])].push_back(static_cast<char>(b));
        return t;
    }();
    return table;
}

}  // namespace

char16_t canonical(char16_t unit)
{
    // The search relies on case_table being in ascending order of unit; a unit it does not hold is
    // its own canonical form.
    auto found = std::lower_bound(std::begin(case_table), std::end(case_table), unit,
                                  [](const CaseMapping& m, char16_t u) { return m.unit < u; });
    return found != std::end(case_table) && found->unit == unit ? found->canonical : unit;
}

bool in_range_without_case(char16_t first, char16_t last, char16_t unit)
{
    const char16_t target = canonical(unit);
    auto in_range = [&](char16_t u) { return first <= u && u <= last; };
    // by_canonical() lists only units that differ from their form, so the target itself is tested
    // here, and counts only if it is its own form.
    if (in_range(unit) || (in_range(target) && canonical(target) == target))
        return true;
    const auto& table = by_canonical();
    // With the range a-z and the unit 'K', neither test above holds, but 'k' is among the units
    // sharing 'K' and lies in the range. The 0 in the key is not compared.
    auto sharing = std::equal_range(table.begin(), table.end(), CaseMapping{0, target},
                                    [](const CaseMapping& a, const CaseMapping& b) { return a.canonical < b.canonical; });
    return std::any_of(sharing.first, sharing.second, [&](const CaseMapping& m) { return in_range(m.unit); });
}

bool narrow_in_range_without_case(char first, char last, char c)
{
    const auto& sharing = narrow_bytes_by_canonical()[code(narrow_canonicals()[code(c)])];
    return std::any_of(sharing.begin(), sharing.end(),
                       [&](char b) { return code(first) <= code(b) && code(b) <= code(last); });
}

namespace {

struct WordBytes {
    std::locale locale;
    std::regex_traits<char>::char_class_type word_class;
    std::bitset<256> bytes;
};

// Never destroyed, as an idle worker may be compiling or sweeping patterns while the process ends.
const WordBytes& first_locale_word_bytes()
{
    static const WordBytes& kept = *[] {
        auto* found = new WordBytes{std::locale(), {}, {}};
        std::regex_traits<char> standard;
        standard.imbue(found->locale);
        static constexpr char name[] = "w";
        found->word_class = standard.lookup_classname(name, name + 1);
        for (int c = 0; c < 256; ++c)
            found->bytes[static_cast<std::size_t>(c)] = standard.isctype(static_cast<char>(c), found->word_class);
        return found;
    }();
    return kept;
}

}  // namespace

void traits<char>::keep_word_bytes(const locale_type& locale)
{
    const WordBytes& kept = first_locale_word_bytes();
    // A null pointer sends lookup_classname and isctype to the standard traits. The kept set is
    // never freed, so the pointer stays good in copies of these traits too.
    word_bytes_ = locale == kept.locale ? &kept.bytes : nullptr;
    word_class_ = kept.word_class;
}

traits<char>::char_class_type traits<char>::standard_classname(const char* first, const char* last,
                                                                bool icase) const
{
    // The qualified name is needed: unqualified, the call would find this class's own
    // lookup_classname, which would come back here without end.
    return std::regex_traits<char>::lookup_classname(first, last, icase);
}

bool traits<char>::standard_isctype(char c, char_class_type classes) const
{
    return std::regex_traits<char>::isctype(c, classes);
}

char traits<char>::translate_nocase(char c) const
{
    return narrow_canonicals()[code(c)];
}

wchar_t traits<wchar_t>::translate_nocase(wchar_t c) const
{
    const auto u = static_cast<std::uint32_t>(c);
    // Where wchar_t has 32 bits, a code past 0xFFFF must not reach the cast: 0x10061 would be cut
    // to 0x61 and come back as 'A'.
    return u > 0xFFFF ? c : static_cast<wchar_t>(canonical(static_cast<char16_t>(u)));
}

bool traits<wchar_t>::isctype(wchar_t c, char_class_type classes) const
{
    // One shared bit is enough, so a union of classes matches a member of either, and a mask of 0
    // matches nothing.
    return (classes_of(static_cast<std::uint32_t>(c)) & classes) != 0;
}

traits<wchar_t>::char_class_type traits<wchar_t>::class_named(std::string_view name)
{
    auto found = std::find_if(std::begin(named_classes), std::end(named_classes),
                              [&](const NamedClass& n) { return n.name == name; });
    return found == std::end(named_classes) ? 0 : found->classes;
}

}  // namespace regex
