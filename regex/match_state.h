// What one thread matches with: PCRE2's match data and a JIT stack of its own,
// and the patterns it used last. A call takes its thread's state once
// (from the thread's slot, a lookup) and then matches with it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "regex/pcre2_patterns.h"
#include "regex/pcre2_api.h"

namespace regex {

template <class C>
class MatchState {
public:
    // The JIT's stack grows up to this, reserved as address space and
    // committed as it is used: groups repeated over a whole cell of 32,767
    // characters, ^((a)|(b))*$ say, take 2 MB of it in the 64-bit build.
    static constexpr std::size_t jit_stack_bytes = std::size_t{8} << 20;

    MatchState();
    MatchState(const MatchState&) = delete;
    MatchState& operator=(const MatchState&) = delete;
    ~MatchState();

    // The pattern compiled under the options, from the patterns this thread
    // used last when it is among them, so that down a column no lock is
    // taken; valid until the next call. Throws pattern_error.
    const Pcre2Pattern<C>& compiled(std::basic_string_view<C> pattern, std::uint32_t options);

    // Whether the pattern matches the subject at or after start under the
    // match options; the match and its groups are then in ovector(). Throws
    // budget_exhausted when the match reaches one of PCRE2's limits.
    bool found(const Pcre2Pattern<C>& pattern, std::basic_string_view<C> subject, std::size_t start,
               std::uint32_t options);

    // Each group's start and end, the whole match's first; PCRE2_UNSET for a
    // group that did not take part.
    const std::size_t* ovector() const { return ovector_; }

private:
    struct Recent {
        std::uint32_t options = 0;
        std::basic_string<C> text;
        typename Pcre2Patterns<C>::Compiled compiled;
    };

    void hold_groups(std::uint32_t groups);

    typename Pcre2<C>::match_context* context_;
    typename Pcre2<C>::jit_stack* stack_;
    typename Pcre2<C>::match_data* data_ = nullptr;
    const std::size_t* ovector_ = nullptr;
    std::uint32_t pairs_ = 0;
    std::array<Recent, 4> recent_;
    std::size_t next_ = 0;
};

// The calling thread's state: made for it on its first call, or one a worker
// gave back; a worker gives it back when its job ends.
template <class C>
MatchState<C>& match_state();

}  // namespace regex
