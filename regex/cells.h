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
#include <memory>
#include <new>
#include <stdexcept>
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

// The threads that share count cells, the caller among them.
inline std::size_t sharing_threads(std::size_t count)
{
    if (count < shared_out_cells)
        return 1;
    return std::max<std::size_t>(1, std::min<std::size_t>(std::thread::hardware_concurrency(), count / 1024));
}

// Runs cell(context, k) once for every k below count: on the caller's
// thread, or for many cells on as many threads as the machine has, the caller
// among them; each thread first makes its own context with begin(). Neither
// may throw.
template <class Begin, class Cell>
void for_each_cell(std::size_t count, Begin begin, Cell cell)
{
    const std::size_t helpers = sharing_threads(count) - 1;
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        auto&& context = begin();
        for (std::size_t first; (first = next.fetch_add(cells_taken)) < count;) {
            for (std::size_t k = first; k < std::min(count, first + cells_taken); ++k)
                cell(context, k);
        }
    };
    if (helpers == 0)
        work();
    else
        cell_workers().share(helpers, work);
}

template <class Cell>
void for_each_cell(std::size_t count, Cell cell)
{
    for_each_cell(count, [] { return 0; }, [&](int, std::size_t k) { cell(k); });
}

// An array block for an answer of rows x columns whose texts take
// characters; refused, as a failure of the call, when there is no memory for
// it.
inline XLOPER12* answer_block(std::size_t rows, std::size_t columns, std::size_t characters = 0)
{
    XLOPER12* block = lumo::layout::array_block(rows, columns, characters);
    if (!block)
        throw std::length_error("There is not memory enough for an answer of " + std::to_string(rows) +
                                " rows and " + std::to_string(columns) + " columns.");
    return block;
}

// An answer laid along pieces elements: an array's elements in turn, or the
// answer itself, then #N/A.
inline const XLOPER12& piece_of(const OPER12& answer, std::size_t j)
{
    static const OPER12 past_the_end(lumo::xlerr{xlerrNA});
    if (answer.xltype != xltypeMulti)
        return j == 0 ? answer : past_the_end;
    return j < answer.size() ? answer[j] : past_the_end;
}

// The answers of a call over many cells placed straight into the result as
// their workers make them, each taking pieces elements in turn, their texts
// beside the block in chunks of each worker's own: for answers whose number
// of elements is known before any is made. An element there is no room for
// is #NUM!.
class Placed {
public:
    Placed(std::size_t rows, std::size_t columns, std::size_t pieces)
        : pieces_(pieces), chunks_(sharing_threads(rows * columns / pieces)), block_(answer_block(rows, columns))
    {
    }
    Placed(const Placed&) = delete;
    Placed& operator=(const Placed&) = delete;
    ~Placed()
    {
        if (block_)
            xlAutoFree12(handed_over());
    }

    // The chunks of the calling worker, as it begins.
    lumo::layout::TextChunks& begin() noexcept { return chunks_[begun_.fetch_add(1)]; }

    void place(lumo::layout::TextChunks& chunks, std::size_t i, const OPER12& answer) noexcept
    {
        static const OPER12 no_room(lumo::xlerr{xlerrNum});
        for (std::size_t j = 0; j < pieces_; ++j) {
            const XLOPER12& piece = piece_of(answer, j);
            const std::size_t characters = lumo::layout::characters(piece);
            try {
                lumo::layout::place(*block_, i * pieces_ + j, piece, characters ? chunks.room(characters) : nullptr);
            }
            catch (const std::bad_alloc&) {
                lumo::layout::place(*block_, i * pieces_ + j, no_room, nullptr);
            }
        }
    }

    // The result, with every worker's texts, for Excel.
    XLOPER12* handed_over() noexcept
    {
        for (lumo::layout::TextChunks& chunks : chunks_)
            chunks.hand_to(*block_);
        return std::exchange(block_, nullptr);
    }

private:
    std::size_t pieces_;
    std::vector<lumo::layout::TextChunks> chunks_;
    XLOPER12* block_;
    std::atomic<std::size_t> begun_{0};
};

// The answers of a call over many cells, one a cell. Each worker keeps the
// answers it makes in buffers of its own and gives back at once, on its own
// thread, the blocks it allocated to make them; the texts are copied once
// more, into the result.
class Answers {
public:
    // What one worker keeps: the elements of its answers, and the characters
    // of their texts, each text's count first.
    struct Kept {
        struct Piece {
            XLOPER12 value;
            std::size_t text;
        };
        std::vector<Piece> pieces;
        std::vector<lumo::layout::xchar> characters;
    };

    // Where an answer is kept, how many elements it has (one for an answer
    // that is no array) in how many columns, and the characters their texts
    // take. Left unset
    // until its worker keeps it, so that the workers, not the caller, touch
    // the memory first.
    struct Answer {
        const Kept* kept;
        std::size_t first;
        std::size_t count;
        std::size_t columns;
        std::size_t characters;
        bool array;
    };

    // Ready for the workers that share rows x columns cells.
    Answers(std::size_t rows, std::size_t columns)
        : rows_(rows), columns_(columns), size_(rows * columns), answers_(new Answer[size_]),
          kept_(sharing_threads(size_))
    {
    }
    Answers(const Answers&) = delete;
    Answers& operator=(const Answers&) = delete;

    std::size_t rows() const { return rows_; }
    std::size_t columns() const { return columns_; }
    std::size_t size() const { return size_; }
    const Answer& operator[](std::size_t k) const { return answers_[k]; }

    // The buffers of the calling worker, as it begins.
    Kept& begin() noexcept { return kept_[begun_.fetch_add(1)]; }

    // Keeps the answer of cell k in the worker's buffers. Never throws: an
    // answer there is no room for is kept as #NUM!.
    void keep(Kept& kept, std::size_t k, const OPER12& answer) noexcept
    {
        Answer& kept_answer = answers_[k];
        kept_answer =
            Answer{&kept, kept.pieces.size(), answer.size(), answer.columns(), 0, answer.xltype == xltypeMulti};
        try {
            for (std::size_t j = 0; j < answer.size(); ++j)
                kept_answer.characters += keep_piece(kept, answer.xltype == xltypeMulti ? answer[j] : answer);
        }
        catch (const std::bad_alloc&) {
            kept.pieces.resize(kept_answer.first);
            kept_answer = Answer{nullptr, 0, 1, 1, 0, false};
        }
    }

    // Element j of answer k, #N/A past its end.
    XLOPER12 piece(std::size_t k, std::size_t j) const
    {
        static const XLOPER12 past_the_end = OPER12(lumo::xlerr{xlerrNA});
        static const XLOPER12 no_room = OPER12(lumo::xlerr{xlerrNum});
        const Answer& answer = answers_[k];
        if (j >= answer.count)
            return past_the_end;
        if (!answer.kept)
            return no_room;
        const Kept::Piece& piece = answer.kept->pieces[answer.first + j];
        XLOPER12 value = piece.value;
        if (value.xltype == xltypeStr)
            value.val.str = const_cast<lumo::layout::xchar*>(answer.kept->characters.data() + piece.text);
        return value;
    }

private:
    static std::size_t keep_piece(Kept& kept, const XLOPER12& value)
    {
        kept.pieces.push_back({value, kept.characters.size()});
        if (value.xltype != xltypeStr)
            return 0;
        const std::size_t characters = lumo::layout::characters(value);
        kept.characters.insert(kept.characters.end(), value.val.str, value.val.str + characters);
        return characters;
    }

    std::size_t rows_;
    std::size_t columns_;
    std::size_t size_;
    std::unique_ptr<Answer[]> answers_;
    std::vector<Kept> kept_;
    std::atomic<std::size_t> begun_{0};
};

// The answers laid out in one block of rows x columns, each answer taking
// pieces elements in turn.
inline XLOPER12* laid_out(const Answers& answers, std::size_t rows, std::size_t columns, std::size_t pieces)
{
    std::vector<std::size_t> offsets(answers.size());
    std::size_t characters = 0;
    for (std::size_t i = 0; i < answers.size(); ++i) {
        offsets[i] = characters;
        characters += answers[i].characters;
    }
    XLOPER12* block = answer_block(rows, columns, characters);
    lumo::layout::xchar* texts = lumo::layout::texts(*block);
    for_each_cell(answers.size(), [&](std::size_t i) {
        lumo::layout::xchar* text = texts + offsets[i];
        for (std::size_t j = 0; j < pieces; ++j) {
            const XLOPER12 piece = answers.piece(i, j);
            lumo::layout::place(*block, i * pieces + j, piece, text);
            text += lumo::layout::characters(piece);
        }
    });
    return block;
}

// The cells' answers handed to Excel a row each, in order: an answer that is
// an array along its row, #N/A past the end of a row shorter than width.
inline XLOPER12* handed_over_as_rows(const Answers& answers, std::size_t width)
{
    return laid_out(answers, answers.size(), width, width);
}

// The one answer handed to Excel as it is.
inline XLOPER12* handed_over_alone(const Answers& answers)
{
    const Answers::Answer& answer = answers[0];
    if (!answer.array || answer.count == 0)
        return lumo::returned(answers.piece(0, 0));
    return laid_out(answers, answer.count / answer.columns, answer.columns, answer.count);
}

}  // namespace regex
