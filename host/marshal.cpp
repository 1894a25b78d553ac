#include "host/marshal.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

#include "host/dynamic_call.h"
#include "host/value_text.h"

namespace host {

namespace {

constexpr std::string_view known_letters = "ABCIJPR";
constexpr std::string_view trailing_marks = "!#$&";

std::optional<bool> logical_of(const OPER& value)
{
    if (value.xltype == xltypeStr) {
        std::string_view text = lumo::text_view(value);
        if (same_text(text, "TRUE") || same_text(text, "FALSE"))
            return same_text(text, "TRUE");
    }
    if (auto number = number_of(value))
        return *number != 0;
    return std::nullopt;
}

template <class Integer>
std::optional<Integer> integer_of(const OPER& value)
{
    auto number = number_of(value);
    if (!number)
        return std::nullopt;
    double whole = std::trunc(*number);
    if (whole < std::numeric_limits<Integer>::min() || whole > std::numeric_limits<Integer>::max())
        return std::nullopt;
    return static_cast<Integer>(whole);
}

Argument integer_argument(std::int64_t value)
{
    return {static_cast<std::uint64_t>(value), false};
}

Argument pointer_argument(const void* pointer)
{
    return {reinterpret_cast<std::uintptr_t>(pointer), false};
}

// What a call's arguments point to lives here until the call has returned.
struct Storage {
    std::deque<std::string> texts;
    std::deque<OPER> values;
};

std::optional<Argument> argument(char letter, const OPER& value, Storage& storage)
{
    switch (letter) {
    case 'A':
        if (auto logical = logical_of(value))
            return integer_argument(*logical ? 1 : 0);
        return std::nullopt;
    case 'B':
        if (auto number = number_of(value))
            return Argument{std::bit_cast<std::uint64_t>(*number), true};
        return std::nullopt;
    case 'C':
        if (auto text = value_text(value))
            return pointer_argument(storage.texts.emplace_back(std::move(*text)).c_str());
        return std::nullopt;
    case 'I':
        if (auto integer = integer_of<std::int16_t>(value))
            return integer_argument(*integer);
        return std::nullopt;
    case 'J':
        if (auto integer = integer_of<std::int32_t>(value))
            return integer_argument(*integer);
        return std::nullopt;
    default:  // P and R
        return pointer_argument(&storage.values.emplace_back(value));
    }
}

OPER returned_record(const XLOPER* record, Allocations& allocations)
{
    if (!record)
        return OPER(lumo::xlerr{xlerrNum});
    OPER value(without_free_bits(*record));
    if (record->xltype & xlbitXLFree)
        allocations.free(*record);
    return value;
}

OPER returned_text(const char* text)
{
    if (!text)
        return OPER(lumo::xlerr{xlerrNum});
    return text_value<XLOPER>(text);
}

OPER result_value(char letter, std::uintptr_t bits, Allocations& allocations)
{
    switch (letter) {
    case 'A':
        return OPER(static_cast<std::int16_t>(bits) != 0);
    case 'C':
        return returned_text(reinterpret_cast<const char*>(bits));
    case 'I':
        return OPER(static_cast<double>(static_cast<std::int16_t>(bits)));
    case 'J':
        return OPER(static_cast<double>(static_cast<std::int32_t>(bits)));
    default:  // P and R
        return returned_record(reinterpret_cast<const XLOPER*>(bits), allocations);
    }
}

}  // namespace

Signature signature(std::string_view type_text)
{
    while (!type_text.empty() && trailing_marks.find(type_text.back()) != std::string_view::npos)
        type_text.remove_suffix(1);
    if (type_text.empty())
        throw std::invalid_argument("an empty type text names no return type");
    for (char letter : type_text) {
        if (known_letters.find(letter) == std::string_view::npos)
            throw std::invalid_argument(std::string("type letter '") + letter + "' of type text \"" +
                                        std::string(type_text) + "\" is not one the stand-in can pass");
    }
    return {type_text.front(), std::vector<char>(type_text.begin() + 1, type_text.end())};
}

OPER call_registered(const Registration& registration, const std::vector<OPER>& values, Allocations& allocations)
{
    Signature s = signature(registration.type_text);
    if (values.size() > s.arguments.size())
        return OPER(lumo::xlerr{xlerrValue});
    Storage storage;
    std::vector<Argument> arguments;
    for (std::size_t i = 0; i < s.arguments.size(); ++i) {
        auto a = argument(s.arguments[i], i < values.size() ? values[i] : missing<XLOPER>(), storage);
        if (!a)
            return OPER(lumo::xlerr{xlerrValue});
        arguments.push_back(*a);
    }
    if (s.result == 'B')
        return OPER(call_returning_double(registration.address, arguments));
    return result_value(s.result, call_returning_integer(registration.address, arguments), allocations);
}

}  // namespace host
