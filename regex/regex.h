// The add-in's exported procedures, as Excel calls them: the worksheet
// functions, REGEX.* and Excel 365's, and the constants of the flag table,
// each in both widths (the wide twin's name ends in 12). Each is exported under the text that its
// description's procedure element holds (regex.def for the functions, the
// table for the constants).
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

OPER* LUMO_STDCALL lumo_regextest(XLOPER* text, XLOPER* pattern, XLOPER* case_sensitivity);
OPER* LUMO_STDCALL lumo_regexextract(XLOPER* text, XLOPER* pattern, XLOPER* return_mode, XLOPER* case_sensitivity);
OPER* LUMO_STDCALL lumo_regexreplace(XLOPER* text, XLOPER* pattern, XLOPER* replacement, XLOPER* occurrence,
                                     XLOPER* case_sensitivity);

XLOPER12* LUMO_STDCALL lumo_regextest12(XLOPER12* text, XLOPER12* pattern, XLOPER12* case_sensitivity);
XLOPER12* LUMO_STDCALL lumo_regexextract12(XLOPER12* text, XLOPER12* pattern, XLOPER12* return_mode,
                                           XLOPER12* case_sensitivity);
XLOPER12* LUMO_STDCALL lumo_regexreplace12(XLOPER12* text, XLOPER12* pattern, XLOPER12* replacement,
                                           XLOPER12* occurrence, XLOPER12* case_sensitivity);

#define REGEX_FLAG(name, value, facility, help) \
    OPER* LUMO_STDCALL lumo_##name();           \
    XLOPER12* LUMO_STDCALL lumo_##name##12();
#include "regex/flag_constants.inc"
#undef REGEX_FLAG

}
