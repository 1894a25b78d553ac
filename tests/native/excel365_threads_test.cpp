// Excel 365's functions on many threads at once, as Excel's multi-threaded recalculation calls them: every call
// answers exactly what it answers alone, whatever the others do (more patterns than the shared cache keeps, so that
// threads compile and drop them at once; invalid patterns; a match that reaches PCRE2's limit), each thread on its
// own match data and JIT stack. Run under the thread sanitizer too.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "lumo/alert.h"
#include "regex/pcre2_patterns.h"
#include "regex/regex.h"
#include "support/alert_level.h"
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
    const std::vector<Call> calls = workload();
    std::vector<std::string> alone;
    for (const Call& c : calls)
        alone.push_back(answer(c));
    const std::size_t failures = fake::platform().boxes.size();
    EXPECT_GT(failures, 0u);

    constexpr int thread_count = 8;
    std::vector<std::vector<std::string>> answers(thread_count);
    std::vector<std::thread> threads;
    for (int t = 0; t < thread_count; ++t) {
        threads.emplace_back([&, t] {
            // Each thread walks the calls from its own starting point, so that the threads compile and drop
            // different patterns at once.
            for (std::size_t k = 0; k < calls.size(); ++k)
                answers[t].push_back(answer(calls[(k + t * 37) % calls.size()]));
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < thread_count; ++t) {
        for (std::size_t k = 0; k < calls.size(); ++k)
            ASSERT_EQ(answers[t][k], alone[(k + t * 37) % calls.size()]) << "thread " << t << ", call " << k;
    }
    EXPECT_EQ(fake::platform().boxes.size(), failures * (thread_count + 1));
}

}  // namespace
