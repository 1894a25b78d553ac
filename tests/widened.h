// A test's ASCII or Latin-1 text in the engine's character type, a byte to a character.
#pragma once

#include <string>
#include <string_view>

template <class C>
std::basic_string<C> widened(std::string_view text)
{
    std::basic_string<C> wide;
    for (const char c : text)
        wide += static_cast<C>(static_cast<unsigned char>(c));
    return wide;
}
