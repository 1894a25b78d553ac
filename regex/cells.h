// A wide twin called over arrays answers one result a cell, each what the
// call over that cell's values alone answers, in the same order. A failing
// cell answers the failure value; the call shows one alert, not one a cell.
// A call over many cells shares them out among workers of the add-in's own,
// which never call back into Excel.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "lumo/oper.h"
#include "lumo/returned.h"

namespace regex {

// The failures of the cells of one call.
class Failures {
public:
    void note(const char* what)
    {
        std::lock_guard lock(lock_);
        if (count_++ == 0)
            first_ = what;
    }

    // The text of the call's alert: the first failure's, and how many cells
    // failed when more than one did; empty when none did.
    std::string alert() const
    {
        std::lock_guard lock(lock_);
        if (count_ <= 1)
            return first_;
        return first_ + "\n\n" + std::to_string(count_) + " cells of this call failed.";
    }

private:
    mutable std::mutex lock_;
    std::size_t count_ = 0;
    std::string first_;
};

// From this many cells on, a call shares its cells out; fewer take less time
// than starting workers does.
inline constexpr std::size_t shared_out_cells = 4096;
// Workers take cells this many at a time.
inline constexpr std::size_t cells_taken = 64;

// Runs cell(k) once for every k below count: on the caller's thread, or for
// many cells on as many workers as the machine has threads, the caller
// among them. cell must not throw.
template <class Cell>
void for_each_cell(std::size_t count, Cell cell)
{
    const std::size_t helpers =
        count < shared_out_cells
            ? 0
            : std::max<std::size_t>(1, std::min<std::size_t>(std::thread::hardware_concurrency(), count / 1024)) - 1;
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t first; (first = next.fetch_add(cells_taken)) < count;) {
            for (std::size_t k = first; k < std::min(count, first + cells_taken); ++k)
                cell(k);
        }
    };
    std::vector<std::thread> threads;
    try {
        for (std::size_t h = 0; h < helpers; ++h)
            threads.emplace_back(work);
    }
    catch (const std::system_error&) {
        // No more threads to be had: those started and the caller do it all.
    }
    work();
    for (std::thread& thread : threads)
        thread.join();
}

namespace detail {

// The answers laid out in one block of rows x columns, each answer taking
// pieces elements in turn: an array's elements, or the answer itself, then
// #N/A. The answers are given back on the workers too, so that no thread
// gives back all of them.
inline XLOPER12* laid_out(OPER12& answers, std::size_t rows, std::size_t columns, std::size_t pieces)
{
    static const OPER12 past_the_end(lumo::xlerr{xlerrNA});
    auto piece = [&](std::size_t k) -> const XLOPER12& {
        const OPER12& answer = answers[k / pieces];
        const std::size_t j = k % pieces;
        if (answer.xltype != xltypeMulti)
            return j == 0 ? answer : past_the_end;
        return j < answer.size() ? answer[j] : past_the_end;
    };
    XLOPER12* block = lumo::returned_array(rows, columns, piece, [](std::size_t count, auto work) {
        for_each_cell(count, work);
    });
    for_each_cell(answers.size(), [&](std::size_t i) { answers[i] = OPER12(); });
    return block;
}

}  // namespace detail

// The cells' answers handed to Excel in their own shape.
inline XLOPER12* handed_over(OPER12&& answers)
{
    return detail::laid_out(answers, answers.rows(), answers.columns(), 1);
}

// The cells' answers handed to Excel a row each, in order: an answer that is
// an array along its row, #N/A past the end of a row shorter than width.
inline XLOPER12* handed_over_as_rows(OPER12&& answers, std::size_t width)
{
    return detail::laid_out(answers, answers.size(), width, width);
}

}  // namespace regex
