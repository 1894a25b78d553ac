#include "host/dynamic_call.h"

#include <array>
#include <bit>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace host {

namespace {

#if defined(_WIN64)

// The first four arguments travel in registers, a double in an XMM register
// and anything else in a general one, so the procedure type spells out which
// of them are doubles (a mask of four bits). Later arguments all take an
// 8-byte stack slot, where a double's bits and an integer are the same. The
// caller cleans the stack, so every call passes the full number of arguments.
using Slot = std::uint64_t;

template <unsigned Mask, std::size_t I>
using Parameter = std::conditional_t<(I < 4 && ((Mask >> I) & 1) != 0), double, Slot>;

template <unsigned Mask, std::size_t I>
Parameter<Mask, I> parameter(const Argument& a)
{
    if constexpr (std::is_same_v<Parameter<Mask, I>, double>)
        return std::bit_cast<double>(a.bits);
    else
        return a.bits;
}

template <class R, unsigned Mask, std::size_t... I>
R invoke(void* procedure, const Argument* arguments, std::index_sequence<I...>)
{
    using Procedure = R (*)(Parameter<Mask, I>...);
    return reinterpret_cast<Procedure>(procedure)(parameter<Mask, I>(arguments[I])...);
}

template <class R, unsigned Mask>
R invoke_with_mask(void* procedure, const Argument* arguments)
{
    return invoke<R, Mask>(procedure, arguments, std::make_index_sequence<max_call_arguments>{});
}

template <class R, unsigned... Mask>
constexpr auto invokers(std::integer_sequence<unsigned, Mask...>)
{
    return std::array<R (*)(void*, const Argument*), sizeof...(Mask)>{&invoke_with_mask<R, Mask>...};
}

template <class R>
R call(void* procedure, std::span<const Argument> arguments)
{
    static constexpr auto table = invokers<R>(std::make_integer_sequence<unsigned, 16>{});
    std::array<Argument, max_call_arguments> padded{};
    unsigned mask = 0;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        padded[i] = arguments[i];
        if (i < 4 && arguments[i].floating)
            mask |= 1u << i;
    }
    return table[mask](procedure, padded.data());
}

#else

// Every argument takes 4-byte stack words, a double two of them, and the
// procedure removes exactly its own words, so it is called through a
// procedure type with exactly the right number of words.
using Word = std::uint32_t;

inline constexpr std::size_t max_words = 2 * max_call_arguments;

template <std::size_t>
using WordParameter = Word;

template <class R, std::size_t... I>
R invoke(void* procedure, const Word* words, std::index_sequence<I...>)
{
    using Procedure = R(__stdcall*)(WordParameter<I>...);
    return reinterpret_cast<Procedure>(procedure)(words[I]...);
}

template <class R, std::size_t N>
R invoke_words(void* procedure, const Word* words)
{
    return invoke<R>(procedure, words, std::make_index_sequence<N>{});
}

template <class R, std::size_t... N>
constexpr auto invokers(std::index_sequence<N...>)
{
    return std::array<R (*)(void*, const Word*), sizeof...(N)>{&invoke_words<R, N>...};
}

template <class R>
R call(void* procedure, std::span<const Argument> arguments)
{
    static constexpr auto table = invokers<R>(std::make_index_sequence<max_words + 1>{});
    std::vector<Word> words;
    for (const Argument& a : arguments) {
        words.push_back(static_cast<Word>(a.bits));
        if (a.floating)
            words.push_back(static_cast<Word>(a.bits >> 32));
    }
    return table[words.size()](procedure, words.data());
}

#endif

template <class R>
R checked_call(void* procedure, std::span<const Argument> arguments)
{
    if (arguments.size() > max_call_arguments)
        throw std::invalid_argument("a procedure takes at most " + std::to_string(max_call_arguments) + " arguments");
    return call<R>(procedure, arguments);
}

}  // namespace

std::uintptr_t call_returning_integer(void* procedure, std::span<const Argument> arguments)
{
    return checked_call<std::uintptr_t>(procedure, arguments);
}

double call_returning_double(void* procedure, std::span<const Argument> arguments)
{
    return checked_call<double>(procedure, arguments);
}

}  // namespace host
