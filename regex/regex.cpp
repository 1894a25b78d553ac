// The regex add-in: its flag constants and its three worksheet functions.
// Every result lives in a function-local static until the next call of the
// same function, since Excel reads it after the call returns. A failure is
// reported through the error alert and answered with a failure value; nothing
// escapes to Excel.
#include "regex/regex.h"

#include <string>

#include "lumo/alert.h"
#include "lumo/ensure.h"
#include "regex/flags.h"
#include "regex/operations.h"
#include "regex/pattern_cache.h"

using lumo::limits;

namespace {

// Reports the failure being handled.
void report_failure() noexcept
{
    try {
        throw;
    }
    catch (const std::exception& e) {
        try {
            lumo_alert_error(e.what());
        }
        catch (...) {
        }
    }
    catch (...) {
    }
}

// The group-length check reads as its failure message quotes it, comparing a
// signed length (never negative) with an unsigned limit.
#if defined(__GNUC__)
#define SIGNED_LENGTH_CHECK(check) \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wsign-compare\"") check; \
    _Pragma("GCC diagnostic pop")
#else
#define SIGNED_LENGTH_CHECK(check) check
#endif

const std::regex& compiled(const char* pattern)
{
    return regex::pattern_cache().compiled(pattern);
}

}  // namespace

#define REGEX_CONSTANT(name)                        \
    extern "C" OPER* LUMO_STDCALL lumo_##name()     \
    {                                               \
        static OPER value(static_cast<double>(regex::name)); \
        return &value;                              \
    }

REGEX_CONSTANT(REGEX_FORMAT_DEFAULT)
REGEX_CONSTANT(REGEX_FORMAT_FIRST_ONLY)
REGEX_CONSTANT(REGEX_FORMAT_NO_COPY)
REGEX_CONSTANT(REGEX_FORMAT_SED)
REGEX_CONSTANT(REGEX_MATCH_ANY)
REGEX_CONSTANT(REGEX_MATCH_CONTINUOUS)
REGEX_CONSTANT(REGEX_MATCH_DEFAULT)
REGEX_CONSTANT(REGEX_MATCH_NOT_BOL)
REGEX_CONSTANT(REGEX_MATCH_NOT_BOW)
REGEX_CONSTANT(REGEX_MATCH_NOT_EOL)
REGEX_CONSTANT(REGEX_MATCH_NOT_EOW)
REGEX_CONSTANT(REGEX_MATCH_NOT_NULL)
REGEX_CONSTANT(REGEX_MATCH_PREV_AVAIL)

extern "C" std::int16_t LUMO_STDCALL lumo_regex_match(const char* subject, const char* pattern, std::int32_t flags)
{
    try {
        regex::Bounded walk;
        return regex::matches(walk, subject, compiled(pattern), flags);
    }
    catch (...) {
        report_failure();
        return 0;
    }
}

extern "C" const char* LUMO_STDCALL lumo_regex_replace(const char* subject, const char* pattern, const char* format,
                                                       std::int32_t flags)
{
    static std::string result;
    try {
        regex::Bounded walk;
        result = regex::replaced(walk, subject, compiled(pattern), format, flags);
    }
    catch (...) {
        report_failure();
        result.clear();
    }
    return result.c_str();
}

extern "C" OPER* LUMO_STDCALL lumo_regex_search(const char* subject, const char* pattern, std::int32_t flags)
{
    static OPER result;
    try {
        regex::Bounded walk;
        auto mr = regex::first_match(walk, subject, compiled(pattern), flags);
        if (mr.empty()) {
            result = OPER(lumo::xlerr{xlerrNull});
        }
        else if (mr.size() == 1) {
            result = regex::text(mr[0]).c_str();
        }
        else {
            OPER groups(mr.size() - 1, 1);
            for (std::size_t i = 1; i < mr.size(); ++i) {
                SIGNED_LENGTH_CHECK(ensure(mr[i].length() < limits<XLOPERX>::maxchars));
                groups[i - 1] = regex::text(mr[i]).c_str();
            }
            result = std::move(groups);
        }
    }
    catch (...) {
        report_failure();
        result = OPER(lumo::xlerr{xlerrNA});
    }
    return &result;
}
