// The add-in's replace writes each match's format by the facility's rules itself: what it writes is what the
// facility's regex_replace writes, for every rule of both syntaxes, groups that did or did not take part, that the
// pattern lacks or that two digits name, formats that end in the middle of a rule, the format flags, and formats
// with characters past ASCII that the facility is left to read (a locale may take a superscript two for a digit), in
// both widths.
#include "regex/facility.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "regex/flags.h"
#include "regex/operations.h"
#include "tests/facility_alone.h"
#include "tests/widened.h"

namespace {

struct Case {
    const char* pattern;
    const char* subject;
};

// Groups that take part or not, more than nine of them, and empty matches.
const Case cases[] = {
    {"(a)(b)?", "xaby a ab"},
    {"(a)|(b)", "abc"},
    {"x", "axbx"},
    {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)", "-abcdefghijkl-abcdefghijkl"},
    {"(\\w*)", "ab cd"},
    {"", "ab"},
};

const std::string_view formats[] = {
    "", "$", "$$", "$$$", "$&", "$`", "$'", "$0", "$00", "$000", "$1", "$01", "$2", "$3", "$9", "$10", "$12",
    "$13", "$99", "$1$2", "$1x", "$x", "x$", "[$`|$&|$']", "\\", "\\\\", "\\0", "\\1", "\\2", "\\9", "\\12",
    "&", "\\&", "&&", "a\\nb\\", "$1\\1&", std::string_view("a\0$1", 4), "\xe9$1\xe9", "$\xe9", "$1\xe9", "\\\xe9",
    "$0\xff", "$\xb2", "$1\xb2", "\\\xb2",
};

const std::int32_t flag_sets[] = {0,
                                  regex::REGEX_FORMAT_SED,
                                  regex::REGEX_FORMAT_NO_COPY,
                                  regex::REGEX_FORMAT_FIRST_ONLY,
                                  regex::REGEX_FORMAT_SED | regex::REGEX_FORMAT_NO_COPY,
                                  regex::REGEX_FORMAT_FIRST_ONLY | regex::REGEX_FORMAT_NO_COPY};

template <class C>
void expect_formats_as_the_facility()
{
    for (const Case& c : cases) {
        const regex::BasicRegex<C> pattern(widened<C>(c.pattern));
        const std::basic_string<C> subject = widened<C>(c.subject);
        for (const std::string_view format_text : formats) {
            const std::basic_string<C> format = widened<C>(format_text);
            for (const std::int32_t flags : flag_sets) {
                regex::Bounded walk;
                const auto ours = regex::replaced(walk, std::basic_string_view<C>(subject), pattern,
                                                  std::basic_string_view<C>(format), flags);
                regex::Bounded reference_walk;
                const auto facility = facility_alone::facility_replaced(
                    reference_walk, std::basic_string_view<C>(subject), pattern, std::basic_string_view<C>(format),
                    flags);
                EXPECT_TRUE(ours == facility) << sizeof(C) << "-byte characters, pattern '" << c.pattern
                                              << "', format '" << format_text << "', flags " << flags;
            }
        }
    }
}

TEST(MatchFormat, WritesWhatTheFacilityWrites)
{
    expect_formats_as_the_facility<char>();
    expect_formats_as_the_facility<wchar_t>();
}

}  // namespace
