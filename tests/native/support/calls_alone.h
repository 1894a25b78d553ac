// Calls made on many threads at once, as Excel's multi-threaded recalculation
// makes them: every call must answer exactly what it answers alone, and each
// failure alerts on every thread as it does alone.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "fake_platform.h"

namespace fake {

// Answers every call alone, then on eight threads at once, each thread
// walking the calls from its own starting point, so that the threads compile
// and drop different patterns at once. The workload must hold failures.
template <class Call, class Answer>
void expect_every_call_answers_alone(const std::vector<Call>& calls, Answer answer)
{
    std::vector<std::string> alone;
    for (const Call& c : calls)
        alone.push_back(answer(c));
    const std::size_t failures = platform().boxes.size();
    EXPECT_GT(failures, 0u);

    constexpr int thread_count = 8;
    std::vector<std::vector<std::string>> answers(thread_count);
    std::vector<std::thread> threads;
    for (int t = 0; t < thread_count; ++t) {
        threads.emplace_back([&, t] {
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
    EXPECT_EQ(platform().boxes.size(), failures * (thread_count + 1));
}

}  // namespace fake
