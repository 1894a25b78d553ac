/*
 * Looks a pattern up under the lock, compiles it unlocked when it is absent, then locks again to
 * store it and to drop others while a limit is exceeded.
 */
#include "regex/pcre2_patterns.h"

namespace regex {

template <class C>
typename Pcre2Patterns<C>::Compiled Pcre2Patterns<C>::compiled(std::basic_string_view<C> pattern,
                                                                      std::uint32_t options)
{
    Key key{options, std::basic_string<C>(pattern)};
    {
        std::lock_guard<std::mutex> held(lock_);
        if (auto found = kept_.find(key); found != kept_.end())
            return found->second;
    }
    auto made = std::make_shared<const Pcre2Pattern<C>>(pattern, options);
    std::lock_guard<std::mutex> held(lock_);
    auto [place, inserted] = kept_.try_emplace(std::move(key), made);
    // Another thread stored the same key while this one compiled: its pattern is answered, and
    // made is dropped without being counted.
    if (!inserted)
        return place->second;
    bytes_ += made->bytes();
    // The newest entry is spared, so a single pattern above byte_capacity stays until another is
    // stored.
    while (kept_.size() > 1 && (kept_.size() > capacity || bytes_ > byte_capacity)) {
        auto oldest = kept_.begin() == place ? std::next(kept_.begin()) : kept_.begin();
        bytes_ -= oldest->second->bytes();
        kept_.erase(oldest);
    }
    return made;
}

template <class C>
Pcre2Patterns<C>& pcre2_patterns()
{
    static Pcre2Patterns<C> patterns;
    return patterns;
}

template class Pcre2Patterns<char>;
template class Pcre2Patterns<char16_t>;
template Pcre2Patterns<char>& pcre2_patterns<char>();
template Pcre2Patterns<char16_t>& pcre2_patterns<char16_t>();

}  // namespace regex
