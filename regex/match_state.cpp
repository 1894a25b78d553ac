#include "regex/match_state.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "lumo/thread_slot.h"
#include "lumo/utility/worker_pool.h"

#include "regex/pcre2_memory.h"
#include "regex/step_budget.h"

namespace regex {

namespace {

constexpr std::uint32_t first_pairs = 32;
constexpr std::size_t first_jit_stack_bytes = 32 * 1024;

template <class T>
T* made(T* made)
{
    if (!made)
        throw std::bad_alloc();
    return made;
}

// A limit reached counts as the cell giving up, as the budget of the REGEX.*
// functions running out does.
[[noreturn]] void reached_limit(int code)
{
    if (code == PCRE2_ERROR_MATCHLIMIT)
        throw budget_exhausted("The pattern takes too long on this text: matching reached PCRE2's match limit.");
    const char* limit = code == PCRE2_ERROR_DEPTHLIMIT  ? "depth limit"
                        : code == PCRE2_ERROR_HEAPLIMIT ? "heap limit"
                                                        : "JIT stack limit";
    throw budget_exhausted(std::string("The pattern is too complex for this text: matching reached PCRE2's ") +
                           limit + ".");
}

}  // namespace

template <class C>
MatchState<C>::MatchState() : context_(made(Pcre2<C>::match_context_create(pcre2_memory<C>())))
{
    // Without the JIT there is no JIT stack to make, and the interpreter
    // keeps its frames on the heap.
    stack_ = Pcre2<C>::jit_stack_create(first_jit_stack_bytes, jit_stack_bytes, pcre2_memory<C>());
    if (stack_)
        Pcre2<C>::jit_stack_assign(context_, nullptr, stack_);
    try {
        hold_groups(first_pairs - 1);
    }
    catch (...) {
        Pcre2<C>::jit_stack_free(stack_);
        Pcre2<C>::match_context_free(context_);
        throw;
    }
}

template <class C>
MatchState<C>::~MatchState()
{
    Pcre2<C>::match_data_free(data_);
    Pcre2<C>::jit_stack_free(stack_);
    Pcre2<C>::match_context_free(context_);
}

template <class C>
void MatchState<C>::hold_groups(std::uint32_t groups)
{
    if (groups < pairs_)
        return;
    const std::uint32_t pairs = std::max(groups + 1, 2 * pairs_);
    auto* data = made(Pcre2<C>::match_data_create(pairs, pcre2_memory<C>()));
    Pcre2<C>::match_data_free(data_);
    data_ = data;
    ovector_ = Pcre2<C>::ovector_pointer(data_);
    pairs_ = pairs;
}

template <class C>
const Pcre2Pattern<C>& MatchState<C>::compiled(std::basic_string_view<C> pattern, std::uint32_t options)
{
    for (const Recent& recent : recent_)
        if (recent.compiled && recent.options == options && recent.text == pattern)
            return *recent.compiled;
    auto compiled = pcre2_patterns<C>().compiled(pattern, options);
    Recent& slot = recent_[next_];
    next_ = (next_ + 1) % recent_.size();
    slot.compiled = nullptr;
    slot.text.assign(pattern);
    slot.options = options;
    slot.compiled = std::move(compiled);
    return *slot.compiled;
}

template <class C>
bool MatchState<C>::found(const Pcre2Pattern<C>& pattern, std::basic_string_view<C> subject, std::size_t start,
                          std::uint32_t options)
{
    hold_groups(pattern.groups());
    // The JIT's own entry skips the checks of pcre2_match, which a tenth of a short cell's time goes to.
    const auto match = pattern.jit() ? Pcre2<C>::jit_match : Pcre2<C>::match;
    const int code = match(pattern.code(), units(subject.data()), subject.size(), start, options, data_, context_);
    if (code >= 0)
        return true;
    switch (code) {
    case PCRE2_ERROR_NOMATCH:
        return false;
    case PCRE2_ERROR_MATCHLIMIT:
    case PCRE2_ERROR_DEPTHLIMIT:
    case PCRE2_ERROR_HEAPLIMIT:
    case PCRE2_ERROR_JIT_STACKLIMIT:
        reached_limit(code);
    case PCRE2_ERROR_NOMEMORY:
        throw std::bad_alloc();
    default:
        throw std::runtime_error("The match failed: " + pcre2_message(code) + ".");
    }
}

namespace {

// Every state made, never destroyed, as a thread may match while the process ends; and those free for a thread to
// take. A thread's own pointer is trivially destructible, so that nothing runs when a thread ends, which it may do
// after the module is unloaded. A calculation thread keeps the state it takes; a worker of the add-in, which comes
// and goes, gives its back at the end of its job for the next to take.
template <class C>
struct States {
    std::mutex lock;
    std::vector<MatchState<C>*> made;
    std::vector<MatchState<C>*> free;
};

template <class C>
States<C>& states()
{
    static auto& all = *new States<C>;
    return all;
}

template <class C>
constinit lumo::ThreadPointer<MatchState<C>> thread_state;

template <class C>
void give_back() noexcept
{
    States<C>& all = states<C>();
    std::lock_guard<std::mutex> held(all.lock);
    // Room was made when the state was taken.
    all.free.push_back(thread_state<C>.exchange(nullptr));
}

template <class C>
MatchState<C>* taken_state()
{
    States<C>& all = states<C>();
    std::lock_guard<std::mutex> held(all.lock);
    all.free.reserve(all.made.size() + 1);
    if (all.free.empty()) {
        all.made.reserve(all.made.size() + 1);
        all.made.push_back(new MatchState<C>);
        return all.made.back();
    }
    MatchState<C>* state = all.free.back();
    all.free.pop_back();
    return state;
}

}  // namespace

template <class C>
MatchState<C>& match_state()
{
    if (MatchState<C>* state = thread_state<C>.get())
        return *state;
    MatchState<C>* state = taken_state<C>();
    thread_state<C>.set(state);
    if (lumo::on_worker())
        lumo::at_job_end(give_back<C>);
    return *state;
}

template class MatchState<char>;
template class MatchState<char16_t>;
template MatchState<char>& match_state<char>();
template MatchState<char16_t>& match_state<char16_t>();

}  // namespace regex
