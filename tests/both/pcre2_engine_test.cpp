// The engine the add-in links, as every build has it: PCRE2 10.42 with both the 8-bit and the 16-bit library,
// Unicode, and a JIT compiler for the build's own processor whose code runs (under Wine too, where it needs
// executable memory from VirtualAlloc). Natively this is Debian's library, in the Windows builds the one the
// project builds from Debian's source package.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "regex/pcre2_api.h"

namespace {

// Each width's library (regex/pcre2_api.h), so that each check is written once for both.
template <class C>
class Pcre2Engine : public testing::Test {};
using Widths = testing::Types<char, char16_t>;
TYPED_TEST_SUITE(Pcre2Engine, Widths);

template <class C>
uint32_t configured(uint32_t what)
{
    uint32_t value = 0;
    EXPECT_GE(regex::Pcre2<C>::config(what, &value), 0);
    return value;
}

template <class C>
std::string configured_text(uint32_t what)
{
    C text[64] = {};
    EXPECT_GT(regex::Pcre2<C>::config(what, text), 0);
    return std::string(text, text + std::char_traits<C>::length(text));
}

TYPED_TEST(Pcre2Engine, IsTheReleaseWithUnicodeAndAJitForThisProcessor)
{
    EXPECT_EQ(configured_text<TypeParam>(PCRE2_CONFIG_VERSION).substr(0, 6), "10.42 ");
    EXPECT_EQ(configured<TypeParam>(PCRE2_CONFIG_UNICODE), 1u);
    EXPECT_EQ(configured<TypeParam>(PCRE2_CONFIG_JIT), 1u);
    const std::string target = configured_text<TypeParam>(PCRE2_CONFIG_JITTARGET);
    EXPECT_NE(target.find(sizeof(void*) == 8 ? "64bit" : "32bit"), std::string::npos) << target;
}

// The offsets of the first match of the pattern in the subject, found by the JIT's code alone (pcre2_jit_match
// refuses a pattern the JIT did not compile), or {-1, -1} when there is none.
template <class C>
std::pair<int, int> jit_match(std::basic_string_view<C> pattern, uint32_t options, std::basic_string_view<C> subject)
{
    using Library = regex::Pcre2<C>;
    int error = 0;
    PCRE2_SIZE error_offset = 0;
    auto* code = Library::compile(regex::units(pattern.data()), pattern.size(), options, &error, &error_offset,
                                  nullptr);
    if (code == nullptr) {
        ADD_FAILURE() << "compile error " << error << " at offset " << error_offset;
        return {-1, -1};
    }
    EXPECT_EQ(Library::jit_compile(code, PCRE2_JIT_COMPLETE), 0);
    size_t jit_size = 0;
    EXPECT_EQ(Library::pattern_info(code, PCRE2_INFO_JITSIZE, &jit_size), 0);
    EXPECT_GT(jit_size, 0u);
    auto* data = Library::match_data_create(1, nullptr);
    const int found = Library::jit_match(code, regex::units(subject.data()), subject.size(), 0, 0, data, nullptr);
    std::pair<int, int> offsets{-1, -1};
    if (found > 0)
        offsets = {static_cast<int>(Library::ovector_pointer(data)[0]),
                   static_cast<int>(Library::ovector_pointer(data)[1])};
    else
        EXPECT_EQ(found, PCRE2_ERROR_NOMATCH);
    Library::match_data_free(data);
    Library::code_free(code);
    return offsets;
}

TEST(Pcre2Engine, WideJitMatchesUnicodeLettersOfUtf16)
{
    const uint32_t unicode = PCRE2_UTF | PCRE2_UCP;
    EXPECT_EQ(jit_match<char16_t>(u"\\p{L}+", unicode, u"12 Łódź 東京"), std::pair(3, 7));
    // A letter beyond U+FFFF is one character of two units.
    EXPECT_EQ(jit_match<char16_t>(u"^\\p{L}$", unicode, u"\U0001D400"), std::pair(0, 2));
    EXPECT_EQ(jit_match<char16_t>(u"\\w+", unicode, u"-é-"), std::pair(1, 2));
    EXPECT_EQ(jit_match<char16_t>(u"\\p{L}", unicode, u"12 ?!"), std::pair(-1, -1));
}

TEST(Pcre2Engine, NarrowJitMatchesBytes)
{
    // Without UTF every byte is a character, whether or not it would begin a valid sequence.
    EXPECT_EQ(jit_match<char>("[\\x80-\\xff]+", 0, "ab\xe9\xff!"), std::pair(2, 4));
    EXPECT_EQ(jit_match<char>("^.$", 0, "\xc3"), std::pair(0, 1));
    EXPECT_EQ(jit_match<char>("^..$", 0, "\xc3\xa9"), std::pair(0, 2));
    EXPECT_EQ(jit_match<char>("x", 0, "abc"), std::pair(-1, -1));
}

} // namespace
