// The add-in's exported procedures, as Excel calls them: the three worksheet
// functions and the sixteen flag constants, each in both widths (the wide
// twin's name ends in 12). Each is exported under the text that its
// description's procedure element holds (regex.def).
#pragma once

#include <cstdint>

#include "lumo/oper.h"

extern "C" {

std::int16_t LUMO_STDCALL lumo_regex_match(const char* subject, const char* pattern, std::int32_t flags);
const char* LUMO_STDCALL lumo_regex_replace(const char* subject, const char* pattern, const char* format,
                                            std::int32_t flags);
OPER* LUMO_STDCALL lumo_regex_search(const char* subject, const char* pattern, std::int32_t flags);

XLOPER12* LUMO_STDCALL lumo_regex_match12(XLOPER12* subject, XLOPER12* pattern, XLOPER12* flags);
XLOPER12* LUMO_STDCALL lumo_regex_replace12(XLOPER12* subject, XLOPER12* pattern, XLOPER12* format, XLOPER12* flags);
XLOPER12* LUMO_STDCALL lumo_regex_search12(XLOPER12* subject, XLOPER12* pattern, XLOPER12* flags);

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
OPER* LUMO_STDCALL lumo_REGEX_ICASE();
OPER* LUMO_STDCALL lumo_REGEX_MULTILINE();
OPER* LUMO_STDCALL lumo_REGEX_SEARCH_ALL();

XLOPER12* LUMO_STDCALL lumo_REGEX_FORMAT_DEFAULT12();
XLOPER12* LUMO_STDCALL lumo_REGEX_FORMAT_FIRST_ONLY12();
XLOPER12* LUMO_STDCALL lumo_REGEX_FORMAT_NO_COPY12();
XLOPER12* LUMO_STDCALL lumo_REGEX_FORMAT_SED12();
XLOPER12* LUMO_STDCALL lumo_REGEX_MATCH_ANY12();
XLOPER12* LUMO_STDCALL lumo_REGEX_MATCH_CONTINUOUS12();
XLOPER12* LUMO_STDCALL lumo_REGEX_MATCH_DEFAULT12();
XLOPER12* LUMO_STDCALL lumo_REGEX_MATCH_NOT_BOL12();
XLOPER12* LUMO_STDCALL lumo_REGEX_MATCH_NOT_BOW12();
XLOPER12* LUMO_STDCALL lumo_REGEX_MATCH_NOT_EOL12();
XLOPER12* LUMO_STDCALL lumo_REGEX_MATCH_NOT_EOW12();
XLOPER12* LUMO_STDCALL lumo_REGEX_MATCH_NOT_NULL12();
XLOPER12* LUMO_STDCALL lumo_REGEX_MATCH_PREV_AVAIL12();
XLOPER12* LUMO_STDCALL lumo_REGEX_ICASE12();
XLOPER12* LUMO_STDCALL lumo_REGEX_MULTILINE12();
XLOPER12* LUMO_STDCALL lumo_REGEX_SEARCH_ALL12();

}
