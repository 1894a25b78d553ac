// The wide twins on many threads at once, as Excel's multi-threaded
// recalculation calls them: every call answers exactly what it answers alone,
// whatever the others do (patterns pushed out of the cache, bad patterns,
// budget stops); the alert shows one box at a time; the shared cache and the
// alert level hold up. Run under the thread sanitizer too (scripts/test.sh).
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "lumo/alert.h"
#include "lumo/alert_level.h"
#include "lumo/returned.h"
#include "regex/pattern_cache.h"
#include "regex/regex.h"
#include "support/alert_level.h"
#include "support/calls_alone.h"
#include "support/fake_platform.h"
#include "tests/shown.h"

namespace {

struct Call {
    int function;
    std::u16string subject;
    std::u16string pattern;
};

// Many distinct patterns, more than the cache holds, a few invalid ones and
// one that spends its whole budget, over ASCII and other text.
std::vector<Call> workload()
{
    std::vector<Call> calls;
    const std::u16string subjects[] = {u"key=value; 12 apples", u"café 東京 naïve", u"aaaaaaaaaaaaaaaaaaaaaaa!"};
    for (int i = 0; i < 150; ++i) {
        std::u16string pattern = u"(\\w+)=?(\\w*)|x{" + std::u16string(1, u'0' + i % 10) + u"}" +
                                 std::u16string(i / 10 + 1, u'y') + u"?";
        if (i % 37 == 0)
            pattern = u"([unclosed";
        for (const std::u16string& subject : subjects)
            calls.push_back({i % 3, subject, pattern});
        calls.push_back({1, u"東京 café", u"[à-ÿ\\u4e00-\\u9fff]+"});
    }
    calls.push_back({0, subjects[2], u"(a+)+b"});
    return calls;
}

std::string answer(const Call& c)
{
    OPER12 subject(c.subject.c_str());
    OPER12 pattern(c.pattern.c_str());
    OPER12 format(u"<$2:$1>");
    OPER12 flags;
    switch (c.function) {
    case 0:
        return taken(lumo_regex_match12(&subject, &pattern, &flags));
    case 1:
        return taken(lumo_regex_search12(&subject, &pattern, &flags));
    default:
        return taken(lumo_regex_replace12(&subject, &pattern, &format, &flags));
    }
}

class Threads : public fake::AlertLevelTest {
protected:
    void SetUp() override
    {
        AlertLevelTest::SetUp();
        set_level(lumo::LUMO_ALERT_ERROR);
    }
};

TEST_F(Threads, EveryCallAnswersWhatItAnswersAlone)
{
    fake::expect_every_call_answers_alone(workload(), answer);
    EXPECT_EQ(fake::platform().most_boxes_open, 1);
}

TEST_F(Threads, CancelSilencesTheAlertsWaitingForTheBox)
{
    fake::platform().answer_box = 2;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([] { lumo::lumo_alert_error("failed"); });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(fake::platform().boxes.size(), 1u);
    EXPECT_EQ(std::uint32_t(lumo::lumo_alert_level) & lumo::LUMO_ALERT_ERROR, 0u);
    EXPECT_EQ(fake::stored_alert_level() & lumo::LUMO_ALERT_ERROR, 0u);
}

TEST(SharedPatternCache, ThreadsCompilingAndEvictingAtOnceGetTheirOwnPatterns)
{
    regex::PatternCache<wchar_t> cache(2);
    std::vector<std::thread> threads;
    std::vector<int> wrong(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                const std::wstring digits = std::to_wstring((i + t) % 5);
                auto compiled = cache.compiled(digits);
                wrong[t] += !std::regex_match(digits, *compiled);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, std::vector<int>(8, 0));
    EXPECT_LE(cache.size(), 2u);
}

}  // namespace
