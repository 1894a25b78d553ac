#include "regex/facility_hooks.h"
#include "regex/pattern_analysis.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>
#include <vector>

namespace regex {

namespace {

using std::__detail::_StateIdT;

template <class C>
using Automaton = std::__detail::_NFA<traits<C>>;

// The matcher of a literal character compiled with regard to case, which matches that character alone.
template <class C>
using LiteralMatcher = std::__detail::_CharMatcher<traits<C>, false, false>;

// A character's literal matcher, if the state matches with one.
template <class C>
const LiteralMatcher<C>* literal(const Automaton<C>& automaton, _StateIdT state)
{
    const auto& s = automaton[static_cast<std::size_t>(state)];
    if (s._M_opcode() != std::__detail::_S_opcode_match)
        return nullptr;
    return s._M_get_matcher().template target<LiteralMatcher<C>>();
}

// Calls visit for each state that a state leads to within the match itself: a lookahead's own automaton (its
// alternative) reads text that is no part of the match, so it is left out, and the accepting state leads nowhere.
template <class C, class Visit>
void successors(const Automaton<C>& automaton, _StateIdT state, Visit visit)
{
    const auto& s = automaton[static_cast<std::size_t>(state)];
    switch (s._M_opcode()) {
    case std::__detail::_S_opcode_alternative:
    case std::__detail::_S_opcode_repeat:
        visit(s._M_next);
        visit(s._M_alt);
        break;
    case std::__detail::_S_opcode_accept:
        break;
    default:
        visit(s._M_next);
    }
}

// Whether a path from a state reaches a state that goal tells, without passing the avoided state.
template <class C, class Goal>
bool reaches_without(const Automaton<C>& automaton, _StateIdT from, _StateIdT avoided, Goal goal)
{
    std::vector<bool> seen(automaton.size());
    std::vector<_StateIdT> todo{from};
    while (!todo.empty()) {
        const _StateIdT state = todo.back();
        todo.pop_back();
        if (state < 0 || state == avoided || seen[static_cast<std::size_t>(state)])
            continue;
        seen[static_cast<std::size_t>(state)] = true;
        if (goal(state))
            return true;
        successors(automaton, state, [&](_StateIdT next) { todo.push_back(next); });
    }
    return false;
}

// Whether a path from the start reaches the accepting state without passing the avoided state.
template <class C>
bool accepts_without(const Automaton<C>& automaton, _StateIdT avoided)
{
    return reaches_without(automaton, automaton._M_start(), avoided, [&](_StateIdT state) {
        return automaton[static_cast<std::size_t>(state)]._M_opcode() == std::__detail::_S_opcode_accept;
    });
}

// The literal characters that every path to the accepting state passes, so that every match holds them: those
// of the first few literals of the pattern, which bound the cost of a long one, and a few of them at most, each of
// which a search looks for.
template <class C>
void keep_required(StartPositions<C>& starts, const Automaton<C>& automaton)
{
    constexpr int literals_tried = 16;
    constexpr std::size_t most_kept = 3;
    int tried = 0;
    for (std::size_t state = 0; state < automaton.size() && tried < literals_tried; ++state) {
        const auto* matcher = literal(automaton, static_cast<_StateIdT>(state));
        if (!matcher)
            continue;
        ++tried;
        auto& required = starts.required;
        if (std::find(required.begin(), required.end(), matcher->_M_ch) == required.end() &&
            !accepts_without(automaton, static_cast<_StateIdT>(state))) {
            required.push_back(matcher->_M_ch);
            if (required.size() == most_kept)
                return;
        }
    }
}

// Adds what the matcher of a state that may read a match's first character accepts: a literal its character, any
// other the characters below 256 it accepts and, for wide text, the state itself for the units above (a bracket that
// costs extra steps, regex/facility_hooks.h, every character).
template <class C>
void add_first(StartPositions<C>& starts, const Automaton<C>& automaton, _StateIdT state)
{
    if (const auto* matcher = literal(automaton, state)) {
        const std::uint32_t code = unit_code(matcher->_M_ch);
        if (code < starts.low.size())
            starts.low[code] = true;
        else
            starts.high_units.push_back(matcher->_M_ch);
        return;
    }
    if constexpr (sizeof(C) > 1) {
        const auto& extra_steps = automaton._M_traits.extra_steps;
        if (!extra_steps.empty() && extra_steps[static_cast<std::size_t>(state)] != 0) {
            // Asking such a bracket here would cost its extra steps unspent, and about 256 characters as much as
            // compiling it, or more: it may begin a match with any character.
            starts.low.fill(true);
            return;
        }
        starts.high_states.push_back(state);
    }
    const auto& matcher = automaton[static_cast<std::size_t>(state)]._M_get_matcher();
    for (std::size_t code = 0; code < starts.low.size(); ++code)
        starts.low[code] = starts.low[code] || matcher(static_cast<C>(code));
}

// A state that reads a match's character at some offset: a matcher, or a back-reference to a group of a known
// width, with the characters it reads after this one.
struct Reader {
    _StateIdT state;
    std::size_t after = 0;
};

// How reading_states walks: from a match's first character or a later one; passing a back-reference to a group of
// a known width as a reader of that many characters, or not (a path that meets one cannot be told); and ending
// paths at a stop (the end of a group being measured), if there is one.
struct Walk {
    bool first_character = false;
    bool back_references = false;
    _StateIdT stop = -1;
};

// What reading_states finds: the states that read the next character, unless a path may read none (reaches the end
// of the pattern) or meets what the walk cannot pass (known is false); whether a ^ may hold at a match's first
// character after a line terminator (line_start); and whether a path reached the walk's stop.
struct Reading {
    bool known = true;
    bool line_start = false;
    bool stopped = false;
    std::vector<Reader> readers;
};

template <class C>
std::optional<std::size_t> back_reference_width(const Automaton<C>& automaton, _StateIdT back_reference);

// The states that may read a match's character after the states todo. $, \b and lookaheads test without reading
// and are passed as if they held. A ^ before a match's first character holds past a search's first position only
// after a line terminator, in a multiline pattern (line_start is set, and the path is left); after a character it
// holds only after a line terminator, so only in a multiline pattern.
template <class C>
Reading reading_states(const Automaton<C>& automaton, std::vector<_StateIdT> todo, Walk walk)
{
    constexpr auto multiline = std::regex_constants::ECMAScript | std::regex_constants::multiline;
    const bool is_multiline = (automaton._M_options() & multiline) == multiline;
    Reading reading;
    std::vector<bool> seen(automaton.size());
    while (!todo.empty()) {
        const _StateIdT state = todo.back();
        todo.pop_back();
        if (state < 0 || seen[static_cast<std::size_t>(state)])
            continue;
        seen[static_cast<std::size_t>(state)] = true;
        if (state == walk.stop) {
            reading.stopped = true;
            continue;
        }
        const auto pass = [&] { successors(automaton, state, [&](_StateIdT next) { todo.push_back(next); }); };
        switch (automaton[static_cast<std::size_t>(state)]._M_opcode()) {
        case std::__detail::_S_opcode_match:
            reading.readers.push_back({state});
            break;
        case std::__detail::_S_opcode_backref: {
            const auto width =
                walk.back_references ? back_reference_width(automaton, state) : std::optional<std::size_t>();
            if (!width)
                return Reading{false, false, false, {}};
            if (*width == 0)
                pass();
            else
                reading.readers.push_back({state, *width - 1});
            break;
        }
        case std::__detail::_S_opcode_line_begin_assertion:
            if (walk.first_character)
                reading.line_start = reading.line_start || is_multiline;
            else if (is_multiline)
                pass();
            break;
        case std::__detail::_S_opcode_alternative:
        case std::__detail::_S_opcode_repeat:
        case std::__detail::_S_opcode_subexpr_begin:
        case std::__detail::_S_opcode_subexpr_end:
        case std::__detail::_S_opcode_line_end_assertion:
        case std::__detail::_S_opcode_word_boundary:
        case std::__detail::_S_opcode_subexpr_lookahead:
        case std::__detail::_S_opcode_dummy:
            pass();
            break;
        default:
            return Reading{false, false, false, {}};
        }
    }
    return reading;
}

// The states that read a match's character after the readers: each reader's next state, or a back-reference itself
// while it has characters to read.
template <class C>
Reading after(const Automaton<C>& automaton, const std::vector<Reader>& readers, Walk walk)
{
    std::vector<_StateIdT> next;
    std::vector<Reader> carried;
    for (const Reader& reader : readers) {
        if (reader.after > 0)
            carried.push_back({reader.state, reader.after - 1});
        else
            next.push_back(automaton[static_cast<std::size_t>(reader.state)]._M_next);
    }
    Reading reading = reading_states(automaton, std::move(next), walk);
    reading.readers.insert(reading.readers.end(), carried.begin(), carried.end());
    return reading;
}

// How many characters the group that a back-reference names has read whenever the back-reference is reached, if
// every time is the same, up to a few. A back-reference to a group that has not taken part fails in the facility,
// so only the group's own paths count, which must each read as many; but a path from the group's start to the
// back-reference that does not pass the group's end would see the start of one time and the end of an earlier one.
template <class C>
std::optional<std::size_t> back_reference_width(const Automaton<C>& automaton, _StateIdT back_reference)
{
    constexpr std::size_t most_width = 16;
    const std::size_t group = automaton[static_cast<std::size_t>(back_reference)]._M_backref_index;
    std::vector<_StateIdT> begins;
    std::vector<_StateIdT> ends;
    for (std::size_t state = 0; state < automaton.size(); ++state) {
        const auto& s = automaton[state];
        if (s._M_opcode() == std::__detail::_S_opcode_subexpr_begin && s._M_subexpr == group)
            begins.push_back(static_cast<_StateIdT>(state));
        else if (s._M_opcode() == std::__detail::_S_opcode_subexpr_end && s._M_subexpr == group)
            ends.push_back(static_cast<_StateIdT>(state));
    }
    if (begins.size() != 1 || ends.size() != 1 ||
        reaches_without(automaton, begins.front(), ends.front(),
                        [&](_StateIdT state) { return state == back_reference; }))
        return std::nullopt;
    const Walk walk{false, false, ends.front()};
    Reading reading = reading_states(automaton, {automaton[static_cast<std::size_t>(begins.front())]._M_next}, walk);
    for (std::size_t width = 0; width <= most_width && reading.known; ++width) {
        if (reading.stopped)
            return reading.readers.empty() ? std::optional<std::size_t>(width) : std::nullopt;
        reading = after(automaton, reading.readers, walk);
    }
    return std::nullopt;
}

// The most characters of a set kept for a search to ask about: beyond, asking costs more than it saves, as testing
// a character costs about what the facility's matcher spends to fail on one that cannot begin a match.
constexpr std::size_t most_characters = 192;

std::size_t count(const std::array<bool, 256>& set)
{
    return static_cast<std::size_t>(std::count(set.begin(), set.end(), true));
}

// The characters that may begin a match, if every path reads one first: kept for a search to ask about when they
// are few enough.
template <class C>
bool keep_first(StartPositions<C>& starts, const Automaton<C>& automaton, std::vector<Reader>& first)
{
    Reading reading = reading_states(automaton, {automaton._M_start()}, {true});
    if (!reading.known)
        return false;
    starts.after_line_break = reading.line_start;
    first = std::move(reading.readers);
    for (const Reader& reader : first)
        add_first(starts, automaton, reader.state);
    const std::size_t low = count(starts.low) + starts.high_units.size();
    const bool high_matchers = !starts.high_states.empty();
    starts.skips = low <= most_characters;
    starts.never = low == 0 && !high_matchers && !starts.after_line_break;
    if (low == 1 && !high_matchers) {
        starts.single = true;
        starts.single_unit = starts.high_units.empty()
                                 ? static_cast<C>(std::find(starts.low.begin(), starts.low.end(), true) -
                                                  starts.low.begin())
                                 : starts.high_units.front();
    }
    return true;
}

// The one character that the states reading a match's character at some distance all match, if they are literals
// of one character.
template <class C>
bool one_literal(const Automaton<C>& automaton, const std::vector<Reader>& reading, C& unit)
{
    if (reading.empty())
        return false;
    for (const Reader& reader : reading) {
        const auto* matcher = literal(automaton, reader.state);
        if (!matcher || matcher->_M_ch != literal(automaton, reading.front().state)->_M_ch)
            return false;
    }
    unit = literal(automaton, reading.front().state)->_M_ch;
    return true;
}

// The characters below 256 that may follow a match's first, second and third (regex/start_positions.h), as long
// as every match has that many more and they are few enough, and the first of them that is one literal character
// in every match, which a search looks for even where the characters before it are many. Not with a multiline ^
// first, whose positions are kept whatever follows them. Back-references are measured in a pattern of a few only:
// each measure walks the automaton some twenty times, and a long pattern may hold thousands.
template <class C>
void keep_following(StartPositions<C>& starts, const Automaton<C>& automaton, std::vector<Reader> reading)
{
    constexpr std::size_t offsets = 3;
    constexpr std::ptrdiff_t most_back_references = 4;
    if (starts.after_line_break)
        return;
    const Walk walk{false, std::count_if(automaton.begin(), automaton.end(), [](const auto& state) {
                               return state._M_opcode() == std::__detail::_S_opcode_backref;
                           }) <= most_back_references};
    bool few = true;
    for (std::size_t offset = 0; offset < offsets && (few || starts.distance == 0); ++offset) {
        Reading next = after(automaton, reading, walk);
        if (!next.known)
            return;
        if (starts.distance == 0 && one_literal(automaton, next.readers, starts.distance_unit))
            starts.distance = offset + 1;
        if (few) {
            StartPositions<C> read;
            for (const Reader& reader : next.readers) {
                if (automaton[static_cast<std::size_t>(reader.state)]._M_opcode() == std::__detail::_S_opcode_backref)
                    read.low.fill(true);  // any character the group read
                else
                    add_first(read, automaton, reader.state);
            }
            few = count(read.low) <= most_characters;
            if (few)
                starts.following.push_back(read.low);
        }
        if (next.readers.empty())
            return;  // nothing may follow: no match goes on
        reading = std::move(next.readers);
    }
}

// The first characters as ranges of codes, for a search to find with vector instructions (regex/vector_find.h): the
// ranges of those below 256 and, when wide units past 255 may begin a match, one of all those, which begins() then
// tells apart. Only where the search has no single character to find (a first one or one at a distance), without a
// multiline ^, and where a probe holds the ranges.
template <class C>
void keep_probe(StartPositions<C>& starts)
{
    if (!starts.skips || starts.never || starts.after_line_break || starts.single || starts.distance != 0)
        return;
    std::vector<Probe::Range> ranges;
    for (std::uint32_t code = 0; code < starts.low.size(); ++code) {
        if (!starts.low[code])
            continue;
        if (!ranges.empty() && ranges.back().low + ranges.back().width + 1 == code)
            ++ranges.back().width;
        else
            ranges.push_back({code, 0});
    }
    if constexpr (sizeof(C) > 1) {
        constexpr std::uint32_t most_code = std::numeric_limits<std::make_unsigned_t<C>>::max();
        if (!starts.high_units.empty() || !starts.high_states.empty())
            ranges.push_back({256, most_code - 256});
    }
    if (ranges.empty() || ranges.size() > Probe::most_ranges)
        return;
    std::copy(ranges.begin(), ranges.end(), starts.probe.ranges.begin());
    starts.probe.count = ranges.size();
}

// How a search finds where a match may begin. A single first character is found by find_unit, or as a pair with the
// character at the distance where the library's find is not the faster: glibc's wider vectors pass over the text
// between candidates sooner than SSE2 finds the pair.
template <class C>
Scan scan_of(const StartPositions<C>& starts)
{
    if (starts.never)
        return Scan::none;
    if (starts.after_line_break)
        return Scan::characters;
    if (starts.single)
        return starts.distance == 0 || library_finds_by_vectors<C> ? Scan::unit : Scan::pair;
    if (starts.distance != 0)
        return Scan::at_distance;
    return starts.probe.count != 0 ? Scan::ranges : Scan::characters;
}

}  // namespace

template <class C>
StartPositions<C> analysed(const Automaton<C>& automaton)
{
    StartPositions<C> starts;
    keep_required(starts, automaton);
    std::vector<Reader> first;
    if (keep_first(starts, automaton, first)) {
        keep_following(starts, automaton, std::move(first));
        starts.skips = starts.skips || starts.distance != 0;
    }
    keep_probe(starts);
    starts.scan = scan_of(starts);
    return starts;
}

template StartPositions<char> analysed(const Automaton<char>&);
template StartPositions<wchar_t> analysed(const Automaton<wchar_t>&);

}  // namespace regex
