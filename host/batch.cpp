#include "host/batch.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "host/excel.h"
#include "host/value_text.h"

namespace host {

namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

std::vector<OPER12> cells(std::string_view input)
{
    if (input.starts_with(byte_order_mark))
        input.remove_prefix(byte_order_mark.size());
    std::vector<OPER12> result;
    while (!input.empty()) {
        std::size_t end = std::min(input.find('\n'), input.size());
        std::string_view line = input.substr(0, end);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        result.push_back(text_value<XLOPER12>(line));
        input.remove_prefix(std::min(end + 1, input.size()));
    }
    return result;
}

// Calculates every cell, in turn or on workers that each take the next cell
// not yet taken. The first failure stops the workers and is thrown here.
template <class Calculate>
void calculate_all(std::size_t count, unsigned workers, Calculate calculate)
{
    if (workers == 0) {
        for (std::size_t i = 0; i < count; ++i)
            calculate(i);
        return;
    }
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    std::mutex failure_lock;
    auto work = [&] {
        WorkerThread worker;
        try {
            for (std::size_t i = next++; i < count && !failed; i = next++)
                calculate(i);
        }
        catch (...) {
            std::lock_guard lock(failure_lock);
            if (!failure)
                failure = std::current_exception();
            failed = true;
        }
    };
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < std::min<std::size_t>(workers, count); ++t)
        threads.emplace_back(work);
    for (std::thread& thread : threads)
        thread.join();
    if (failure)
        std::rethrow_exception(failure);
}

}  // namespace

std::string run_batch(const formula::Node& formula, std::string_view input, const Registrations& registrations,
                      Allocations& allocations, unsigned workers)
{
    std::vector<OPER12> subjects = cells(input);
    std::vector<std::string> results(subjects.size());
    if (!thread_safe(formula, registrations))
        workers = 0;
    calculate_all(subjects.size(), workers, [&](std::size_t i) {
        OPER12 result = evaluate(formula, {registrations, allocations, {batch_cell, &subjects[i]}});
        results[i] = cell_text(result, '\t', '\t');
    });
    std::string out;
    for (const std::string& result : results)
        out.append(result).append(1, '\n');
    return out;
}

}  // namespace host
