/*
 * Turns the text of a formula into a tree of nodes and searches such a tree for a name. The parser
 * descends recursively from formula through sum to term, which picks a reader by the next
 * character; parentheses and call arguments lead back to sum. The readers share one position that
 * moves forward as they consume text, and each leaves it just behind what it read. Text that does
 * not fit throws std::invalid_argument with the place and what was expected there.
 */
#include "host/formula.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <stdexcept>

#include "host/value_text.h"

namespace host::formula {

namespace {

bool is_name_start(char c)
{
    // The cast matters: bytes of UTF-8 characters can be negative as char, which the character
    // functions do not accept.
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

bool is_name_part(char c)
{
    return is_name_start(c) || std::isdigit(static_cast<unsigned char>(c)) || c == '.';
}

bool is_digit(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

class Parser {
public:
    // Keeps a view, so the text must outlive the parser; the nodes hold strings of their own.
    explicit Parser(std::string_view text) : text_(text) {}

    Node formula()
    {
        skip_blanks();
        // The leading '=' is optional: "=1+2" and "1+2" give the same tree.
        accept('=');
        Node node = sum();
        skip_blanks();
        // A complete sum may still be followed by text that belongs to nothing, such as the ')' in
        // "1)".
        if (position_ < text_.size())
            fail("'+' or the end of the formula");
        return node;
    }

private:
    Node sum()
    {
        Node first = term();
        skip_blanks();
        // A lone term is returned as it is, so a Sum has at least two terms. "1+2+3" becomes one
        // Sum of three terms, not nested pairs.
        if (!accept('+'))
            return first;
        Sum sum;
        sum.terms.push_back(std::move(first));
        do
            sum.terms.push_back(term());
        while ((skip_blanks(), accept('+')));
        return Node{std::move(sum)};
    }

    Node term()
    {
        skip_blanks();
        if (position_ == text_.size())
            fail("a value");
        char c = text_[position_];
        if (c == '"')
            return text();
        if (c == '{')
            return array();
        // A minus counts only as the sign of a literal: "-5" is a number, while "-A1" fails and so
        // does "1-2", since only '+' joins terms.
        if (starts_number(position_) || (c == '-' && starts_number(position_ + 1)))
            return number();
        if (is_name_start(c))
            return name_or_call();
        // Parentheses leave no node of their own; the inner one is returned.
        if (accept('(')) {
            Node inner = sum();
            expect(')');
            return inner;
        }
        fail("a value");
    }

    Node text()
    {
        ++position_;
        std::string value;
        for (;;) {
            if (position_ == text_.size())
                fail("'\"' closing the text");
            char c = text_[position_++];
            if (c == '"') {
                // A doubled quote stands for one quote in the text: the first is read above, the
                // second is accepted here and one is appended. A single quote ends the text.
                if (!accept('"'))
                    return Node{Text{std::move(value)}};
            }
            value += c;
        }
    }

    Node array()
    {
        ++position_;
        Array array;
        do {
            // The reference is good only until the next row is added, so each turn takes a new
            // one.
            std::vector<Node>& row = array.rows.emplace_back();
            do
                row.push_back(constant());
            while ((skip_blanks(), accept(',')));
            // Every row must be as long as the first: "{1,2;3}" fails, asking for a row of 2
            // values.
            if (row.size() != array.rows.front().size())
                fail("a row of " + std::to_string(array.rows.front().size()) + " values");
        } while (accept(';'));
        expect('}');
        return Node{std::move(array)};
    }

    // A number, a text or a logical value, as an array constant holds.
    Node constant()
    {
        skip_blanks();
        std::size_t start = position_;
        if (position_ < text_.size()) {
            char c = text_[position_];
            if (c == '"')
                return text();
            if (starts_number(position_) || (c == '-' && starts_number(position_ + 1)))
                return number();
            if (is_name_start(c)) {
                // Reads the whole name to learn whether it is TRUE or FALSE. For anything else the
                // position goes back, so that the message points at the start: "{A1}" is reported
                // at position 2.
                Node node = name_or_call();
                if (std::holds_alternative<Logical>(node.value))
                    return node;
                position_ = start;
            }
        }
        fail("a number, a text, TRUE or FALSE");
    }

    // A point counts only with a digit behind it, so ".5" starts a number and "." does not.
    bool starts_number(std::size_t at) const
    {
        return at < text_.size() &&
               (is_digit(text_[at]) || (text_[at] == '.' && at + 1 < text_.size() && is_digit(text_[at + 1])));
    }

    // An optional minus, digits, an optional fraction and an optional
    // exponent: 12, -0.5, .5, 1E3.
    Node number()
    {
        std::size_t start = position_;
        accept('-');
        skip_digits();
        if (accept('.'))
            skip_digits();
        std::size_t mantissa_end = position_;
        if (accept('e') || accept('E')) {
            if (!accept('+'))
                accept('-');
            // An 'E' without digits is not an exponent. In "2E+" the position returns to the 'E',
            // the number is 2, and the caller meets the 'E' as unread text.
            if (position_ == text_.size() || !is_digit(text_[position_]))
                position_ = mantissa_end;
            skip_digits();
        }
        // strtod needs a terminated string, which a view into the formula is not.
        std::string literal(text_.substr(start, position_ - start));
        return Node{Number{std::strtod(literal.c_str(), nullptr)}};
    }

    void skip_digits()
    {
        while (position_ < text_.size() && is_digit(text_[position_]))
            ++position_;
    }

    std::string_view name_text()
    {
        std::size_t start = position_;
        while (position_ < text_.size() && is_name_part(text_[position_]))
            ++position_;
        return text_.substr(start, position_ - start);
    }

    // A name, or a range from one name to another such as the column A:A.
    Node name_or_call()
    {
        std::string name(name_text());
        // The ':' must follow the name directly, and the whole range is kept as one Name, "A:A".
        if (accept(':')) {
            if (position_ == text_.size() || !is_name_start(text_[position_]))
                fail("a name after ':'");
            name.append(1, ':').append(name_text());
            return Node{Name{std::move(name)}};
        }
        skip_blanks();
        if (!accept('(')) {
            // Checked only without a parenthesis: TRUE is a logical value, but TRUE() becomes a
            // Call.
            if (same_text(name, "TRUE") || same_text(name, "FALSE"))
                return Node{Logical{same_text(name, "TRUE")}};
            return Node{Name{std::move(name)}};
        }
        Call call{std::move(name), {}};
        skip_blanks();
        // An empty list means no arguments, whereas "F(,)" has two omitted ones.
        if (accept(')'))
            return Node{std::move(call)};
        do
            call.arguments.push_back(argument());
        while (accept(','));
        expect(')');
        return Node{std::move(call)};
    }

    Node argument()
    {
        skip_blanks();
        // The separator is only looked at, not consumed; the loop in name_or_call needs it to go
        // on or to stop.
        if (position_ < text_.size() && (text_[position_] == ',' || text_[position_] == ')'))
            return Node{Omitted{}};
        Node node = sum();
        skip_blanks();
        return node;
    }

    // Skips spaces only; a tab or a line break is not a blank here.
    void skip_blanks()
    {
        while (position_ < text_.size() && text_[position_] == ' ')
            ++position_;
    }

    // Moves on only when the character matches, and skips no blanks itself, so callers do that
    // first where blanks are allowed.
    bool accept(char c)
    {
        if (position_ < text_.size() && text_[position_] == c) {
            ++position_;
            return true;
        }
        return false;
    }

    void expect(char c)
    {
        skip_blanks();
        if (!accept(c))
            fail(std::string("'") + c + "'");
    }

    // In UTF-8, the bytes after a character's first have the form 10xxxxxx.
    static bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

    // The position counts UTF-8 characters, and the character found is whole.
    [[noreturn]] void fail(const std::string& expected) const
    {
        // Bytes that continue a character are not counted, and positions start at 1: "=A+" ends
        // with "expected a value at position 4, found the end".
        std::string_view before = text_.substr(0, position_);
        auto characters = std::count_if(before.begin(), before.end(), [](char c) { return !is_continuation_byte(c); });
        std::string message = "formula: expected " + expected;
        message += " at position " + std::to_string(characters + 1) + ", found ";
        if (position_ < text_.size()) {
            std::size_t end = position_ + 1;
            while (end < text_.size() && is_continuation_byte(text_[end]))
                ++end;
            message.append(1, '\'').append(text_.substr(position_, end - position_)).append(1, '\'');
        }
        else {
            message += "the end";
        }
        message.append(": ").append(text_);
        throw std::invalid_argument(message);
    }

    std::string_view text_;
    std::size_t position_ = 0;
};

// Literals and array constants hold no names.
struct NameSearch {
    std::string_view name;

    // A range is compared as the one name it was stored as, not by its two ends.
    bool operator()(const Name& n) const { return same_text(n.name, name); }

    // Only the arguments are searched; the called function's own name does not count as a
    // reference.
    bool operator()(const Call& c) const { return any(c.arguments); }

    bool operator()(const Sum& s) const { return any(s.terms); }

    // Takes the kinds of node that have no overload of their own, so a new kind that contains
    // nodes needs one or its contents go unsearched.
    bool operator()(const auto&) const { return false; }

    bool any(const std::vector<Node>& nodes) const
    {
        return std::any_of(nodes.begin(), nodes.end(), [&](const Node& node) { return std::visit(*this, node.value); });
    }
};

}  // namespace

Node parse(std::string_view formula)
{
    return Parser(formula).formula();
}

// The root is visited like any inner node, so a formula that is just the name is found too.
bool refers_to(const Node& formula, std::string_view name)
{
    return std::visit(NameSearch{name}, formula.value);
}

}  // namespace host::formula
