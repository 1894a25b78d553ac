// The replacement text of REGEXREPLACE, read once a call: $N and \N (N one or
// more digits) stand for group N, 0 for the whole match; $$ is $ and \\ is \;
// \n, \t and \r are a line feed, a tab and a carriage return. A reference to
// a group the pattern lacks, ${name}, and a $ followed by anything else answer
// #VALUE!. A backslash before anything else is itself.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "lumo/arguments.h"
#include "lumo/xlcall.h"

namespace regex {

template <class C>
class Replacement {
public:
    // The replacement for a pattern of groups groups; throws error_answer
    // with #VALUE! for one it cannot stand for.
    Replacement(std::basic_string_view<C> text, std::size_t groups)
    {
        for (std::size_t i = 0; i < text.size(); ++i) {
            const C c = text[i];
            const bool escape = (c == C('$') || c == C('\\')) && i + 1 < text.size();
            if (escape && digit(text[i + 1]))
                i = read_group(text, i + 1, groups) - 1;
            else if (escape && (text[i + 1] == c))
                literal_ += text[++i];
            else if (c == C('$'))
                invalid();
            else if (escape && letter(text[i + 1]))
                literal_ += letter(text[++i]);
            else
                literal_ += c;
        }
        pieces_.push_back({literal_.size(), none});
    }

    // Appends the replacement of the match, whose groups' bounds in the
    // subject are in ovector (PCRE2's, ~0 for a group that did not take part).
    void append_to(std::basic_string<C>& out, std::basic_string_view<C> subject, const std::size_t* ovector) const
    {
        std::size_t from = 0;
        for (const Piece& piece : pieces_) {
            out.append(literal_, from, piece.literal_end - from);
            from = piece.literal_end;
            if (piece.group != none && ovector[2 * piece.group] != unset)
                out.append(subject.substr(ovector[2 * piece.group], ovector[2 * piece.group + 1] -
                                                                        ovector[2 * piece.group]));
        }
    }

private:
    static constexpr std::size_t none = ~std::size_t{0};
    static constexpr std::size_t unset = ~std::size_t{0};

    // The literal text up to literal_end, then the group, if any.
    struct Piece {
        std::size_t literal_end;
        std::size_t group;
    };

    static bool digit(C c) { return c >= C('0') && c <= C('9'); }

    // The character a letter after a backslash stands for; none for others.
    static C letter(C c)
    {
        switch (c) {
        case C('n'):
            return C('\n');
        case C('t'):
            return C('\t');
        case C('r'):
            return C('\r');
        default:
            return C();
        }
    }

    [[noreturn]] static void invalid() { throw lumo::error_answer{xlerrValue}; }

    // Reads the digits from i, a group of the pattern's; answers where they end.
    std::size_t read_group(std::basic_string_view<C> text, std::size_t i, std::size_t groups)
    {
        std::size_t group = 0;
        for (; i < text.size() && digit(text[i]); ++i) {
            group = group * 10 + static_cast<std::size_t>(text[i] - C('0'));
            if (group > groups)
                invalid();
        }
        pieces_.push_back({literal_.size(), group});
        return i;
    }

    std::basic_string<C> literal_;
    std::vector<Piece> pieces_;
};

}  // namespace regex
