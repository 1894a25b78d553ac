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

}  // namespace regex
