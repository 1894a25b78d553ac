// Formulas as a worksheet cell holds them: function calls, text literals
// ("..." with "" for a quotation mark), number literals (with an optional
// leading minus), TRUE and FALSE, array constants of those ({1,2;"a","b"}:
// commas between columns, semicolons between rows), names (A1) and ranges
// from one name to another (A:A), parentheses and +. An argument left out
// between commas is an omitted argument.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace host::formula {

struct Node;

struct Number {
    double value;
};

struct Text {
    std::string value;
};

struct Logical {
    bool value;
};

// A name that is not a function call, such as the cell A1, or a range
// from one name to another, such as the column A:A.
struct Name {
    std::string name;
};

struct Omitted {};

struct Call {
    std::string function;
    std::vector<Node> arguments;
};

// Two or more terms added left to right.
struct Sum {
    std::vector<Node> terms;
};

// An array constant: rows of the same length, of numbers, texts and logical
// values.
struct Array {
    std::vector<std::vector<Node>> rows;
};

struct Node {
    std::variant<Number, Text, Logical, Name, Omitted, Call, Sum, Array> value;
};

// The formula's tree, from its UTF-8 text; a leading '=' is allowed. A
// malformed formula throws std::invalid_argument naming what was expected and
// the position (in characters, from 1).
Node parse(std::string_view formula);

// Whether the formula refers to the name anywhere, without regard to case.
bool refers_to(const Node& formula, std::string_view name);

}  // namespace host::formula
