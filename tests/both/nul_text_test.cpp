// A NUL character in any text of a wide twin, the subject, the pattern or the Replace text, is a character like any
// other: every text is counted, never cut at its first NUL. Each case goes through the narrow engine (ASCII texts)
// and through the wide one (the subject after a non-ASCII character), in every build.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "lumo/returned.h"
#include "regex/regex.h"
#include "tests/shown.h"

namespace {

using namespace std::string_view_literals;

// A counted text of the units, a NUL among them as any other.
OPER12 counted(std::u16string_view units)
{
    OPER12 text(std::u16string(units.size(), u'?').c_str());
    std::copy(units.begin(), units.end(), text.val.str + 1);
    return text;
}

struct NulCase {
    const char* call;
    std::u16string_view subject;
    std::u16string_view pattern;
    std::u16string_view format;
    const char* expected;
};

std::string answer(const NulCase& c, std::u16string_view prefix)
{
    OPER12 subject = counted(std::u16string(prefix) + std::u16string(c.subject));
    OPER12 pattern = counted(c.pattern);
    OPER12 format = counted(c.format);
    OPER12 flags(0.0);
    switch (c.call[0]) {
    case 'm':
        return taken(lumo_regex_match12(&subject, &pattern, &flags));
    case 's':
        return taken(lumo_regex_search12(&subject, &pattern, &flags));
    default:
        return taken(lumo_regex_replace12(&subject, &pattern, &format, &flags));
    }
}

TEST(WideTwins, ANulIsACharacterInEveryText)
{
    const NulCase cases[] = {
        {"match", u"x\0y"sv, u".*x.y"sv, u""sv, "TRUE"},
        {"match", u"x\0y"sv, u".*x"sv, u""sv, "FALSE"},
        {"match", u"x\0"sv, u".*x\0"sv, u""sv, "TRUE"},
        {"match", u"x"sv, u".*x\0"sv, u""sv, "FALSE"},
        {"search", u"a\0b"sv, u"\0."sv, u""sv, "'\\u0000b'"},
        {"search", u"ab"sv, u"a\0|b"sv, u""sv, "'b'"},
        {"search", u"a\0b\0"sv, u"[^\0]\0$"sv, u""sv, "'b\\u0000'"},
        {"replace", u"ab"sv, u"b"sv, u"x\0y"sv, "'ax\\u0000y'"},
        {"replace", u"ab"sv, u"(b)"sv, u"\0$1\0"sv, "'a\\u0000b\\u0000'"},
        {"replace", u"a\0b"sv, u"\0"sv, u"-"sv, "'a-b'"},
        {"replace", u"a\0b"sv, u"b"sv, u"\0"sv, "'a\\u0000\\u0000'"},
    };
    for (const NulCase& c : cases) {
        EXPECT_EQ(answer(c, u""), c.expected) << c.call << " on ASCII texts";
        // The subject begins with a non-ASCII character, which a replacement keeps and nothing else matches.
        std::string wide = c.expected;
        if (c.call[0] == 'r')
            wide.insert(1, "\\u00E9");
        EXPECT_EQ(answer(c, u"\u00e9"), wide) << c.call << " on wide texts";
    }
}

}  // namespace
