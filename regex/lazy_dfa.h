// Yes-or-no answers without backtracking: whether the whole subject matches a pattern (regex_match) and whether a
// search finds any match (regex_search), by a deterministic automaton built lazily, a state and a transition at a
// time, from the facility's own compiled automaton, over classes of characters that its matchers cannot tell apart.
//
// Why the answers are the facility's. Without back-references and lookaheads (a regular pattern), the facility's
// depth-first matcher tries every path through its automaton but one that enters a repetition's body a third time at
// the same position; every state such a path reaches is reached by a path without the repeat, so the facility
// finds a match exactly when some path reaches its accepting state, which is what the automaton below computes. Its
// assertions depend on the position alone: ^ and $ on the characters around it and on not_bol and not_eol, \b and
// \B on them and on not_bow and not_eow, and each search from a later start position sees the character before it
// (the facility sets its match_prev_avail there) but keeps not_bol, not_bow and not_null for that start position.
// A pattern with a back-reference or a lookahead is refused: the facility answers it.
//
// Where the facility's match ends, too, when no repetition's body can match an empty text: then the matcher tries
// the paths in a fixed order (a greedy repetition's body before what follows it, a lazy one's after, an
// alternative's left side first) and takes the first to reach its accepting state, so a walk whose states keep
// that order, and drop what comes after a path that has reached it, ends with the matcher's match.
//
// The automaton is shared by every thread that matches with the pattern. A walk reads its transitions and the
// classes of characters without a lock; what is missing is added under one. Its size is bounded: a call that would
// need more states, classes or work than the bound allows is answered by the facility.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "regex/facility_hooks.h"
#include "regex/step_budget.h"

namespace regex {

// What a walk asks: whether the whole subject matches, whether some part of it does, how far the facility's paths
// through it go (LazyDfa::longest_path), or where the match that its matcher finds from a position ends
// (LazyDfa::first_match).
enum class Question { whole, any, paths, end };

// Whether a pattern has neither back-references nor lookaheads, so that an automaton answers for it.
template <class C>
bool is_regular(const BasicRegex<C>& pattern);

template <class C>
class LazyDfa {
public:
    // The pattern, which must outlive the automaton, is regular.
    explicit LazyDfa(const BasicRegex<C>& pattern);
    ~LazyDfa();
    LazyDfa(const LazyDfa&) = delete;
    LazyDfa& operator=(const LazyDfa&) = delete;

    // The facility's answer to the question under its flags, or none when the call would take the automaton past
    // its bounds. Every character walked spends a step of the budget, and every state the automaton examines to add
    // a transition another, so that Esc stops a walk as it stops the facility.
    std::optional<bool> answer(Question question, std::basic_string_view<C> subject,
                               std::regex_constants::match_flag_type flags, StepBudget& budget) const;
    // The same for a subject that ends at its first null character, read no further than the answer needs.
    std::optional<bool> answer(Question question, const C* subject, std::regex_constants::match_flag_type flags,
                               StepBudget& budget) const;

    class Attempts;

    // The most characters that one of the facility's paths reads, from a start position where a search of the
    // subject under flags tries its matcher: a bound on how deep its matcher goes. In a subject of passing_pays
    // characters or more the search that asks the automaton (regex/facility_hooks.h) tries it only where a match
    // begins, and the walk passes over text where none does; in a shorter one, from any start position. None past
    // the automaton's bounds, or when the walk would read more than most_read characters.
    std::optional<std::size_t> longest_path(std::basic_string_view<C> subject,
                                            std::regex_constants::match_flag_type flags, std::ptrdiff_t most_read,
                                            StepBudget& budget) const;

    // How far the facility's matcher may read from start, a position within [first, last) searched under flags
    // (which have match_prev_avail there when start is past first): the position of the character at which every
    // path from start has failed, or last. None when the walk would take the automaton past its bounds.
    std::optional<const C*> reach(const C* first, const C* start, const C* last,
                                  std::regex_constants::match_flag_type flags, StepBudget& budget) const;

    // Whether first_match can tell where the facility's matches end: whether its matcher tries the paths through its
    // automaton in the order in which the walk orders them, which holds unless a repetition's body can match
    // without reading a character (the facility enters such a body again at the same position).
    bool knows_ends() const { return knows_ends_; }

    // Where a match lies; begin is nullptr for none.
    struct Place {
        const C* begin = nullptr;
        const C* end = nullptr;
    };

    // The first match of a search of [first, last) under flags (Attempts::first_match), a search of its own as the
    // facility makes it: under match_prev_avail, which says that first has a character before it, not_bol and
    // not_bow do not hold. None when the automaton does not know ends, or the walks would take it past its bounds.
    std::optional<Place> first_match(const C* first, const C* last, std::regex_constants::match_flag_type flags,
                                     StepBudget& budget) const;

    // The shortest subject that a search passes over parts of (Attempts) rather than walks whole: the passing
    // costs more than it saves on a short cell.
    static constexpr std::ptrdiff_t passing_pays = 64;

    // The bounds. A class of characters is a transition's column; the last column is the end of the subject.
    static constexpr int max_classes = 63;
    static constexpr std::size_t max_states = 512;
    // The states of the facility's automaton examined to add transitions within one call.
    static constexpr std::int64_t max_work = 1'000'000;

private:
    struct Row;
    struct Variant;

    using Nfa = std::__detail::_NFA<traits<C>>;

    // A class of characters: which matchers hold its characters, a bit each, and what the assertions see in them.
    struct Class {
        std::vector<std::uint32_t> bits;
        bool word;
        bool line_terminator;
    };

    struct Page;

    struct Tables;
    static int class_of(const Tables& tables, std::uint32_t unit);
    int add_class(Tables& tables, std::uint32_t unit) const;
    // Whether no matcher of the pattern holds the character, so that no path reads it.
    bool unread(Tables& tables, C c) const;
    Variant& variant(Tables& tables, Question question, std::regex_constants::match_flag_type flags) const;
    Variant& added_variant(Tables& tables, std::size_t index, Question question,
                           std::regex_constants::match_flag_type flags) const;
    bool body_may_be_empty(std::__detail::_StateIdT repeat) const;
    const Row* add_transition(Tables& tables, Variant& variant, const Row& from, int column,
                              std::int64_t& work) const;
    std::vector<std::uint32_t> signature(C c) const;
    bool word(C c) const;
    // The state a state's column leads to, added when missing; none when the bounds refuse it.
    const Row* next(Tables& tables, Variant& variant, const Row* row, int column, StepBudget& budget,
                    std::int64_t& work) const;
    const Row* grown(Tables& tables, Variant& variant, const Row& row, int column, StepBudget& budget,
                     std::int64_t& work) const;
    // The column of a character; none past the bounds.
    int column_of(Tables& tables, C c) const;
    // The state a state leads to by a character, added when missing; none when the bounds refuse it.
    const Row* stepped(Tables& tables, Variant& variant, const Row* row, C c, StepBudget& budget,
                       std::int64_t& work) const;
    // answer's walk from p, up to where ended(p) says the subject ends.
    template <class Ended>
    std::optional<bool> walked(Question question, const C* p, Ended ended, std::regex_constants::match_flag_type flags,
                               StepBudget& budget) const;
    // Where a walk from p, within [first, last) searched under flags, begins.
    const Row* start_row(const Variant& variant, const C* first, const C* p,
                         std::regex_constants::match_flag_type flags) const;

    const Nfa& nfa_;
    bool multiline_;
    bool has_word_boundary_;
    bool has_line_assertion_;
    bool knows_ends_;
    // The states that test a character, and each state's place among them.
    std::vector<std::__detail::_StateIdT> matchers_;
    std::vector<int> matcher_index_;
    typename traits<C>::char_class_type word_class_;

    // What the automaton has grown, made when a walk first needs it: a pattern that is never asked, or is not
    // regular, holds none.
    mutable std::atomic<Tables*> tables_{nullptr};
    Tables& tables() const;
    Tables& made_tables() const;
};

// The questions of one search, which asks at one start position after another whether the facility's matcher finds
// a match beginning there (its attempt at a position, as under match_continuous), within the bounds of one call for
// the whole search. The answer at a position is the facility's, so that a search need not try its matcher where the
// answer is no, and will find the match it tries where the answer is yes. The walks from neighbouring positions
// often meet: a walk that reaches the state that the walk before it had at the same position, which found no match,
// ends there, so that a search over a long subject reads most characters once or twice, not once per walk.
template <class C>
class LazyDfa<C>::Attempts {
public:
    // A search of [first, last) under flags, which has match_prev_avail at every position past the first.
    Attempts(const LazyDfa& dfa, const C* first, const C* last, std::regex_constants::match_flag_type flags,
             StepBudget& budget);

    // The first position from the search's first on (the first alone under match_continuous) where a match
    // begins, the search's flags there being flags with match_prev_avail past the first; nullptr when there is
    // none. Past the first, only the positions where the pattern's start positions (regex/start_positions.h) say
    // that a match may begin are asked. None when a walk would take the automaton past its bounds.
    std::optional<const C*> first_start();
    // Whether a match begins anywhere, as far as first_start's search needs to read to tell.
    std::optional<bool> any_match();
    // The first match: where first_start finds it to begin, and where it ends, the end of the first path from there,
    // in the order in which the facility's matcher tries them, that reaches its accepting state; by walks of ends,
    // the automaton that asks where a match ends under the search's flags. None past the automaton's bounds.
    std::optional<Place> first_match(Variant& ends);
    // The longest run of characters after each of which some path of the facility's is alive, over the whole
    // subject, passing over text where no match begins; none when that would read more than most_read characters.
    std::optional<std::size_t> longest_run(std::ptrdiff_t most_read);

private:
    // Where the earliest match begins at the soonest: the last position before the earliest end of any match at
    // which no path from an earlier start position is alive, by one walk of the automaton of the whole search;
    // nullptr when there is no match.
    std::optional<const C*> region_of_first_match();
    // The first position from from on where a match begins, by a walk from each position the start positions allow.
    std::optional<const C*> first_start_from(const C* from);
    // The same, and where that match ends, by walks of ends.
    std::optional<Place> first_match_from(Variant& ends, const C* from);
    // Where a walk goes on from p, where no path is alive: p, or past text where no match begins (by the start
    // positions and by past_unread); nullptr when none begins from p on.
    const C* passed_over(const C* p);
    // Where a match may begin at the soonest from p, where no path is alive, by the characters every match holds
    // (regex/start_positions.h): past the last character that no path reads before the next place of one of them;
    // nullptr when one of them is not in the rest of the subject.
    const C* past_unread(const C* p);

    // The state a walk that found no match had at a position, kept for a few positions back.
    struct Passed {
        const C* position = nullptr;
        const Row* row = nullptr;
    };
    static constexpr std::size_t passed_positions = 32;

    const LazyDfa& dfa_;
    Tables& tables_;
    Variant& variant_;
    // The automaton of the whole search, which begins a path at every position.
    Variant& search_;
    const C* first_;
    const C* last_;
    std::regex_constants::match_flag_type flags_;
    StepBudget& budget_;
    std::int64_t work_ = 0;
    // By position, modulo their number.
    std::array<Passed, passed_positions> passed_{};
    // The character every match holds that the search looks for, the one whose next place was the farthest when
    // first asked; that place, and the start of the characters before it known to be read by some path.
    const C* required_at_ = nullptr;
    const C* read_from_ = nullptr;
    std::optional<C> required_;
};

extern template bool is_regular(const BasicRegex<char>&);
extern template bool is_regular(const BasicRegex<wchar_t>&);
extern template class LazyDfa<char>;
extern template class LazyDfa<wchar_t>;

}  // namespace regex
