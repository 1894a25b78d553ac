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

// The lines of the input; each becomes its cell's value on the thread that
// calculates it, so that the workers share the conversion too.
std::vector<std::string_view> lines(std::string_view input)
{
    if (input.starts_with(byte_order_mark))
        input.remove_prefix(byte_order_mark.size());
    std::vector<std::string_view> result;
    while (!input.empty()) {
        std::size_t end = std::min(input.find('\n'), input.size());
        std::string_view line = input.substr(0, end);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        result.push_back(line);
        input.remove_prefix(std::min(end + 1, input.size()));
    }
    return result;
}

// Calculates every cell, in turn or on workers that each take the next cells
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
    // Cells are taken a few at a time, so that the workers do not queue for
    // the counter.
    constexpr std::size_t taken = 16;
    auto work = [&] {
        WorkerThread worker;
        try {
            for (std::size_t first = next += taken; first - taken < count && !failed; first = next += taken) {
                for (std::size_t i = first - taken; i < std::min(first, count) && !failed; ++i)
                    calculate(i);
            }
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
    std::vector<std::string_view> subjects = lines(input);
    std::vector<std::string> results(subjects.size());
    const Resolved resolved = resolve(formula, registrations);
    if (!thread_safe(resolved))
        workers = 0;
    calculate_all(subjects.size(), workers, [&](std::size_t i) {
        const OPER12 cell = text_value<XLOPER12>(subjects[i]);
        OPER12 result = evaluate(formula, {registrations, allocations, {batch_cell, &cell}, &resolved});
        results[i] = cell_text(result, '\t', '\t');
    });
    std::string out;
    for (const std::string& result : results)
        out.append(result).append(1, '\n');
    return out;
}

}  // namespace host
