// The add-in's exported procedures, as Excel calls them: the three worksheet
// functions and the thirteen flag constants. Each is exported under the text
// that its description's procedure element holds (regex.def).
#pragma once

#include <cstdint>

#include "lumo/oper.h"

extern "C" {

std::int16_t LUMO_STDCALL lumo_regex_match(const char* subject, const char* pattern, std::int32_t flags);
const char* LUMO_STDCALL lumo_regex_replace(const char* subject, const char* pattern, const char* format,
                                            std::int32_t flags);
OPER* LUMO_STDCALL lumo_regex_search(const char* subject, const char* pattern, std::int32_t flags);

OPER* LUMO_STDCALL lumo_REGEX_FORMAT_DEFAULT();
OPER* LUMO_STDCALL lumo_REGEX_FORMAT_FIRST_ONLY();
OPER* LUMO_STDCALL lumo_REGEX_FORMAT_NO_COPY();
OPER* LUMO_STDCALL lumo_REGEX_FORMAT_SED();
OPER* LUMO_STDCALL lumo_REGEX_MATCH_ANY();
OPER* LUMO_STDCALL lumo_REGEX_MATCH_CONTINUOUS();
OPER* LUMO_STDCALL lumo_REGEX_MATCH_DEFAULT();
OPER* LUMO_STDCALL lumo_REGEX_MATCH_NOT_BOL();
OPER* LUMO_STDCALL lumo_REGEX_MATCH_NOT_BOW();
OPER* LUMO_STDCALL lumo_REGEX_MATCH_NOT_EOL();
OPER* LUMO_STDCALL lumo_REGEX_MATCH_NOT_EOW();
OPER* LUMO_STDCALL lumo_REGEX_MATCH_NOT_NULL();
OPER* LUMO_STDCALL lumo_REGEX_MATCH_PREV_AVAIL();

}
