// Raw PCRE2-JIT, the peer Excel 365's functions are measured against: the 16-bit library under the add-in's options
// (UTF, UCP, MATCH_INVALID_UTF), the pattern compiled once, pcre2_jit_match into match data made once; and the cells
// both are given.
#pragma once

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include "lumo/returned.h"
#include "regex/pcre2_api.h"

// A pattern compiled once, as raw PCRE2 matches it.
class RawPattern {
public:
    using Library = regex::Pcre2<char16_t>;

    explicit RawPattern(const std::u16string& pattern, std::uint32_t options = Library::options)
    {
        int error = 0;
        PCRE2_SIZE offset = 0;
        code_ = Library::compile(regex::units(pattern.data()), pattern.size(), options, &error, &offset, nullptr);
        if (!code_ || Library::jit_compile(code_, PCRE2_JIT_COMPLETE) != 0)
            throw std::runtime_error("the pattern does not compile with the JIT");
        data_ = pcre2_match_data_create_from_pattern_16(code_, nullptr);
    }
    RawPattern(const RawPattern&) = delete;
    RawPattern& operator=(const RawPattern&) = delete;
    ~RawPattern()
    {
        Library::match_data_free(data_);
        Library::code_free(code_);
    }

    bool test(const std::u16string& text) const
    {
        return pcre2_jit_match_16(code_, regex::units(text.data()), text.size(), 0, 0, data_, nullptr) >= 0;
    }

    // The first match as a text value handed over and given back, as the procedures' answers are.
    void extract(const std::u16string& text) const
    {
        if (!test(text))
            return;
        const PCRE2_SIZE* ovector = Library::ovector_pointer(data_);
        OPER12 value(text.substr(ovector[0], ovector[1] - ovector[0]).c_str());
        xlAutoFree12(lumo::returned(value));
    }

private:
    Library::code* code_ = nullptr;
    Library::match_data* data_ = nullptr;
};

inline std::u16string utf16(const char* ascii)
{
    return std::u16string(ascii, ascii + std::strlen(ascii));
}

// A cell of 32,767 characters of prose-like filler with end at its end.
inline std::u16string long_cell_text(const std::u16string& end)
{
    const std::u16string filler = u"the quick brown fox jumps over the lazy dog ";
    std::u16string text;
    while (text.size() + end.size() < 32767)
        text += filler;
    text.resize(32767 - end.size());
    return text + end;
}
