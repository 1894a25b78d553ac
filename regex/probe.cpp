/*
 * Exports a search that answers the first match's whole text, or #NULL! when nothing matches.
 */
#include "lumo/oper.h"
#include <regex>

extern "C" OPER* LUMO_STDCALL lumo_regex_search(const char* subject, const char* pattern, std::int32_t)
{
    static OPER result;
    std::cmatch m;
    if (std::regex_search(subject, m, std::regex(pattern)))
        result = m.str(0).c_str();
    else
        result = OPER(lumo::xlerr{xlerrNull});
    return &result;
}
