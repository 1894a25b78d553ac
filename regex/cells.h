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
#include <thread>
#include <utility>
#include <vector>

#include "lumo/oper.h"
#include "lumo/returned.h"
#include "lumo/utility/large_stack.h"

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

// Cells shared out match on workers with stacks as large as Excel's own
// calculation threads commonly have; a long subject moves on from there to a
// large stack as on any other thread.
inline constexpr std::size_t cell_stack_bytes = std::size_t{1} << 20;

// The workers that share out a call's cells, kept between calls so that a
// call does not pay for starting them. Never destroyed: when a process ends,
// its other threads end first, without a word, so they could not be waited
// for.
inline lumo::LargeStacks& cell_workers()
{
    static lumo::LargeStacks& workers = *new lumo::LargeStacks(cell_stack_bytes);
    return workers;
}

// Runs cell(k) once for every k below count: on the caller's thread, or for
// many cells on as many threads as the machine has, the caller among them.
// cell must not throw.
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
    if (helpers == 0)
        work();
    else
        cell_workers().share(helpers, work);
}

// The answers of a call over many cells, one a cell, with the characters the
// texts of each take when laid out (counted where the answer was made, so
// that nobody reads all of them again).
struct Answers {
    OPER12 cells;
    std::vector<std::size_t> characters;
};

// The characters of the answer's texts, its elements' for an array.
inline std::size_t characters_of(const OPER12& answer)
{
    if (answer.xltype != xltypeMulti)
        return lumo::layout::characters(answer);
    std::size_t characters = 0;
    for (std::size_t j = 0; j < answer.size(); ++j)
        characters += lumo::layout::characters(answer[j]);
    return characters;
}

namespace detail {

// The answers laid out in one block of rows x columns, each answer taking
// pieces elements in turn: an array's elements, or the answer itself, then
// #N/A. Each worker gives back the answers it has laid out, so that no
// thread gives back all of them.
inline XLOPER12* laid_out(Answers& answers, std::size_t rows, std::size_t columns, std::size_t pieces)
{
    static const OPER12 past_the_end(lumo::xlerr{xlerrNA});
    std::vector<std::size_t>& offsets = answers.characters;
    std::size_t characters = 0;
    for (std::size_t& offset : offsets)
        characters += std::exchange(offset, characters);
    XLOPER12* block = lumo::layout::array_block(rows, columns, characters);
    if (!block)
        return lumo::layout::out_of_memory();
    lumo::layout::xchar* texts = lumo::layout::texts(*block);
    for_each_cell(answers.cells.size(), [&](std::size_t i) {
        OPER12& answer = answers.cells[i];
        lumo::layout::xchar* text = texts + offsets[i];
        for (std::size_t j = 0; j < pieces; ++j) {
            const XLOPER12& piece = answer.xltype == xltypeMulti ? (j < answer.size() ? answer[j] : past_the_end)
                                    : j == 0                     ? answer
                                                                 : past_the_end;
            lumo::layout::place(*block, i * pieces + j, piece, text);
            text += lumo::layout::characters(piece);
        }
        answer = OPER12();
    });
    return block;
}

}  // namespace detail

// The cells' answers handed to Excel in their own shape.
inline XLOPER12* handed_over(Answers&& answers)
{
    return detail::laid_out(answers, answers.cells.rows(), answers.cells.columns(), 1);
}

// The cells' answers handed to Excel a row each, in order: an answer that is
// an array along its row, #N/A past the end of a row shorter than width.
inline XLOPER12* handed_over_as_rows(Answers&& answers, std::size_t width)
{
    return detail::laid_out(answers, answers.cells.size(), width, width);
}

}  // namespace regex
