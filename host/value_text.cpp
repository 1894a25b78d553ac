#include "host/value_text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace host {

std::string number_text(double number)
{
    if (!std::isfinite(number))
        return error_text(xlerrNum);
    if (number == 0)
        return "0";
    char text[32];
    std::snprintf(text, sizeof text, "%.15G", number);
    return text;
}

std::string error_text(int error)
{
    switch (error) {
    case xlerrNull:
        return "#NULL!";
    case xlerrDiv0:
        return "#DIV/0!";
    case xlerrValue:
        return "#VALUE!";
    case xlerrRef:
        return "#REF!";
    case xlerrName:
        return "#NAME?";
    case xlerrNum:
        return "#NUM!";
    case xlerrNA:
        return "#N/A";
    default:
        return "#ERR" + std::to_string(error) + "!";
    }
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

std::optional<double> text_number(std::string_view text)
{
    text = trimmed(text);
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text.front())) || text.front() == '.' ||
                          text.front() == '-' || text.front() == '+'))
        return std::nullopt;
    std::string copy(text);
    char* end = nullptr;
    double number = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size() || !std::isfinite(number))
        return std::nullopt;
    return number;
}

std::optional<double> number_of(const OPER& value)
{
    switch (value.xltype) {
    case xltypeNum:
        return value.val.num;
    case xltypeBool:
        return value.val.xbool ? 1.0 : 0.0;
    case xltypeInt:
        return value.val.w;
    case xltypeStr:
        return text_number(lumo::text_view(value));
    case xltypeNil:
    case xltypeMissing:
        return 0.0;
    default:
        return std::nullopt;
    }
}

bool same_text(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char c, char d) { return lumo::fold(c) == lumo::fold(d); });
}

std::string narrow(std::u16string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (char16_t c : text)
        result.push_back(c < 0x100 ? static_cast<char>(c) : '?');
    return result;
}

std::u16string widen(std::string_view text)
{
    std::u16string result;
    result.reserve(text.size());
    for (char c : text)
        result.push_back(static_cast<unsigned char>(c));
    return result;
}

std::string cell_text(const OPER& value, char column_separator, char row_separator)
{
    if (value.xltype == xltypeErr)
        return error_text(value.val.err);
    if (value.xltype != xltypeMulti)
        return value_text(value).value_or(std::string());
    std::string text;
    for (std::size_t i = 0; i < value.rows(); ++i) {
        if (i > 0)
            text += row_separator;
        for (std::size_t j = 0; j < value.columns(); ++j) {
            if (j > 0)
                text += column_separator;
            text += cell_text(value(i, j), column_separator, row_separator);
        }
    }
    return text;
}

}  // namespace host
