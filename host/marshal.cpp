/*
 * Turns worksheet values into the machine words a registered procedure takes, and its answer back
 * into a value. call_registered reads the type text into letters and converts each value by its
 * letter; call_for_result then makes the call and reads the returned bits by the return letter.
 * Converted texts and records stay in call_registered's Storage, so the pointers passed remain
 * good until the answer has been copied.
 */
#include "host/marshal.h"

#include <bit>
#include <chrono>
#include <cmath>
#include <list>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

#include "host/dynamic_call.h"
#include "host/value_text.h"

namespace host {

namespace {

constexpr std::string_view trailing_marks = "!#$&";

struct KnownLetter {
    std::string_view code;
    Letter letter;
    bool narrow;
    bool wide;
};

// A code with '%' stands before the letter it begins with.
constexpr KnownLetter known_letters[] = {
    {"A", Letter::logical, true, true},
    {"B", Letter::number, true, true},
    {"C%", Letter::wide_text, false, true},
    {"C", Letter::text, true, false},
    {"D%", Letter::counted_wide_text, false, true},
    {"I", Letter::short_integer, true, true},
    {"J", Letter::integer, true, true},
    {"P", Letter::record, true, false},
    {"R", Letter::record, true, false},
    {"Q", Letter::record12, false, true},
    {"U", Letter::record12, false, true},
};

// The letter at the start of letters, which it leaves behind.
Letter next_letter(std::string_view& letters, std::string_view type_text, bool wide)
{
    for (const KnownLetter& known : known_letters) {
        if (!letters.starts_with(known.code))
            continue;
        if (!(wide ? known.wide : known.narrow))
            throw std::invalid_argument(std::string("type letter '") + std::string(known.code) + "' of type text \"" +
                                        std::string(type_text) + "\" is not one a " + (wide ? "wide" : "narrow") +
                                        " registration takes");
        // From "C%J" a wide registration takes C% and leaves "J" for the next call.
        letters.remove_prefix(known.code.size());
        return known.letter;
    }
    // Reached also by a '%' after a letter that takes none, and by a mark standing between
    // letters.
    throw std::invalid_argument(std::string("type letter '") + letters.front() + "' of type text \"" +
                                std::string(type_text) + "\" is not one the stand-in can pass");
}

// A text other than TRUE or FALSE is still tried as a number, and a number other than zero counts
// as TRUE.
std::optional<bool> logical_of(const XLOPER12& value)
{
    if (value.xltype == xltypeStr) {
        std::string text = *value_text(value);
        if (same_text(text, "TRUE") || same_text(text, "FALSE"))
            return same_text(text, "TRUE");
    }
    if (auto number = number_of(value))
        return *number != 0;
    return std::nullopt;
}

// The fraction is cut off toward zero before the range is checked: for 16 bits 32767.9 passes as
// 32767, while 32768 is refused.
template <class Integer>
std::optional<Integer> integer_of(const XLOPER12& value)
{
    auto number = number_of(value);
    if (!number)
        return std::nullopt;
    double whole = std::trunc(*number);
    if (whole < std::numeric_limits<Integer>::min() || whole > std::numeric_limits<Integer>::max())
        return std::nullopt;
    return static_cast<Integer>(whole);
}

// The value is sign-extended to 64 bits, so -1 becomes all ones. The flag is false for integers
// and pointers and true for a double.
Argument integer_argument(std::int64_t value)
{
    return {static_cast<std::uint64_t>(value), false};
}

Argument pointer_argument(const void* pointer)
{
    return {reinterpret_cast<std::uintptr_t>(pointer), false};
}

// What a call's arguments point to lives here until the call has returned.
// Lists, which allocate nothing until something is converted: most calls
// pass their values as they are.
struct Storage {
    // The arguments point into these elements, and a list never moves an element when another is
    // added. A vector would, taking the characters of short strings along.
    std::list<std::string> texts;
    std::list<std::u16string> wide_texts;
    std::list<OPER> records;
};

std::optional<Argument> text_argument(const XLOPER12& value, Storage& storage)
{
    auto text = value_text16(value);
    if (!text)
        return std::nullopt;
    std::string characters = narrow(*text);
    // The limit is checked on the narrowed text, whose length can differ from the number of UTF-16
    // units.
    if (characters.size() > lumo::limits<XLOPER>::maxchars)
        return std::nullopt;
    return pointer_argument(storage.texts.emplace_back(std::move(characters)).c_str());
}

std::optional<Argument> wide_text_argument(const XLOPER12& value, Storage& storage, bool counted)
{
    auto text = value_text16(value);
    if (!text)
        return std::nullopt;
    // The count goes in front as a character of its own: "ab" is passed as 2, a, b.
    if (counted)
        text->insert(text->begin(), static_cast<char16_t>(text->size()));
    return pointer_argument(storage.wide_texts.emplace_back(std::move(*text)).c_str());
}

std::optional<Argument> argument(Letter letter, const XLOPER12& value, Storage& storage)
{
    switch (letter) {
    case Letter::logical:
        if (auto logical = logical_of(value))
            return integer_argument(*logical ? 1 : 0);
        return std::nullopt;
    case Letter::number:
        // A double travels as its bit pattern, 1.0 as 0x3FF0000000000000, and the flag tells the
        // call to pass it as floating point.
        if (auto number = number_of(value))
            return Argument{std::bit_cast<std::uint64_t>(*number), true};
        return std::nullopt;
    case Letter::text:
        return text_argument(value, storage);
    case Letter::wide_text:
        return wide_text_argument(value, storage, false);
    case Letter::counted_wide_text:
        return wide_text_argument(value, storage, true);
    case Letter::short_integer:
        if (auto integer = integer_of<std::int16_t>(value))
            return integer_argument(*integer);
        return std::nullopt;
    case Letter::integer:
        if (auto integer = integer_of<std::int32_t>(value))
            return integer_argument(*integer);
        return std::nullopt;
    case Letter::record:
        // A narrow record is a converted copy, made only when the value fits the narrow width.
        if (!fits<XLOPER>(value))
            return std::nullopt;
        return pointer_argument(&storage.records.emplace_back(in_width<XLOPER>(value)));
    case Letter::record12:
        // The caller's own record is passed without a copy, so it has to outlive the call.
        return pointer_argument(&value);
    }
    return std::nullopt;
}

// Runs the module's code, adding how long it took to the total when there is one.
struct AddInClock {
    // Null when nobody wants the time; the clock is then not read at all. Times are added up, so a
    // call and the release of its result go into the same total.
    std::chrono::steady_clock::duration* total;

    template <class Code>
    auto time(Code code) const
    {
        if (!total)
            return code();
        const auto start = std::chrono::steady_clock::now();
        auto answer = code();
        *total += std::chrono::steady_clock::now() - start;
        return answer;
    }
};

// What a call needs besides its arguments.
struct CallContext {
    // The references must outlive the context, which call_registered builds for a single call.
    const Registration& registration;
    Allocations& allocations;
    AddInClock clock;
};

// Excel's copy of a record, then the record given back to whoever owns its
// memory: the stand-in for xlbitXLFree, the registered module for
// xlbitDLLFree.
template <class X>
OPER12 returned_record(X* record, const CallContext& context)
{
    if (!record)
        return OPER12(lumo::xlerr{xlerrNum});
    // The value has to be taken first, because the record's memory may be gone after either
    // release below. Its free bits are left out, since they concern the procedure's record and not
    // this copy.
    OPER12 value = in_width<XLOPER12>(without_free_bits(*record));
    if (record->xltype & xlbitXLFree)
        context.allocations.free(*record);
    // Without an auto_free procedure the record stays with the module, and the value is returned
    // all the same.
    if ((record->xltype & xlbitDLLFree) && context.registration.auto_free) {
        const Argument freed[] = {pointer_argument(record)};
        // The release has no result of interest; it is called in the integer form because time
        // needs an answer to hold, and that is dropped.
        context.clock.time([&] { return call_returning_integer(context.registration.auto_free, freed); });
    }
    return value;
}

// A null pointer answers #NUM!, while a text longer than a narrow record can hold answers #VALUE!.
OPER12 returned_text(const char* text)
{
    if (!text)
        return OPER12(lumo::xlerr{xlerrNum});
    std::string_view characters(text);
    if (characters.size() > lumo::limits<XLOPER>::maxchars)
        return OPER12(lumo::xlerr{xlerrValue});
    return text_value<XLOPER12>(widen(characters));
}

OPER12 returned_wide_text(const XCHAR* text, bool counted)
{
    if (!text)
        return OPER12(lumo::xlerr{xlerrNum});
    // A counted text such as 2, a, b is read by its count and may contain null characters; a
    // terminated one ends at the first null.
    return text_value<XLOPER12>(counted ? std::u16string_view(text + 1, text[0]) : std::u16string_view(text));
}

OPER12 call_for_result(Letter result, std::span<const Argument> arguments, const CallContext& context)
{
    void* const procedure = context.registration.address;
    // Calling conventions return a double in another register than integers and pointers, so it
    // needs a call form of its own.
    if (result == Letter::number)
        return OPER12(context.clock.time([&] { return call_returning_double(procedure, arguments); }));
    std::uintptr_t bits = context.clock.time([&] { return call_returning_integer(procedure, arguments); });
    switch (result) {
    case Letter::logical:
        // Only the low 16 bits belong to a short, and the rest may hold leftovers: 0x12340000 is
        // FALSE here. The integer cases below narrow for the same reason, and 0xFFFF as a short
        // becomes -1.
        return OPER12(static_cast<std::int16_t>(bits) != 0);
    case Letter::text:
        return returned_text(reinterpret_cast<const char*>(bits));
    case Letter::wide_text:
        return returned_wide_text(reinterpret_cast<const XCHAR*>(bits), false);
    case Letter::counted_wide_text:
        return returned_wide_text(reinterpret_cast<const XCHAR*>(bits), true);
    case Letter::short_integer:
        return OPER12(static_cast<double>(static_cast<std::int16_t>(bits)));
    case Letter::integer:
        return OPER12(static_cast<double>(static_cast<std::int32_t>(bits)));
    case Letter::record:
        return returned_record(reinterpret_cast<XLOPER*>(bits), context);
    default:  // record12; a number was answered above
        return returned_record(reinterpret_cast<XLOPER12*>(bits), context);
    }
}

}  // namespace

// Only marks at the very end are split off: "JQ$" gives "JQ" and "$". Both parts are views into
// the caller's text.
TypeText split_marks(std::string_view type_text)
{
    std::size_t end = type_text.size();
    while (end > 0 && trailing_marks.find(type_text[end - 1]) != std::string_view::npos)
        --end;
    return {type_text.substr(0, end), type_text.substr(end)};
}

// The first letter is the return type: "BBIJ" answers a number and takes a number, a 16-bit and a
// 32-bit integer.
Signature signature(std::string_view type_text, bool wide)
{
    std::string_view letters = split_marks(type_text).letters;
    if (letters.empty())
        throw std::invalid_argument("an empty type text names no return type");
    std::string_view rest = letters;
    Signature s{next_letter(rest, letters, wide), {}};
    while (!rest.empty())
        s.arguments.push_back(next_letter(rest, letters, wide));
    return s;
}

OPER12 call_registered(const Registration& registration, std::span<const XLOPER12* const> values,
                       Allocations& allocations, std::chrono::steady_clock::duration* time_in_addin)
{
    Signature s = signature(registration.type_text, registration.wide);
    if (values.size() > s.arguments.size())
        return OPER12(lumo::xlerr{xlerrValue});
    // Record letters of the wide kind point straight at this value, so it must live until the call
    // has returned.
    const OPER12 left_out = missing<XLOPER12>();
    Storage storage;
    std::vector<Argument> arguments;
    // The loop follows the signature and not the values, so the procedure gets its full number of
    // arguments even when fewer were given.
    for (std::size_t i = 0; i < s.arguments.size(); ++i) {
        auto a = argument(s.arguments[i], i < values.size() ? *values[i] : left_out, storage);
        if (!a)
            return OPER12(lumo::xlerr{xlerrValue});
        arguments.push_back(*a);
    }
    return call_for_result(s.result, arguments, {registration, allocations, AddInClock{time_in_addin}});
}

}  // namespace host
