// PCRE2's library of one code unit, as a template: Pcre2<char> is the 8-bit
// library, which matches narrow cells a byte a character, Pcre2<char16_t> the
// 16-bit one, which matches wide cells as UTF-16. Both libraries are linked,
// so the header is read with no default width and each function is picked by
// its suffix.
#pragma once

#include <cstdint>

#ifndef PCRE2_CODE_UNIT_WIDTH
#define PCRE2_CODE_UNIT_WIDTH 0
#endif
#include <pcre2.h>

namespace regex {

template <class C>
struct Pcre2;

#define REGEX_PCRE2_LIBRARY(width)                                                  \
    using unit = PCRE2_UCHAR##width;                                                \
    using code = pcre2_code_##width;                                                \
    using general_context = pcre2_general_context_##width;                          \
    using compile_context = pcre2_compile_context_##width;                          \
    using match_context = pcre2_match_context_##width;                              \
    using match_data = pcre2_match_data_##width;                                    \
    using jit_stack = pcre2_jit_stack_##width;                                      \
    static constexpr auto config = pcre2_config_##width;                            \
    static constexpr auto general_context_create = pcre2_general_context_create_##width; \
    static constexpr auto compile_context_create = pcre2_compile_context_create_##width; \
    static constexpr auto match_context_create = pcre2_match_context_create_##width; \
    static constexpr auto match_context_free = pcre2_match_context_free_##width;   \
    static constexpr auto compile = pcre2_compile_##width;                          \
    static constexpr auto code_free = pcre2_code_free_##width;                      \
    static constexpr auto jit_compile = pcre2_jit_compile_##width;                  \
    static constexpr auto pattern_info = pcre2_pattern_info_##width;                \
    static constexpr auto jit_stack_create = pcre2_jit_stack_create_##width;        \
    static constexpr auto jit_stack_free = pcre2_jit_stack_free_##width;            \
    static constexpr auto jit_stack_assign = pcre2_jit_stack_assign_##width;        \
    static constexpr auto match_data_create = pcre2_match_data_create_##width;      \
    static constexpr auto match_data_free = pcre2_match_data_free_##width;          \
    static constexpr auto match = pcre2_match_##width;                              \
    static constexpr auto jit_match = pcre2_jit_match_##width;                      \
    static constexpr auto ovector_pointer = pcre2_get_ovector_pointer_##width;      \
    static constexpr auto error_message = pcre2_get_error_message_##width;

template <>
struct Pcre2<char> {
    REGEX_PCRE2_LIBRARY(8)
    // Code-page bytes, a byte a character.
    static constexpr std::uint32_t options = 0;
};

template <>
struct Pcre2<char16_t> {
    REGEX_PCRE2_LIBRARY(16)
    // UTF-16 whose classes and case folding are Unicode's; a cell with an
    // unpaired surrogate is matched as it stands rather than refused.
    static constexpr std::uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
};

#undef REGEX_PCRE2_LIBRARY

// The subject or pattern as the library reads it.
template <class C>
const typename Pcre2<C>::unit* units(const C* text)
{
    return reinterpret_cast<const typename Pcre2<C>::unit*>(text);
}

}  // namespace regex
