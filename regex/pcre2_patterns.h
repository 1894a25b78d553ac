// Compiled patterns shared by every thread, kept between calls by the text of
// the pattern and the options it was compiled under. A column of cells shares
// one pattern, and compiling it costs far more than matching a cell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "regex/pcre2_pattern.h"

namespace regex {

// Up to a number of patterns and of the bytes they hold; past either, others
// make room for the newest, in no particular order: a sheet that outgrows the
// cache compiles again what it asks for again. A pattern is compiled outside the lock, and each
// caller holds a reference of its own, so a pattern dropped while in use
// lives on until its last caller is done. A pattern PCRE2 refuses is never
// kept: it fails each time it is asked for.
template <class C>
class Pcre2Patterns {
public:
    static constexpr std::size_t capacity = 256;
    static constexpr std::size_t byte_capacity = std::size_t{8} << 20;

    using Compiled = std::shared_ptr<const Pcre2Pattern<C>>;

    Compiled compiled(std::basic_string_view<C> pattern, std::uint32_t options);

private:
    struct Key {
        std::uint32_t options;
        std::basic_string<C> text;
        bool operator==(const Key&) const = default;
    };
    struct Hash {
        std::size_t operator()(const Key& key) const
        {
            return std::hash<std::basic_string<C>>()(key.text) ^ key.options;
        }
    };

    std::mutex lock_;
    std::unordered_map<Key, Compiled, Hash> kept_;
    std::size_t bytes_ = 0;
};

template <class C>
Pcre2Patterns<C>& pcre2_patterns();

}  // namespace regex
