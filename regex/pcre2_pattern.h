// A pattern compiled by PCRE2 for one code unit, with its JIT code where the
// JIT takes it; where it does not (a pattern it cannot compile, or executable
// memory refused), the interpreter answers the same. Read-only once made, so
// threads share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "regex/pcre2_api.h"

namespace regex {

// A pattern PCRE2 refuses, with its message and the offset it names, as in
// "missing closing parenthesis at offset 3".
class pattern_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// PCRE2's message for an error code, in ASCII.
std::string pcre2_message(int code);

template <class C>
class Pcre2Pattern {
public:
    // Throws pattern_error for a pattern PCRE2 refuses, std::bad_alloc when
    // there is not memory enough.
    Pcre2Pattern(std::basic_string_view<C> pattern, std::uint32_t options);
    Pcre2Pattern(const Pcre2Pattern&) = delete;
    Pcre2Pattern& operator=(const Pcre2Pattern&) = delete;
    ~Pcre2Pattern();

    const typename Pcre2<C>::code* code() const { return code_; }
    // Whether the JIT compiled it.
    bool jit() const { return jit_; }
    // The pattern's capturing groups.
    std::uint32_t groups() const { return groups_; }
    // What the pattern and its JIT code hold, in bytes.
    std::size_t bytes() const { return bytes_; }

private:
    typename Pcre2<C>::code* code_;
    bool jit_ = false;
    std::uint32_t groups_ = 0;
    std::size_t bytes_ = 0;
};

}  // namespace regex
