/*
 * Builds the escaped copy in one pass over the input, so the ampersand of an entity just written
 * is not escaped in turn.
 */
#include "lumo/maml/escape.h"

namespace xml {

std::string escape(std::string_view text)
{
    std::string escaped;
    // A lower bound only: "a<b" grows from 3 to 6 characters.
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '\'':
            escaped += "&apos;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

}  // namespace xml
