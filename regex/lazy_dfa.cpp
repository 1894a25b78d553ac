#include "regex/lazy_dfa.h"

#include <algorithm>

namespace regex {

namespace {

namespace rc = std::regex_constants;
using std::__detail::_StateIdT;

constexpr std::uint8_t no_class = 0xFF;
// The most steps of a walk over a subject left unspent, some microseconds' worth.
constexpr std::ptrdiff_t spent_together = 4096;
// The fewest characters that a search looks ahead for a required one to pass over.
constexpr std::ptrdiff_t passed_over_length = 32;
constexpr char word_class_name[] = "w";

// Where the automaton stands between two characters: what the character before says, and whether a search
// starts here.
struct Context {
    bool begins;
    bool has_prev;
    bool prev_word;
    bool prev_line_terminator;
};

// The character after the position, or the end of the subject.
struct Ahead {
    bool end;
    bool word;
    bool line_terminator;
};

}  // namespace

template <class C>
struct LazyDfa<C>::Page {
    Page()
    {
        for (auto& entry : entries)
            entry.store(no_class, std::memory_order_relaxed);
    }
    std::array<std::atomic<std::uint8_t>, 256> entries;
};

// A state: the state each class's column leads to, and the end's, the last; none while not yet known, added under
// the mutex. A walk follows one pointer a character.
template <class C>
struct LazyDfa<C>::Row {
    mutable std::array<std::atomic<const Row*>, max_classes + 1> next{};
    // The states of the facility's automaton that follow a character matched, in order.
    std::vector<_StateIdT> kernel;
    Context context;
    // Whether the kernel is empty: no path that began before goes on.
    bool idle = true;
    // Where the walk asks where a match ends: whether the first path to reach the accepting state, in the order in
    // which the facility's matcher tries them, reached it before the character that led here. The kernel holds the
    // paths tried before that one, and none tried after it.
    bool ended = false;
};

// The automaton of one question under one set of flags.
template <class C>
struct LazyDfa<C>::Variant {
    Question question;
    rc::match_flag_type flags;
    // Where a walk ends, with or without a match.
    Row matched;
    Row unmatched;
    // Where a walk begins: at the start of the subject, or past a character that is a word character (1), a line
    // terminator (2), both or neither, as far as the pattern's assertions tell them apart.
    Row start;
    std::array<Row, 4> after;
    // Under the mutex.
    std::vector<std::unique_ptr<Row>> owned;
    std::map<std::vector<_StateIdT>, const Row*> rows;
    std::vector<char> visited;
    std::vector<_StateIdT> stack;
};

template <class C>
struct LazyDfa<C>::Tables {
    ~Tables()
    {
        for (auto& page : pages)
            delete page.load(std::memory_order_relaxed);
        for (auto& variant : variants)
            delete variant.load(std::memory_order_relaxed);
    }

    std::mutex mutex;
    // The class of each UTF-16 unit: the first 256 in the tables themselves, which most text reads, the others in
    // pages of 256 units made when first needed.
    Page low;
    std::array<std::atomic<Page*>, 256> pages{};
    // By class, set before the class's first character names it: whether no matcher holds its characters.
    std::array<std::atomic<bool>, max_classes> unread{};
    std::array<std::atomic<Variant*>, 256> variants{};
    // Under the mutex.
    std::vector<Class> classes;
    std::map<std::vector<std::uint32_t>, int> class_numbers;
    std::size_t states = 0;
};

template <class C>
bool is_regular(const BasicRegex<C>& pattern)
{
    const auto& nfa = automaton_of(pattern);
    return std::none_of(nfa.begin(), nfa.end(), [](const auto& state) {
        return state._M_opcode() == std::__detail::_S_opcode_backref ||
               state._M_opcode() == std::__detail::_S_opcode_subexpr_lookahead;
    });
}

template <class C>
LazyDfa<C>::LazyDfa(const BasicRegex<C>& pattern)
    : nfa_(automaton_of(pattern)),
      multiline_((nfa_._M_options() & rc::multiline) != 0),
      has_word_boundary_(false),
      has_line_assertion_(false),
      knows_ends_(true),
      word_class_(nfa_._M_traits.lookup_classname(word_class_name, word_class_name + 1))
{
    using namespace std::__detail;
    matcher_index_.assign(nfa_.size(), -1);
    for (std::size_t s = 0; s < nfa_.size(); ++s) {
        switch (nfa_[s]._M_opcode()) {
        case _S_opcode_word_boundary:
            has_word_boundary_ = true;
            break;
        case _S_opcode_line_begin_assertion:
        case _S_opcode_line_end_assertion:
            has_line_assertion_ = true;
            break;
        case _S_opcode_match:
            matcher_index_[s] = static_cast<int>(matchers_.size());
            matchers_.push_back(static_cast<_StateIdT>(s));
            break;
        default:
            break;
        }
    }
    for (std::size_t s = 0; s < nfa_.size() && knows_ends_; ++s) {
        if (nfa_[s]._M_opcode() == _S_opcode_repeat && body_may_be_empty(static_cast<_StateIdT>(s)))
            knows_ends_ = false;
    }
}

template <class C>
bool LazyDfa<C>::body_may_be_empty(std::__detail::_StateIdT repeat) const
{
    // Whether the repetition is reached again from its body by states that read nothing, whatever the assertions
    // on the way say.
    using namespace std::__detail;
    std::vector<char> seen(nfa_.size());
    std::vector<_StateIdT> stack{nfa_[static_cast<std::size_t>(repeat)]._M_alt};
    while (!stack.empty()) {
        const _StateIdT s = stack.back();
        stack.pop_back();
        if (s == repeat)
            return true;
        if (s < 0 || seen[static_cast<std::size_t>(s)])
            continue;
        seen[static_cast<std::size_t>(s)] = 1;
        const auto& state = nfa_[static_cast<std::size_t>(s)];
        switch (state._M_opcode()) {
        case _S_opcode_alternative:
        case _S_opcode_repeat:
            stack.push_back(state._M_alt);
            stack.push_back(state._M_next);
            break;
        case _S_opcode_subexpr_begin:
        case _S_opcode_subexpr_end:
        case _S_opcode_line_begin_assertion:
        case _S_opcode_line_end_assertion:
        case _S_opcode_word_boundary:
            stack.push_back(state._M_next);
            break;
        default:
            break;
        }
    }
    return false;
}

template <class C>
LazyDfa<C>::~LazyDfa()
{
    delete tables_.load(std::memory_order_relaxed);
}

// Inline in every question: every call but a pattern's first finds the tables made.
template <class C>
[[gnu::always_inline]] inline auto LazyDfa<C>::tables() const -> Tables&
{
    if (Tables* made = tables_.load(std::memory_order_acquire))
        return *made;
    return made_tables();
}

template <class C>
[[gnu::noinline]] auto LazyDfa<C>::made_tables() const -> Tables&
{
    auto fresh = std::make_unique<Tables>();
    Tables* expected = nullptr;
    if (tables_.compare_exchange_strong(expected, fresh.get(), std::memory_order_acq_rel))
        return *fresh.release();
    return *expected;
}

template <class C>
bool LazyDfa<C>::word(C c) const
{
    return nfa_._M_traits.isctype(c, word_class_);
}

// Which matchers hold the character, and what the assertions ask of it, as bits.
template <class C>
std::vector<std::uint32_t> LazyDfa<C>::signature(C c) const
{
    std::vector<std::uint32_t> bits((matchers_.size() + 2 + 31) / 32);
    auto set = [&](std::size_t bit) { bits[bit / 32] |= std::uint32_t{1} << (bit % 32); };
    for (std::size_t m = 0; m < matchers_.size(); ++m) {
        if (nfa_[matchers_[m]]._M_matches(c))
            set(m);
    }
    if (has_word_boundary_ && word(c))
        set(matchers_.size());
    if (multiline_ && has_line_assertion_ && is_line_terminator(c))
        set(matchers_.size() + 1);
    return bits;
}

template <class C>
int LazyDfa<C>::class_of(const Tables& t, std::uint32_t unit)
{
    const Page* page = unit < 256 ? &t.low : t.pages[unit >> 8].load(std::memory_order_acquire);
    if (!page)
        return -1;
    // A class's number is all a walk reads of it; what the number stands for is read under the mutex.
    const std::uint8_t number = page->entries[unit & 0xFF].load(std::memory_order_relaxed);
    return number == no_class ? -1 : number;
}

template <class C>
int LazyDfa<C>::add_class(Tables& t, std::uint32_t unit) const
{
    std::lock_guard lock(t.mutex);
    Page* page = unit < 256 ? &t.low : t.pages[unit >> 8].load(std::memory_order_relaxed);
    if (!page) {
        page = new Page;
        t.pages[unit >> 8].store(page, std::memory_order_release);
    }
    const C c = static_cast<C>(unit);
    auto [it, added] = t.class_numbers.try_emplace(signature(c), static_cast<int>(t.classes.size()));
    if (added) {
        if (t.classes.size() == max_classes) {
            t.class_numbers.erase(it);
            return -1;
        }
        t.classes.push_back({it->first, word(c), is_line_terminator(c)});
        bool held = false;
        for (std::size_t m = 0; m < matchers_.size(); ++m)
            held = held || ((it->first[m / 32] >> (m % 32)) & 1) != 0;
        t.unread[static_cast<std::size_t>(it->second)].store(!held, std::memory_order_relaxed);
    }
    page->entries[unit & 0xFF].store(static_cast<std::uint8_t>(it->second), std::memory_order_release);
    return it->second;
}

// A variant's index: the flags that tell variants apart, as the facility's bits have them, and for a search
// whether it is continuous, with the question in the lowest bit none of them has. A mask, not a loop over the
// flags, as every call computes it.
namespace {

constexpr std::size_t told_apart =
    rc::match_not_bol | rc::match_not_eol | rc::match_not_bow | rc::match_not_eow | rc::match_not_null;
constexpr std::size_t of_search = told_apart | rc::match_continuous;
constexpr std::size_t search_bit = ~of_search & (of_search + 1);
constexpr std::size_t paths_bit = ~(of_search | search_bit) & ((of_search | search_bit) + 1);
// A walk that asks where a match ends begins at one position.
constexpr std::size_t end_bits = search_bit | paths_bit;

}  // namespace

template <class C>
[[gnu::always_inline]] inline typename LazyDfa<C>::Variant& LazyDfa<C>::variant(Tables& t, Question question,
                                                                                rc::match_flag_type flags) const
{
    static_assert((of_search | end_bits) < std::tuple_size_v<decltype(t.variants)>);
    const std::size_t index = question == Question::whole ? flags & told_apart
                              : question == Question::any ? (flags & of_search) | search_bit
                              : question == Question::paths ? (flags & of_search) | paths_bit
                                                            : (flags & told_apart) | end_bits;
    if (Variant* found = t.variants[index].load(std::memory_order_acquire))
        return *found;
    return added_variant(t, index, question, flags);
}

template <class C>
[[gnu::noinline]] typename LazyDfa<C>::Variant& LazyDfa<C>::added_variant(Tables& t, std::size_t index,
                                                                          Question question,
                                                                          rc::match_flag_type flags) const
{
    std::lock_guard lock(t.mutex);
    if (Variant* found = t.variants[index].load(std::memory_order_relaxed))
        return *found;
    auto fresh = std::make_unique<Variant>();
    fresh->question = question;
    fresh->flags = flags;
    fresh->visited.resize(nfa_.size());
    fresh->matched.ended = true;
    fresh->start.context = {true, false, false, false};
    for (std::size_t k = 0; k < fresh->after.size(); ++k)
        fresh->after[k].context = {true, true, (k & 1) != 0, (k & 2) != 0};
    t.variants[index].store(fresh.get(), std::memory_order_release);
    return *fresh.release();
}

namespace {

// The states of the facility's automaton that its matcher reaches from seeds without reading a character, at a
// position seen through context and ahead: the matchers among them are appended to reached, in the order in which the
// facility's matcher tries them; answers whether its accepting state counts there, and where the question is where a
// match ends, stops there, since the facility's matcher tries no more paths. Each state is visited once: the facility
// visits one more than once only on paths that reach nothing new.
template <class Nfa>
bool closure(const Nfa& nfa, const std::vector<_StateIdT>& seeds, const Context& context, const Ahead& ahead,
             Question question, rc::match_flag_type flags, bool multiline, std::vector<char>& visited,
             std::vector<_StateIdT>& stack, std::vector<_StateIdT>& reached, std::int64_t& work)
{
    using namespace std::__detail;
    std::fill(visited.begin(), visited.end(), 0);
    bool accepted = false;
    stack.assign(seeds.rbegin(), seeds.rend());
    auto at_line_begin = [&] {
        if (context.begins && (flags & rc::match_not_bol))
            return false;
        if (!context.has_prev)
            return true;
        return multiline && context.prev_line_terminator;
    };
    auto at_line_end = [&] { return ahead.end ? !(flags & rc::match_not_eol) : multiline && ahead.line_terminator; };
    auto at_word_boundary = [&] {
        if (context.begins && (flags & rc::match_not_bow))
            return false;
        if (ahead.end && (flags & rc::match_not_eow))
            return false;
        return (context.has_prev && context.prev_word) != (!ahead.end && ahead.word);
    };
    while (!stack.empty()) {
        const _StateIdT s = stack.back();
        stack.pop_back();
        if (s < 0 || visited[static_cast<std::size_t>(s)])
            continue;
        visited[static_cast<std::size_t>(s)] = 1;
        ++work;
        const auto& state = nfa[static_cast<std::size_t>(s)];
        switch (state._M_opcode()) {
        case _S_opcode_alternative:
            stack.push_back(state._M_next);
            stack.push_back(state._M_alt);
            break;
        case _S_opcode_repeat:
            // A greedy repetition tries its body first, a lazy one what follows.
            stack.push_back(state._M_neg ? state._M_alt : state._M_next);
            stack.push_back(state._M_neg ? state._M_next : state._M_alt);
            break;
        case _S_opcode_subexpr_begin:
        case _S_opcode_subexpr_end:
            stack.push_back(state._M_next);
            break;
        case _S_opcode_line_begin_assertion:
            if (at_line_begin())
                stack.push_back(state._M_next);
            break;
        case _S_opcode_line_end_assertion:
            if (at_line_end())
                stack.push_back(state._M_next);
            break;
        case _S_opcode_word_boundary:
            if (at_word_boundary() == !state._M_neg)
                stack.push_back(state._M_next);
            break;
        case _S_opcode_match:
            reached.push_back(s);
            break;
        case _S_opcode_accept:
            if (!(context.begins && (flags & rc::match_not_null)) &&
                (question == Question::any || question == Question::end || ahead.end)) {
                if (question == Question::end)
                    return true;
                accepted = true;
            }
            break;
        default:
            // A placeholder left unlinked, which the facility's matcher never passes either.
            break;
        }
    }
    return accepted;
}

}  // namespace

template <class C>
auto LazyDfa<C>::add_transition(Tables& t, Variant& v, const Row& from, int column, std::int64_t& work) const
    -> const Row*
{
    std::lock_guard lock(t.mutex);
    auto& slot = from.next[static_cast<std::size_t>(column)];
    if (const Row* known = slot.load(std::memory_order_relaxed))
        return known;
    if (work >= max_work)
        return nullptr;
    const bool end = column == max_classes;
    const Class* cls = end ? nullptr : &t.classes[static_cast<std::size_t>(column)];
    const Ahead ahead{end, cls && cls->word, cls && cls->line_terminator};
    std::vector<_StateIdT> reached;
    const Context continuing{false, true, from.context.prev_word, from.context.prev_line_terminator};
    // The paths of a walk that asks where a match ends keep the order in which the facility's matcher tries them,
    // and go on past the first match, since a path tried before it may still reach a later one.
    const bool ordered = v.question == Question::end;
    bool accepted = closure(nfa_, from.kernel, continuing, ahead, v.question, v.flags, multiline_, v.visited,
                            v.stack, reached, work);
    if (from.context.begins && !(ordered && accepted))
        accepted = closure(nfa_, {nfa_._M_start()}, from.context, ahead, v.question, v.flags, multiline_, v.visited,
                           v.stack, reached, work) ||
                   accepted;
    const Row* target = accepted ? &v.matched : &v.unmatched;
    if ((!accepted || ordered) && !end) {
        std::vector<_StateIdT> kernel;
        for (const _StateIdT s : reached) {
            const auto m = static_cast<std::size_t>(matcher_index_[static_cast<std::size_t>(s)]);
            const _StateIdT after = nfa_[static_cast<std::size_t>(s)]._M_next;
            if (((cls->bits[m / 32] >> (m % 32)) & 1) &&
                (!ordered || std::find(kernel.begin(), kernel.end(), after) == kernel.end()))
                kernel.push_back(after);
        }
        if (!ordered) {
            std::sort(kernel.begin(), kernel.end());
            kernel.erase(std::unique(kernel.begin(), kernel.end()), kernel.end());
        }
        const bool begins =
            (v.question == Question::any || v.question == Question::paths) && !(v.flags & rc::match_continuous);
        if (!kernel.empty() || begins) {
            const Context context{begins, true, has_word_boundary_ && cls->word,
                                  multiline_ && has_line_assertion_ && cls->line_terminator};
            std::vector<_StateIdT> key = kernel;
            key.push_back(context.begins | context.prev_word << 1 | context.prev_line_terminator << 2 |
                          accepted << 3);
            if (auto found = v.rows.find(key); found != v.rows.end())
                target = found->second;
            else {
                if (t.states >= max_states)
                    return nullptr;
                ++t.states;
                auto fresh = std::make_unique<Row>();
                fresh->idle = kernel.empty();
                fresh->ended = accepted;
                fresh->kernel = std::move(kernel);
                fresh->context = context;
                target = fresh.get();
                v.owned.push_back(std::move(fresh));
                v.rows.emplace(std::move(key), target);
            }
        }
    }
    slot.store(target, std::memory_order_release);
    return target;
}

template <class C>
[[gnu::always_inline]] inline auto LazyDfa<C>::next(Tables& t, Variant& v, const Row* row, int column,
                                                    StepBudget& budget, std::int64_t& work) const -> const Row*
{
    if (const Row* target = row->next[static_cast<std::size_t>(column)].load(std::memory_order_acquire))
        return target;
    return grown(t, v, *row, column, budget, work);
}

template <class C>
auto LazyDfa<C>::grown(Tables& t, Variant& v, const Row& row, int column, StepBudget& budget,
                       std::int64_t& work) const -> const Row*
{
    const std::int64_t before = work;
    const Row* target = add_transition(t, v, row, column, work);
    if (work > before)
        budget.spend(work - before);
    return target;
}

// Inline in every walk: a walk's step is this look-up, a transition's load and a comparison or two.
template <class C>
[[gnu::always_inline]] inline int LazyDfa<C>::column_of(Tables& t, C c) const
{
    const std::uint32_t unit = unit_code(c);
    if (unit > 0xFFFF)
        return -1;
    const int column = class_of(t, unit);
    return column >= 0 ? column : add_class(t, unit);
}

// A walk's step: column_of, the transition's load and a comparison or two, inline in every walk.
template <class C>
[[gnu::always_inline]] inline auto LazyDfa<C>::stepped(Tables& t, Variant& v, const Row* row, C c, StepBudget& budget,
                                                       std::int64_t& work) const -> const Row*
{
    const int column = column_of(t, c);
    return column < 0 ? nullptr : next(t, v, row, column, budget, work);
}

template <class C>
bool LazyDfa<C>::unread(Tables& t, C c) const
{
    // A stale answer is no, which only keeps a search from passing over characters.
    const int column = column_of(t, c);
    return column >= 0 && t.unread[static_cast<std::size_t>(column)].load(std::memory_order_relaxed);
}

template <class C>
std::optional<bool> LazyDfa<C>::answer(Question question, std::basic_string_view<C> subject,
                                       rc::match_flag_type flags, StepBudget& budget) const
{
    if (question == Question::any && static_cast<std::ptrdiff_t>(subject.size()) >= passing_pays)
        return Attempts(*this, subject.data(), subject.data() + subject.size(), flags, budget).any_match();
    const C* const last = subject.data() + subject.size();
    return walked(question, subject.data(), [last](const C* p) { return p == last; }, flags, budget);
}

template <class C>
std::optional<bool> LazyDfa<C>::answer(Question question, const C* subject, rc::match_flag_type flags,
                                       StepBudget& budget) const
{
    // A search of a long subject passes over text from where it knows the subject ends.
    if (question == Question::any)
        return answer(question, std::basic_string_view<C>(subject), flags, budget);
    return walked(question, subject, [](const C* p) { return *p == C(); }, flags, budget);
}

template <class C>
template <class Ended>
[[gnu::always_inline]] inline std::optional<bool> LazyDfa<C>::walked(Question question, const C* p, Ended ended,
                                                                     rc::match_flag_type flags,
                                                                     StepBudget& budget) const
{
    Tables& t = tables();
    Variant& v = variant(t, question, flags);
    std::int64_t work = 0;
    const Row* row = &v.start;
    for (; !ended(p); ++p) {
        budget.spend();
        if (!(row = stepped(t, v, row, *p, budget, work)))
            return std::nullopt;
        if (row == &v.matched || row == &v.unmatched)
            return row == &v.matched;
    }
    if (!(row = next(t, v, row, max_classes, budget, work)))
        return std::nullopt;
    return row == &v.matched;
}

template <class C>
std::optional<std::size_t> LazyDfa<C>::longest_path(std::basic_string_view<C> subject, rc::match_flag_type flags,
                                                    std::ptrdiff_t most_read, StepBudget& budget) const
{
    if (static_cast<std::ptrdiff_t>(subject.size()) >= passing_pays && !(flags & rc::match_continuous))
        return Attempts(*this, subject.data(), subject.data() + subject.size(), flags, budget).longest_run(most_read);
    if (static_cast<std::ptrdiff_t>(subject.size()) > most_read)
        return std::nullopt;
    // A path that reads a character leaves its states in the kernel after it, and one that begins there does too:
    // the kernel is empty only where no path goes on.
    Tables& t = tables();
    Variant& v = variant(t, Question::paths, flags);
    std::int64_t work = 0;
    const Row* row = &v.start;
    std::size_t run = 0;
    std::size_t longest = 0;
    for (const C c : subject) {
        budget.spend();
        if (!(row = stepped(t, v, row, c, budget, work)))
            return std::nullopt;
        run = row->idle ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return longest;
}

template <class C>
LazyDfa<C>::Attempts::Attempts(const LazyDfa& dfa, const C* first, const C* last, rc::match_flag_type flags,
                               StepBudget& budget)
    : dfa_(dfa),
      tables_(dfa.tables()),
      variant_(dfa.variant(tables_, Question::any, flags | rc::match_continuous)),
      search_(dfa.variant(tables_, Question::any, flags)),
      first_(first),
      last_(last),
      flags_(flags),
      budget_(budget)
{
}

template <class C>
auto LazyDfa<C>::start_row(const Variant& v, const C* first, const C* p, rc::match_flag_type flags) const
    -> const Row*
{
    if (p == first && !(flags & rc::match_prev_avail))
        return &v.start;
    const bool after_word = has_word_boundary_ && word(p[-1]);
    const bool after_line = multiline_ && has_line_assertion_ && is_line_terminator(p[-1]);
    return &v.after[(after_word ? 1 : 0) | (after_line ? 2 : 0)];
}

template <class C>
std::optional<const C*> LazyDfa<C>::reach(const C* first, const C* start, const C* last, rc::match_flag_type flags,
                                          StepBudget& budget) const
{
    // The whole-text question's states die where no path goes on, whether or not one has matched before.
    Tables& t = tables();
    Variant& v = variant(t, Question::whole, flags);
    std::int64_t work = 0;
    const Row* row = start_row(v, first, start, flags);
    for (const C* p = start; p != last; ++p) {
        budget.spend();
        if (!(row = stepped(t, v, row, *p, budget, work)))
            return std::nullopt;
        if (row == &v.unmatched)
            return p;
    }
    return last;
}

template <class C>
auto LazyDfa<C>::first_match(const C* first, const C* last, rc::match_flag_type flags, StepBudget& budget) const
    -> std::optional<Place>
{
    if (!knows_ends_)
        return std::nullopt;
    if (flags & rc::match_prev_avail)
        flags &= ~(rc::match_not_bol | rc::match_not_bow);
    Attempts attempts(*this, first, last, flags, budget);
    return attempts.first_match(variant(tables(), Question::end, flags));
}

template <class C>
std::optional<const C*> LazyDfa<C>::Attempts::first_start()
{
    if (flags_ & rc::match_continuous)
        return first_start_from(first_);
    const std::optional<const C*> region = region_of_first_match();
    if (!region || !*region)
        return region;
    return first_start_from(*region);
}

template <class C>
auto LazyDfa<C>::Attempts::first_match(Variant& ends) -> std::optional<Place>
{
    if ((flags_ & rc::match_continuous) || last_ - first_ < passing_pays)
        return first_match_from(ends, first_);
    const std::optional<const C*> region = region_of_first_match();
    if (!region || !*region)
        return region ? std::optional(Place{}) : std::nullopt;
    return first_match_from(ends, *region);
}

template <class C>
std::optional<bool> LazyDfa<C>::Attempts::any_match()
{
    const std::optional<const C*> found =
        flags_ & rc::match_continuous ? first_start_from(first_) : region_of_first_match();
    return found ? std::optional<bool>(*found != nullptr) : std::nullopt;
}

template <class C>
std::optional<const C*> LazyDfa<C>::Attempts::region_of_first_match()
{
    // A match that began before a position where no path is alive ended before it, and the walk stops at the
    // first position where one ends. So no match begins before the last such position, and one begins at or after.
    // In locals, which the loads of the transitions, each an acquire, do not make the compiler read again.
    const LazyDfa& dfa = dfa_;
    Tables& tables = tables_;
    Variant& search = search_;
    const C* const first = first_;
    const C* const last = last_;
    const Row* const matched = &search.matched;
    const Row* row = dfa.start_row(search, first, first, flags_);
    // The steps of the runs of live paths, spent now and then: the facility checks its budget every few steps, a
    // walk costs a fraction of one of its steps a character.
    std::ptrdiff_t unspent = 0;
    for (const C* p = first;;) {
        if (const C* from = passed_over(p); from != p) {
            if (!from)
                return nullptr;
            p = from;
            row = dfa.start_row(search, first, p, flags_);
        }
        const C* const idle = p;
        for (;; ++p) {
            if (p == last) {
                budget_.spend(unspent + (p - idle));
                if (!(row = dfa.next(tables, search, row, max_classes, budget_, work_)))
                    return std::nullopt;
                return row == matched ? idle : nullptr;
            }
            if (!(row = dfa.stepped(tables, search, row, *p, budget_, work_)))
                return std::nullopt;
            // The matched state is idle too, and rare.
            if (row->idle) {
                if (row == matched) {
                    budget_.spend(unspent + (p + 1 - idle));
                    return idle;
                }
                break;
            }
        }
        ++p;
        if ((unspent += p - idle) >= spent_together) {
            budget_.spend(unspent);
            unspent = 0;
        }
    }
}

template <class C>
std::optional<std::size_t> LazyDfa<C>::Attempts::longest_run(std::ptrdiff_t most_read)
{
    // The walk of region_of_first_match, over the automaton of every path, which matches only at the end.
    const LazyDfa& dfa = dfa_;
    Tables& tables = tables_;
    Variant& paths = dfa.variant(tables, Question::paths, flags_);
    const C* const first = first_;
    const C* const last = last_;
    const Row* row = dfa.start_row(paths, first, first, flags_);
    std::ptrdiff_t longest = 0;
    std::ptrdiff_t read = 0;
    // The longest run, or the length below which a search tries its matcher at every position it may begin at,
    // where a failing attempt may read to the end.
    const auto bound = [&] { return static_cast<std::size_t>(std::max(longest, passing_pays)); };
    for (const C* p = first;;) {
        if (const C* from = passed_over(p); from != p) {
            if (!from)
                return bound();
            p = from;
            row = dfa.start_row(paths, first, p, flags_);
        }
        const C* const idle = p;
        for (; p != last; ++p) {
            if (!(row = dfa.stepped(tables, paths, row, *p, budget_, work_)))
                return std::nullopt;
            if (row->idle)
                break;
        }
        longest = std::max(longest, p - idle);
        budget_.spend(p - idle);
        if ((read += p - idle) > most_read)
            return std::nullopt;
        if (p == last)
            return bound();
        ++p;
    }
}

template <class C>
const C* LazyDfa<C>::Attempts::passed_over(const C* p)
{
    // Asking where the next match may begin pays only where neither this character nor the next can begin one: a
    // step of the walk costs less than asking.
    const StartPositions<C>& starts = dfa_.nfa_._M_traits.starts;
    if (p != first_ && last_ - p > 1 && starts.skips && !starts.begins(p[0], dfa_.nfa_) &&
        !starts.begins(p[1], dfa_.nfa_)) {
        if (!(p = starts.next(p, last_, dfa_.nfa_)))
            return nullptr;
    }
    if (!starts.required.empty() && last_ - p >= passed_over_length)
        return past_unread(p);
    return p;
}

template <class C>
const C* LazyDfa<C>::Attempts::past_unread(const C* p)
{
    // A match that begins at or after p holds the required character at or after its next place, and no character
    // that no path reads, so it cannot begin before the last of those ahead of that place.
    if (!required_at_ || required_at_ < p) {
        const std::size_t left = static_cast<std::size_t>(last_ - p);
        if (required_) {
            required_at_ = find_unit(p, left, *required_);
        }
        else {
            required_at_ = p;
            for (const C c : dfa_.nfa_._M_traits.starts.required) {
                const C* at = find_unit(p, left, c);
                if (!at)
                    return nullptr;
                if (at >= required_at_) {
                    required_at_ = at;
                    required_ = c;
                }
            }
        }
        if (!required_at_)
            return nullptr;
        read_from_ = required_at_;
    }
    if (required_at_ - p < passed_over_length || p >= read_from_)
        return p;
    const C* q = read_from_;
    while (q > p && !dfa_.unread(tables_, q[-1]))
        --q;
    read_from_ = q;
    return q;
}

template <class C>
std::optional<const C*> LazyDfa<C>::Attempts::first_start_from(const C* from)
{
    const StartPositions<C>& starts = dfa_.nfa_._M_traits.starts;
    const Row* const matched = &variant_.matched;
    const Row* const unmatched = &variant_.unmatched;
    for (const C* start = from;; ++start) {
        if (start != first_ && starts.skips && !(start = starts.next(start, last_, dfa_.nfa_)))
            return nullptr;
        const Row* row = dfa_.start_row(variant_, first_, start, flags_);
        for (const C* p = start;; ++p) {
            if (p == last_) {
                if (!(row = dfa_.next(tables_, variant_, row, max_classes, budget_, work_)))
                    return std::nullopt;
                break;
            }
            budget_.spend();
            if (!(row = dfa_.stepped(tables_, variant_, row, *p, budget_, work_)))
                return std::nullopt;
            if (row == matched || row == unmatched)
                break;
            // A walk from an earlier position that found no match had this state here: this one goes on as it did.
            Passed& passed = passed_[static_cast<std::size_t>(p + 1 - first_) % passed_positions];
            if (passed.position == p + 1 && passed.row == row) {
                row = unmatched;
                break;
            }
            passed = {p + 1, row};
        }
        if (row == matched)
            return start;
        if (start == last_ || (flags_ & rc::match_continuous))
            return nullptr;
    }
}

template <class C>
auto LazyDfa<C>::Attempts::first_match_from(Variant& ends, const C* from) -> std::optional<Place>
{
    // The walk from a position ends where no path tried before the last match found goes on (the matched state is
    // idle), or where a walk from an earlier position that found no match had the same state.
    const StartPositions<C>& starts = dfa_.nfa_._M_traits.starts;
    for (const C* start = from;; ++start) {
        if (start != first_ && starts.skips && !(start = starts.next(start, last_, dfa_.nfa_)))
            return Place{};
        const Row* row = dfa_.start_row(ends, first_, start, flags_);
        const C* end = nullptr;
        for (const C* p = start;; ++p) {
            if (p == last_) {
                if (!(row = dfa_.next(tables_, ends, row, max_classes, budget_, work_)))
                    return std::nullopt;
                if (row->ended)
                    end = last_;
                break;
            }
            budget_.spend();
            if (!(row = dfa_.stepped(tables_, ends, row, *p, budget_, work_)))
                return std::nullopt;
            if (row->ended)
                end = p;
            if (row->idle)
                break;
            Passed& passed = passed_[static_cast<std::size_t>(p + 1 - first_) % passed_positions];
            if (passed.position == p + 1 && passed.row == row)
                break;
            passed = {p + 1, row};
        }
        if (end)
            return Place{start, end};
        if (start == last_ || (flags_ & rc::match_continuous))
            return Place{};
    }
}

template bool is_regular(const BasicRegex<char>&);
template bool is_regular(const BasicRegex<wchar_t>&);
template class LazyDfa<char>;
template class LazyDfa<wchar_t>;

}  // namespace regex
