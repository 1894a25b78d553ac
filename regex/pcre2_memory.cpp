/*
 * Makes one PCRE2 general context for each code unit, whose callbacks send the library's
 * allocations and releases to lumo::memory.
 */
#include "regex/pcre2_memory.h"

#include <cstddef>
#include <new>

#include "lumo/memory.h"

namespace regex {

namespace {

void* allocate(std::size_t bytes, void*)
{
    return lumo::memory::allocate(bytes);
}

void release(void* block, void*)
{
    lumo::memory::release(block);
}

}  // namespace

template <class C>
typename Pcre2<C>::general_context* pcre2_memory()
{
    static typename Pcre2<C>::general_context* const context = [] {
        auto* made = Pcre2<C>::general_context_create(allocate, release, nullptr);
        // Throwing here leaves the static uninitialised, so the next call tries again.
        if (!made)
            throw std::bad_alloc();
        return made;
    }();
    return context;
}

template Pcre2<char>::general_context* pcre2_memory<char>();
template Pcre2<char16_t>::general_context* pcre2_memory<char16_t>();

}  // namespace regex
