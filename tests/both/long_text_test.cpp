// Subjects as long as a cell holds, 32,767 characters, through the wide
// twins called from a thread with a 1 MB stack, as calculation threads may
// have: the matcher needs megabytes of stack for them, so they must not be
// matched on the caller's stack as it is.
#include <gtest/gtest.h>

#include <string>

#include "lumo/returned.h"
#include "lumo/utility/large_stack.h"
#include "regex/regex.h"

namespace {

constexpr std::size_t cell_limit = 32767;

// The callers: threads with a 1 MB stack.
lumo::LargeStacks small_stack(std::size_t{1} << 20);

// The text repeated to exactly n characters.
std::u16string repeated(const std::u16string& text, std::size_t n)
{
    std::u16string out;
    while (out.size() < n)
        out += text;
    out.resize(n);
    return out;
}

struct Answer {
    int type;
    bool logical = false;
    std::u16string text;
};

Answer taken(XLOPER12* answer)
{
    XLOPER12 value = *answer;
    value.xltype &= ~xlbitDLLFree;
    Answer a{static_cast<int>(value.xltype), false, {}};
    if (a.type == xltypeBool)
        a.logical = value.val.xbool != 0;
    if (a.type == xltypeStr)
        a.text = lumo::text_view(value);
    xlAutoFree12(answer);
    return a;
}

struct LongCase {
    const char16_t* pattern;
    std::u16string subject;
    bool groups;
};

// Every subject matches its pattern whole; the second half of the cases are
// not ASCII and go through the wide engine.
const LongCase long_cases[] = {
    {u".*", repeated(u"abc ", cell_limit), false},
    {u"a*", repeated(u"a", cell_limit), false},
    {u"(a|b)*", repeated(u"ab", cell_limit), true},
    {u"[a-z]+", repeated(u"xyz", cell_limit), false},
    {u"(\\w+\\s?)*$", repeated(u"word ", cell_limit), true},
    {u".*", repeated(u"café 東京 ", cell_limit), false},
    {u"(é|ü)*", repeated(u"éü", cell_limit), true},
    {u"[à-ÿ]+", repeated(u"éèê", cell_limit), false},
    {u"(\\S+\\s?)*$", repeated(u"東京 ", cell_limit), true},
};

TEST(LongText, WholeCellsMatchFromASmallStack)
{
    for (const LongCase& c : long_cases) {
        OPER12 subject(c.subject.c_str());
        OPER12 pattern(c.pattern);
        OPER12 flags;
        Answer match = small_stack.run([&] {
            return taken(lumo_regex_match12(&subject, &pattern, &flags));
        });
        const std::string name(c.pattern, c.pattern + std::char_traits<char16_t>::length(c.pattern));
        EXPECT_EQ(match.type, xltypeBool) << name;
        EXPECT_TRUE(match.logical) << name;
        Answer search = small_stack.run([&] {
            return taken(lumo_regex_search12(&subject, &pattern, &flags));
        });
        EXPECT_EQ(search.type, c.groups ? xltypeMulti : xltypeStr) << name;
        if (!c.groups) {
            EXPECT_TRUE(search.text == c.subject) << name << ": " << search.text.size() << " characters";
        }
    }
}

TEST(LongText, ReplacingAWholeCellKeepsItsLength)
{
    const std::u16string subject = repeated(u"aé", cell_limit);
    OPER12 s(subject.c_str());
    OPER12 pattern(u"é");
    OPER12 format(u"e");
    OPER12 flags;
    Answer replaced = small_stack.run([&] {
        return taken(lumo_regex_replace12(&s, &pattern, &format, &flags));
    });
    ASSERT_EQ(replaced.type, xltypeStr);
    EXPECT_TRUE(replaced.text == repeated(u"ae", cell_limit)) << replaced.text.size() << " characters";
}

}  // namespace
