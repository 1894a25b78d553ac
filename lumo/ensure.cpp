#include "lumo/ensure.h"

namespace lumo {

std::string qualified_name(std::string_view signature)
{
    // The name ends at its parameter list. An operator's own symbol may hold
    // brackets, so for an operator the search starts after the symbol.
    constexpr std::string_view op = "operator";
    const std::size_t op_at = signature.find(op);
    std::size_t from = 0;
    int depth = 0;
    if (op_at != std::string_view::npos) {
        from = op_at + op.size();
        while (from < signature.size() && signature[from] != '(')
            ++from;
        if (signature.substr(from, 2) == "()")
            from += 2;
    }
    std::size_t end = signature.size();
    for (std::size_t i = from; i < signature.size(); ++i) {
        char c = signature[i];
        if (c == '<')
            ++depth;
        else if (c == '>')
            --depth;
        else if (c == '(' && depth == 0) {
            end = i;
            break;
        }
    }
    // It starts after the return type: the last blank outside template
    // brackets before the name (an operator's own blank excepted).
    std::size_t stop = op_at == std::string_view::npos || op_at > end ? end : op_at;
    depth = 0;
    std::size_t begin = 0;
    for (std::size_t i = stop; i-- > 0;) {
        char c = signature[i];
        if (c == '>')
            ++depth;
        else if (c == '<')
            --depth;
        else if (c == ' ' && depth == 0) {
            begin = i + 1;
            break;
        }
    }
    return std::string(signature.substr(begin, end - begin));
}

std::string ensure_message(std::string_view file, int line, std::string_view function, std::string_view condition)
{
    std::string text = "file: ";
    text += file;
    text += "\nline: " + std::to_string(line);
    text += "\nfunction: " + qualified_name(function);
    text += "\nensure: \"";
    text += condition;
    text += "\" failed";
    return text;
}

void ensure_failed(std::string_view file, int line, std::string_view function, std::string_view condition)
{
    throw std::runtime_error(ensure_message(file, line, function, condition));
}

}  // namespace lumo
