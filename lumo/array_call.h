// A wide function's call, over single values or over arrays as Excel's own
// functions take them (lumo/broadcast.h). Over arrays it answers one result
// a cell of the broadcast extent, each what the call over that cell's values
// alone answers, in the same order. A failing cell answers the function's
// failure value; the call shows one alert, not one a cell. A call over many
// cells shares them out among a pool of workers, which never call back into
// Excel. An answer whose number of elements is known before any is made goes
// straight into the block handed to Excel (lumo/returned.h); others are kept
// by the workers that make them and laid out once all are made. No memory
// for an answer is a failure as any other: the function's failure value,
// with the alert (among the call's failures for a cell's answer). An answer
// larger than a sheet (lumo/sheet.h) is refused so before any cell is made.
//
// A function's procedure hands over wide_answer(answer, failure), where
// answer() hands over one of the handed_over forms with the function's
// cell(values...), the answer over one cell's values, and failure(), its
// failure value.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <tuple>
#include <vector>

#include "lumo/alert.h"
#include "lumo/arguments.h"
#include "lumo/broadcast.h"
#include "lumo/interruption.h"
#include "lumo/memory.h"
#include "lumo/oper.h"
#include "lumo/returned.h"
#include "lumo/sheet.h"
#include "lumo/utility/worker_pool.h"

namespace lumo {

// Reports the failure being handled through the error alert.
void report_failure() noexcept;

// The value handed to Excel (lumo::returned); throws when there is not
// memory enough for it.
XLOPER12* handed(const XLOPER12& value);

// The constant #NUM!, for an answer there is no room for even as the
// function's failure value.
XLOPER12* no_room() noexcept;

// The failures of the cells of one call.
class Failures {
public:
    // Notes the failure being handled.
    void note() noexcept;
    // Forgets count failures noted, of cells whose answers were replaced.
    void forget(std::size_t count) noexcept;

    // The text of the call's alert: the first failure's, and how many cells
    // failed when more than one did; empty when none did.
    std::string alert() const;

private:
    mutable std::mutex lock_;
    std::size_t count_ = 0;
    std::string first_;
};

// From this many cells on, a call shares its cells out; fewer take less time
// than starting workers does.
inline constexpr std::size_t shared_out_cells = 4096;
// The fewest cells that pay for starting a worker: a call shares its cells
// among one thread for every this many, up to as many as the machine has.
inline constexpr std::size_t cells_per_worker = 1024;
// Workers take cells this many at a time.
inline constexpr std::size_t cells_taken = 64;

// The threads that share count cells, the caller among them.
std::size_t sharing_threads(std::size_t count);

// The workers of the add-in: they share out calls' cells and lend their
// stacks to work that needs more than its caller has. Each stack reserves
// what the deepest work on a cell of 32,767 characters needs, so that a cell
// shared out never moves on to another worker: the matcher's frames take
// from 300 bytes a character (.*) to 580 ((a|b)*) in the 32-bit build and
// 370 to 730 in the 64-bit one (BENCHMARKS.md). A stack's reserve is address
// space, of which a 32-bit process has 2 GB: the cap keeps the workers'
// stacks within a quarter of it, and calls beyond it wait for a worker.
// Under the sanitizers frames are twice as large.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr std::size_t sanitized_frames = 2;
#else
inline constexpr std::size_t sanitized_frames = 1;
#endif
inline constexpr std::size_t worker_stack_bytes =
    sanitized_frames * (sizeof(void*) == 4 ? 24 : 32) * (std::size_t{1} << 20);
inline constexpr std::size_t worker_cap = sizeof(void*) == 4 ? 20 : 64;
WorkerPool& cell_workers();

// Runs cell(worker, k) once for every k below count on up to threads
// threads, the caller among them, worker being the index of the thread that
// runs it: the caller's 0, each other's one of its own below threads, so that
// each may keep what it makes in a slot of its own. cell must not throw. The
// workers work for the current call (lumo/interruption.h), whose caller
// polls for Esc every chunk of cells and while it waits for them.
template <class Cell>
void for_each_cell(std::size_t count, std::size_t threads, Cell cell)
{
    Interruption* call = Interruption::current();
    std::atomic<std::size_t> next{0};
    auto work = [&](std::size_t worker) {
        Interruption::On on(call);
        for (std::size_t first; (first = next.fetch_add(cells_taken)) < count;) {
            if (call)
                call->stopping();
            for (std::size_t k = first; k < std::min(count, first + cells_taken); ++k)
                cell(worker, k);
        }
    };
    if (threads <= 1)
        work(0);
    else
        cell_workers().share(threads - 1, work, call ? call->waiting() : Waiting{});
}

// A call's cells that may give up (a cell that runs out of time, say): key(elements...) names what a cell's work
// depends on, and gave_up(), called while a cell's failure is handled, tells whether the cell gave up. Once the
// cells of one key have given up gave_up_in_a_row times in a row, in cell order, the call's later cells of that
// key answer the failure value without being tried, so that a call over many such cells stays short.
template <class Cell, class Key, class GaveUp>
struct GivingUpCell {
    Cell cell;
    Key key;
    GaveUp gave_up;

    template <class... Elements>
    OPER12 operator()(const Elements&... elements) const
    {
        return cell(elements...);
    }
};

template <class Cell, class Key, class GaveUp>
GivingUpCell(Cell, Key, GaveUp) -> GivingUpCell<Cell, Key, GaveUp>;

inline constexpr std::size_t gave_up_in_a_row = 16;

template <class Cell>
inline constexpr bool gives_up = false;
template <class Cell, class Key, class GaveUp>
inline constexpr bool gives_up<GivingUpCell<Cell, Key, GaveUp>> = true;

// What became of the cells of one call, the failures among them, the cells that Esc left and those not tried
// because cells of their key kept giving up. Whether a cell is tried depends only on the outcomes of the cells
// before it, never on which thread finished first: a cell may be tried while the cells before it are still
// running, but once they are all known and say it should not have been, its answer is replaced by the failure
// value at the end of the call.
class CellRun {
public:
    enum Outcome : unsigned char { running, answered, failed, gave_up, untried };
    using KeyOf = std::function<std::string(std::size_t)>;

    // For a call over cells; key_of(k) is cell k's key, none for cells that never give up.
    CellRun(std::size_t cells, KeyOf key_of);

    // Whether the call is to stop (the stop flag, read without asking).
    bool stopped() const;
    // Whether cell k is not to be tried: cells of its key before it kept giving up.
    bool hopeless(std::size_t k) noexcept;
    // Notes cell k's outcome.
    void done(std::size_t k, Outcome outcome) noexcept;
    // The outcome of the cell whose failure is being handled: noted among the call's failures, or a cell that Esc
    // stopped.
    Outcome failure(bool gave_up) noexcept;
    // Notes a cell that Esc left untried.
    void left(std::size_t k) noexcept;

    // Once every cell is done: the cells tried whose answer is to be the failure value after all.
    const std::vector<std::size_t>& overturned();

    // Shows the call's one alert, if any: the warning when Esc stopped it, else its failures.
    void alert() const;

private:
    void scan();

    std::size_t cells_;
    KeyOf key_of_;
    Interruption* call_;
    std::unique_ptr<std::atomic<unsigned char>[]> outcomes_;
    Failures failures_;
    std::atomic<std::size_t> not_calculated_{0};
    std::atomic<std::size_t> not_tried_{0};
    std::atomic<bool> tracking_{false};
    std::atomic<bool> any_hopeless_{false};
    std::mutex lock_;
    std::size_t scanned_ = 0;
    std::map<std::string, std::size_t> in_a_row_;
    std::map<std::string, std::size_t> hopeless_from_;
    std::vector<std::size_t> overturned_;
    std::size_t overturned_failures_ = 0;
};

// Gives store() what body() answers. When either fails: the error an
// argument answers, or, after note() of the failure, the function's failure
// value; when there is no room for that either, no_room().
template <class Store, class Body, class Failure, class Note, class NoRoom>
void answered(Store store, Body body, Failure failure, Note note, NoRoom no_room) noexcept
{
    try {
        try {
            store(body());
        }
        catch (const error_answer& e) {
            store(OPER12(xlerr{e.code}));
        }
        return;
    }
    catch (...) {
        note();
    }
    try {
        store(failure());
    }
    catch (...) {
        no_room();
    }
}

// The answers of a call placed straight into the result as their workers
// make them, each taking pieces elements in turn (an array's elements, or
// the answer itself, then #N/A), their texts beside the block in chunks of
// each worker's own.
class Placed {
public:
    // Room for the answers of threads workers in a block of rows x columns;
    // throws when there is not memory enough for the block.
    Placed(std::size_t rows, std::size_t columns, std::size_t pieces, std::size_t threads);
    Placed(const Placed&) = delete;
    Placed& operator=(const Placed&) = delete;
    ~Placed();

    std::size_t threads() const { return chunks_.size(); }

    // Places cell k's answer, its texts among the worker's chunks; throws
    // when there is no room for them.
    void store(std::size_t worker, std::size_t k, const OPER12& answer);
    // Places #NUM! as cell k's answer, which takes no room.
    void store_no_room(std::size_t k) noexcept;

    // The result, with every worker's texts, for Excel.
    XLOPER12* handed_over() noexcept;

private:
    std::size_t pieces_;
    std::vector<layout::TextChunks> chunks_;
    XLOPER12* block_;
};

// What answer blocks hold for a worker's kept answers; std::bad_alloc when
// there is none.
template <class T>
struct AnswerAllocator {
    using value_type = T;

    AnswerAllocator() = default;
    template <class U>
    AnswerAllocator(const AnswerAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n)
    {
        void* block = n > std::numeric_limits<std::size_t>::max() / sizeof(T)
                          ? nullptr
                          : memory::allocate_answer(n * sizeof(T));
        if (!block)
            throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, std::size_t) noexcept { memory::release(block); }

    friend bool operator==(const AnswerAllocator&, const AnswerAllocator&) { return true; }
};

// The answers of a call, one a cell, for answers whose number of elements is
// known only once they are made. Each worker keeps the answers it makes in
// buffers of its own and gives back at once, on its own thread, the blocks
// it allocated to make them; the texts are copied once more, into the
// result.
class Answers {
public:
    // What one worker keeps: the elements of its answers, and the characters
    // of their texts, each text's count first.
    struct Kept {
        struct Piece {
            XLOPER12 value;
            std::size_t text;
        };
        std::vector<Piece, AnswerAllocator<Piece>> pieces;
        std::vector<layout::xchar, AnswerAllocator<layout::xchar>> characters;
    };

    // Where an answer is kept, how many elements it has (one for an answer
    // that is no array) in how many columns, and the characters their texts
    // take. Left unset until its worker keeps it, so that the workers, not
    // the caller, touch the memory first.
    struct Answer {
        const Kept* kept;
        std::size_t first;
        std::size_t count;
        std::size_t columns;
        std::size_t characters;
        bool array;
    };

    // Ready for the answers of cells cells, made by threads workers.
    Answers(std::size_t cells, std::size_t threads);
    Answers(const Answers&) = delete;
    Answers& operator=(const Answers&) = delete;

    std::size_t threads() const { return kept_.size(); }
    std::size_t size() const { return size_; }
    const Answer& operator[](std::size_t k) const { return answers_[k]; }

    // Keeps cell k's answer in the worker's buffers; throws, keeping
    // nothing, when there is no room for it.
    void store(std::size_t worker, std::size_t k, const OPER12& answer);
    // Keeps #NUM! as cell k's answer, which takes no room.
    void store_no_room(std::size_t k) noexcept;

    // Element j of answer k, #N/A past its end.
    XLOPER12 piece(std::size_t k, std::size_t j) const;

    // The most elements of any answer, one for an answer that is no array.
    std::size_t widest() const;

    // The answers handed to Excel a row each, in order: an answer that is an
    // array along its row, #N/A past the end of a row shorter than the
    // widest. The answer of a call over one cell keeps the shape it has over
    // single values.
    XLOPER12* handed_over() const;

private:
    std::size_t size_;
    std::unique_ptr<Answer[]> answers_;
    std::vector<Kept> kept_;
};

// The key of cell k of a call over arrays of the extent, for a cell that may give up; none for a cell outside an
// argument, which is never tried.
template <class Cell, class... Values>
CellRun::KeyOf key_of(const Cell& cell, const Extent& extent, const Values*... values)
{
    if constexpr (gives_up<Cell>) {
        return [&cell, extent, values...](std::size_t k) {
            const auto elements = std::make_tuple(element(*values, k / extent.columns, k % extent.columns)...);
            return std::apply(
                [&](const auto*... e) { return ((e == nullptr) || ...) ? std::string() : cell.key(*e...); }, elements);
        };
    }
    else {
        return nullptr;
    }
}

// Every cell of a call over arrays of the extent, its answer given to
// answers by the worker that makes it: cell's over the cell's elements,
// #N/A in a cell outside an argument. Once Esc stops the call, the cells not
// answered yet answer the failure value. One alert for the call.
template <class Destination, class Cell, class Failure, class... Values>
void over_cells(Destination& answers, const Extent& extent, Cell cell, Failure failure, const Values*... values)
{
    CellRun run(extent.cells(), key_of(cell, extent, values...));
    auto fail = [&](std::size_t worker, std::size_t k) {
        answered([&](const OPER12& answer) { answers.store(worker, k, answer); }, failure, failure, [] {},
                 [&] { answers.store_no_room(k); });
    };
    for_each_cell(extent.cells(), answers.threads(), [&](std::size_t worker, std::size_t k) {
        const auto elements = std::make_tuple(element(*values, k / extent.columns, k % extent.columns)...);
        if (run.stopped()) {
            run.left(k);
            return fail(worker, k);
        }
        const bool outside = std::apply([](const auto*... e) { return ((e == nullptr) || ...); }, elements);
        if (!outside && run.hopeless(k))
            return fail(worker, k);
        CellRun::Outcome outcome = outside ? CellRun::untried : CellRun::answered;
        answered([&](const OPER12& answer) { answers.store(worker, k, answer); },
                 [&] {
                     return outside ? OPER12(xlerr{xlerrNA})
                                    : std::apply([&](const auto*... e) { return cell(*e...); }, elements);
                 },
                 failure,
                 [&] {
                     if constexpr (gives_up<Cell>)
                         outcome = run.failure(cell.gave_up());
                     else
                         outcome = run.failure(false);
                 },
                 [&] { answers.store_no_room(k); });
        run.done(k, outcome);
    });
    for (std::size_t k : run.overturned())
        fail(0, k);
    run.alert();
}

// The answers over arrays of the extent placed in a result of rows x
// columns, pieces elements each.
template <class Cell, class Failure, class... Values>
XLOPER12* placed(const Extent& extent, std::size_t rows, std::size_t columns, std::size_t pieces, Cell cell,
                 Failure failure, const Values*... values)
{
    Placed answers(rows, columns, pieces, sharing_threads(extent.cells()));
    over_cells(answers, extent, cell, failure, values...);
    return answers.handed_over();
}

// The answer handed to Excel: over single values, cell's; over arrays, one
// a cell in the shape of their broadcast extent.
template <class Cell, class Failure, class... Values>
XLOPER12* handed_over(Cell cell, Failure failure, const Values*... values)
{
    if (!any_array(values...))
        return handed(cell(*values...));
    const Extent extent = broadcast(values...);
    ensure_on_a_sheet(extent.rows, extent.columns);
    return placed(extent, extent.rows, extent.columns, 1, cell, failure, values...);
}

// The answers over arrays handed to Excel a row each, in order, each along
// a row of width, #N/A past its end.
template <class Cell, class Failure, class... Values>
XLOPER12* handed_over_in_rows_of(std::size_t width, Cell cell, Failure failure, const Values*... values)
{
    const Extent extent = broadcast(values...);
    ensure_on_a_sheet(extent.cells(), width);
    return placed(extent, extent.cells(), width, width, cell, failure, values...);
}

// The answers over arrays handed to Excel as Answers::handed_over lays
// them out: a row each, as wide as the widest.
template <class Cell, class Failure, class... Values>
XLOPER12* handed_over_in_rows(Cell cell, Failure failure, const Values*... values)
{
    const Extent extent = broadcast(values...);
    ensure_on_a_sheet(extent.cells(), 1);
    Answers answers(extent.cells(), sharing_threads(extent.cells()));
    over_cells(answers, extent, cell, failure, values...);
    return answers.handed_over();
}

// A wide function's answer handed to Excel: what answer() hands over; when
// it fails, the error an argument answers or, alerted, the failure value
// (#NUM! when there is not memory enough even for that). Nothing escapes.
// Esc may interrupt it.
template <class Answer, class Failure>
XLOPER12* wide_answer(Answer answer, Failure failure) noexcept
{
    Interruption call;
    try {
        try {
            return answer();
        }
        catch (const error_answer& e) {
            return handed(OPER12(xlerr{e.code}));
        }
    }
    catch (...) {
        report_failure();
    }
    try {
        return handed(failure());
    }
    catch (...) {
        return no_room();
    }
}

}  // namespace lumo
