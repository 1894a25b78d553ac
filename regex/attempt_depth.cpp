#include "regex/attempt_depth.h"

#include <algorithm>
#include <vector>

namespace regex {

template <class C>
std::optional<std::size_t> deepest_attempt(const BasicRegex<C>& pattern)
{
    using namespace std::__detail;
    const auto& automaton = automaton_of(pattern);
    enum class Mark { unseen, on_path, done };
    std::vector<Mark> marks(automaton.size(), Mark::unseen);
    // By state, the most states a path from it passes, itself included.
    std::vector<std::size_t> deepest(automaton.size(), 0);
    const auto depth = [&](_StateIdT state) {
        return state < 0 ? std::size_t{0} : deepest[static_cast<std::size_t>(state)];
    };
    // A walk in depth, kept on a vector of its own: a pattern may have thousands of states.
    std::vector<_StateIdT> path{automaton._M_start()};
    while (!path.empty()) {
        const _StateIdT state = path.back();
        const auto& s = automaton[static_cast<std::size_t>(state)];
        const bool branches = s._M_opcode() == _S_opcode_alternative || s._M_opcode() == _S_opcode_repeat ||
                              s._M_opcode() == _S_opcode_subexpr_lookahead;
        const _StateIdT next = s._M_opcode() == _S_opcode_accept ? -1 : s._M_next;
        const _StateIdT alt = branches ? s._M_alt : -1;
        Mark& mark = marks[static_cast<std::size_t>(state)];
        if (mark == Mark::unseen) {
            mark = Mark::on_path;
            for (const _StateIdT successor : {next, alt}) {
                if (successor < 0)
                    continue;
                const Mark seen = marks[static_cast<std::size_t>(successor)];
                if (seen == Mark::on_path)
                    return std::nullopt;
                if (seen == Mark::unseen)
                    path.push_back(successor);
            }
            continue;
        }
        path.pop_back();
        if (mark == Mark::done)
            continue;
        mark = Mark::done;
        // A lookahead's matcher runs its own path to its end, then the path goes on from the lookahead.
        deepest[static_cast<std::size_t>(state)] = 1 + (s._M_opcode() == _S_opcode_subexpr_lookahead
                                                            ? depth(next) + depth(alt)
                                                            : std::max(depth(next), depth(alt)));
    }
    return deepest[static_cast<std::size_t>(automaton._M_start())];
}

template std::optional<std::size_t> deepest_attempt(const BasicRegex<char>&);
template std::optional<std::size_t> deepest_attempt(const BasicRegex<wchar_t>&);

}  // namespace regex
