/*
 * Picks the conversion by the value's type: strings are copied, arrays are converted element by
 * element through recursion, and the rest goes through Excel.
 */
#include "lumo/maml/to_string.h"

#include "lumo/excel.h"

namespace lumo {

std::string to_string(const OPER& value, const char* separator, const char* row_separator)
{
    if (value.xltype == xltypeStr)
        return std::string(text_view(value));
    if (value.xltype == xltypeMulti) {
        std::string text;
        for (std::size_t i = 0; i < value.size(); ++i) {
            // For two rows a, b and c, d with "," and ";" the index 2 starts a row, giving
            // "a,b;c,d"; without a row separator it gives "a,b,c,d".
            if (i > 0 && row_separator && i % value.columns() == 0)
                text += row_separator;
            else if (i > 0 && separator)
                text += separator;
            text += to_string(value[i]);
        }
        return text;
    }
    return std::string(text_view(Excel(xlfText, value, OPER("@")).value()));
}

}  // namespace lumo
