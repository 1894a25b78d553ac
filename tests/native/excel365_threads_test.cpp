// Excel 365's functions on many threads at once, as Excel's multi-threaded recalculation calls them: every call
// answers exactly what it answers alone, whatever the others do (more patterns than the shared cache keeps, so that
// threads compile and drop them at once; invalid patterns; a match that reaches PCRE2's limit), each thread on its
// own match data and JIT stack. Run under the thread sanitizer too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lumo/alert.h"
#include "regex/pcre2_patterns.h"
#include "regex/regex.h"
#include "support/alert_level.h"
#include "support/calls_alone.h"
#include "support/fake_platform.h"
#include "tests/shown.h"

namespace {

struct Call {
    int function;
    std::u16string text;
    std::u16string pattern;
};

std::vector<Call> workload()
{
    const std::u16string texts[] = {u"key=value; 12 apples", u"Café 東京 naïve 😀", u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!"};
    std::vector<Call> calls;
    const std::size_t patterns = regex::Pcre2Patterns<char16_t>::capacity + 44;
    for (std::size_t i = 0; i < patterns; ++i) {
        std::u16string pattern = u"(\\w+)=?(\\p{L}*)|x{" + std::u16string(1, u'0' + i % 10) + u"}" +
                                 std::u16string(i / 10 + 1, u'y') + u"?";
        if (i % 37 == 0)
            pattern = u"([unclosed";
        for (const std::u16string& text : texts)
            calls.push_back({static_cast<int>(i % 3), text, pattern});
        calls.push_back({1, u"東京 café", u"(?i)CAF(É)"});
    }
    calls.push_back({0, texts[2], u"^(a+)+$"});
    return calls;
}

std::string answer(const Call& c)
{
    OPER12 text(c.text.c_str());
    OPER12 pattern(c.pattern.c_str());
    OPER12 replacement(u"<$2:$1>");
    OPER12 every(1.0);
    OPER12 none;
    switch (c.function) {
    case 0:
        return taken(lumo_regextest12(&text, &pattern, &none));
    case 1:
        return taken(lumo_regexextract12(&text, &pattern, &every, &none));
    default:
        return taken(lumo_regexreplace12(&text, &pattern, &replacement, &none, &none));
    }
}

class Excel365Threads : public fake::AlertLevelTest {
protected:
    void SetUp() override
    {
        AlertLevelTest::SetUp();
        set_level(lumo::LUMO_ALERT_ERROR);
    }
};

TEST_F(Excel365Threads, EveryCallAnswersWhatItAnswersAlone)
{
    fake::expect_every_call_answers_alone(workload(), answer);
}

}  // namespace
