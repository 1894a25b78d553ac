// Subjects as long as a cell holds, 32,767 characters, through the wide
// twins called from a thread with a 1 MB stack, as calculation threads may
// have: the matcher needs megabytes of stack for them, so they must not be
// matched on the caller's stack as it is.
#include <gtest/gtest.h>

#include <string>

#include "lumo/returned.h"
#include "lumo/utility/worker_pool.h"
#include "regex/regex.h"
#include "tests/shown.h"

namespace {

constexpr std::size_t cell_limit = 32767;

// The callers: threads with a 1 MB stack.
lumo::WorkerPool small_stack(std::size_t{1} << 20);

// The text repeated to exactly n characters.
std::u16string repeated(const std::u16string& text, std::size_t n)
{
    std::u16string out;
    while (out.size() < n)
        out += text;
    out.resize(n);
    return out;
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
        const std::string name(c.pattern, c.pattern + std::char_traits<char16_t>::length(c.pattern));
        const std::string match = small_stack.run([&] {
            return taken(lumo_regex_match12(&subject, &pattern, &flags));
        });
        EXPECT_EQ(match, "TRUE") << name;
        const std::string search = small_stack.run([&] {
            return taken(lumo_regex_search12(&subject, &pattern, &flags));
        });
        if (c.groups) {
            EXPECT_EQ(search.front(), '{') << name << ": an array of the groups";
        }
        else {
            EXPECT_TRUE(search == shown(subject)) << name << ": " << search.size() << " characters shown";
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
    const std::string replaced = small_stack.run([&] {
        return taken(lumo_regex_replace12(&s, &pattern, &format, &flags));
    });
    EXPECT_TRUE(replaced == shown(OPER12(repeated(u"ae", cell_limit).c_str())))
        << replaced.size() << " characters shown";
}

}  // namespace
