/*
 * Compiles a pattern with PCRE2, offers the result to the JIT, then records its group count and
 * size for the accessors to answer. Compilation draws its memory through one compile context for
 * each code unit, built on pcre2_memory. The destructor frees the compiled code.
 */
#include "regex/pcre2_pattern.h"

#include <new>
#include <string>

#include "regex/pcre2_memory.h"

namespace regex {

namespace {

template <class C>
typename Pcre2<C>::compile_context* compile_context()
{
    static typename Pcre2<C>::compile_context* const context = [] {
        auto* made = Pcre2<C>::compile_context_create(pcre2_memory<C>());
        if (!made)
            throw std::bad_alloc();
        return made;
    }();
    return context;
}

// What the library tells of a compiled pattern: a count in 32 bits, a size in a PCRE2_SIZE.
template <class T, class C>
T info(const typename Pcre2<C>::code* code, std::uint32_t what)
{
    // T must have the width PCRE2 writes for what, since the library stores through an untyped
    // pointer.
    T value = 0;
    Pcre2<C>::pattern_info(code, what, &value);
    return value;
}

}  // namespace

std::string pcre2_message(int code)
{
    PCRE2_UCHAR8 text[256];
    // The 8-bit library words the message for both widths, as they share their error numbers.
    const int length = pcre2_get_error_message_8(code, text, sizeof text);
    return length < 0 ? "PCRE2 error " + std::to_string(code) : std::string(reinterpret_cast<char*>(text), length);
}

template <class C>
Pcre2Pattern<C>::Pcre2Pattern(std::basic_string_view<C> pattern, std::uint32_t options)
{
    int error = 0;
    PCRE2_SIZE offset = 0;
    code_ = Pcre2<C>::compile(units(pattern.data()), pattern.size(), Pcre2<C>::options | options, &error, &offset,
                              compile_context<C>());
    if (!code_) {
        if (error == PCRE2_ERROR_NOMEMORY)
            throw std::bad_alloc();
        throw pattern_error(pcre2_message(error) + " at offset " + std::to_string(offset));
    }
    // A refusal by the JIT is no failure: code_ stays usable and jit_ is false.
    jit_ = Pcre2<C>::jit_compile(code_, PCRE2_JIT_COMPLETE) == 0;
    groups_ = info<std::uint32_t, C>(code_, PCRE2_INFO_CAPTURECOUNT);
    // Read after jit_compile, as JITSIZE is 0 before it.
    bytes_ = info<PCRE2_SIZE, C>(code_, PCRE2_INFO_SIZE) + info<PCRE2_SIZE, C>(code_, PCRE2_INFO_JITSIZE);
}

template <class C>
Pcre2Pattern<C>::~Pcre2Pattern()
{
    Pcre2<C>::code_free(code_);
}

template class Pcre2Pattern<char>;
template class Pcre2Pattern<char16_t>;

}  // namespace regex
