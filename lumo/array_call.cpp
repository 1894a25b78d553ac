#include "lumo/array_call.h"

#include <exception>
#include <stdexcept>
#include <thread>
#include <utility>

namespace lumo {

namespace {

// The text of the failure being handled; none for one that is no
// std::exception. Valid while it is being handled.
const char* failure_text() noexcept
{
    try {
        throw;
    }
    catch (const std::exception& e) {
        return e.what();
    }
    catch (...) {
        return nullptr;
    }
}

[[noreturn]] void no_memory_for(std::size_t rows, std::size_t columns)
{
    throw std::length_error("There is not memory enough for an answer of " + std::to_string(rows) + " rows and " +
                            std::to_string(columns) + " columns.");
}

[[noreturn]] void no_memory_for_a_cell()
{
    throw std::length_error("There is not memory enough for the answer of a cell.");
}

// An array block for an answer of rows x columns whose texts take
// characters; refused, as a failure of the call, when there is no memory for
// it.
XLOPER12* answer_block(std::size_t rows, std::size_t columns, std::size_t characters = 0)
{
    XLOPER12* block = layout::array_block(rows, columns, characters);
    if (!block)
        no_memory_for(rows, columns);
    return block;
}

const OPER12 past_the_end(xlerr{xlerrNA});
const OPER12 no_room_answer(xlerr{xlerrNum});

// An answer laid along pieces elements: an array's elements in turn, or the
// answer itself, then #N/A.
const XLOPER12& piece_of(const XLOPER12& answer, std::size_t j)
{
    if (answer.xltype != xltypeMulti)
        return j == 0 ? answer : past_the_end;
    if (j < size(answer))
        return answer.val.array.lparray[j];
    return past_the_end;
}

// The answers laid out in one block of rows x columns, each answer taking
// pieces elements in turn.
XLOPER12* laid_out(const Answers& answers, std::size_t rows, std::size_t columns, std::size_t pieces)
{
    std::vector<std::size_t> offsets(answers.size());
    std::size_t characters = 0;
    for (std::size_t i = 0; i < answers.size(); ++i) {
        offsets[i] = characters;
        characters += answers[i].characters;
    }
    XLOPER12* block = answer_block(rows, columns, characters);
    layout::xchar* texts = layout::texts(*block);
    for_each_cell(answers.size(), sharing_threads(answers.size()), [&](std::size_t, std::size_t i) {
        layout::xchar* text = texts + offsets[i];
        for (std::size_t j = 0; j < pieces; ++j) {
            const XLOPER12 piece = answers.piece(i, j);
            layout::place(*block, i * pieces + j, piece, text);
            text += layout::characters(piece);
        }
    });
    return block;
}

}  // namespace

void report_failure() noexcept
{
    if (const char* text = failure_text()) {
        try {
            lumo_alert_error(text);
        }
        catch (...) {
        }
    }
}

XLOPER12* handed(const XLOPER12& value)
{
    if (XLOPER12* block = returned(value))
        return block;
    if (value.xltype == xltypeMulti)
        no_memory_for(rows(value), columns(value));
    no_memory_for_a_cell();
}

XLOPER12* no_room() noexcept
{
    return returned(no_room_answer);
}

void Failures::note() noexcept
{
    const char* text = failure_text();
    try {
        std::lock_guard lock(lock_);
        if (count_++ == 0)
            first_ = text ? text : "The call failed unexpectedly.";
    }
    catch (...) {
    }
}

std::string Failures::alert() const
{
    std::lock_guard lock(lock_);
    if (count_ <= 1)
        return first_;
    return first_ + "\n\n" + std::to_string(count_) + " cells of this call failed.";
}

std::size_t sharing_threads(std::size_t count)
{
    if (count < shared_out_cells)
        return 1;
    const std::size_t machine = std::thread::hardware_concurrency();
    return std::max<std::size_t>(1, std::min(machine, count / cells_per_worker));
}

// Kept between calls so that a call does not pay for starting them. Never
// destroyed: when a process ends, its other threads end first, without a
// word, so they could not be waited for.
WorkerPool& cell_workers()
{
    static WorkerPool& workers = *new WorkerPool(worker_stack_bytes, std::chrono::seconds(3), worker_cap);
    return workers;
}

// The workers' chunks are made before the block, so that a failure between
// the two leaves nothing behind.
Placed::Placed(std::size_t rows, std::size_t columns, std::size_t pieces, std::size_t threads)
    : pieces_(pieces), chunks_(threads), block_(answer_block(rows, columns))
{
}

Placed::~Placed()
{
    if (block_)
        xlAutoFree12(handed_over());
}

void Placed::store(std::size_t worker, std::size_t k, const OPER12& answer)
{
    layout::TextChunks& chunks = chunks_[worker];
    try {
        for (std::size_t j = 0; j < pieces_; ++j) {
            const XLOPER12& piece = piece_of(answer, j);
            const std::size_t characters = layout::characters(piece);
            layout::place(*block_, k * pieces_ + j, piece, characters ? chunks.room(characters) : nullptr);
        }
    }
    catch (const std::bad_alloc&) {
        no_memory_for_a_cell();
    }
}

void Placed::store_no_room(std::size_t k) noexcept
{
    for (std::size_t j = 0; j < pieces_; ++j)
        layout::place(*block_, k * pieces_ + j, piece_of(no_room_answer, j), nullptr);
}

XLOPER12* Placed::handed_over() noexcept
{
    for (layout::TextChunks& chunks : chunks_)
        chunks.hand_to(*block_);
    return std::exchange(block_, nullptr);
}

Answers::Answers(std::size_t cells, std::size_t threads)
    : size_(cells), answers_(new Answer[size_]), kept_(threads)
{
}

void Answers::store(std::size_t worker, std::size_t k, const OPER12& answer)
{
    Kept& kept = kept_[worker];
    Answer& kept_answer = answers_[k];
    kept_answer = Answer{&kept, kept.pieces.size(), answer.size(), answer.columns(), 0, answer.xltype == xltypeMulti};
    try {
        for (std::size_t j = 0; j < answer.size(); ++j) {
            const XLOPER12& value = answer.xltype == xltypeMulti ? answer[j] : answer;
            kept.pieces.push_back({value, kept.characters.size()});
            if (value.xltype == xltypeStr) {
                const std::size_t characters = layout::characters(value);
                kept.characters.insert(kept.characters.end(), value.val.str, value.val.str + characters);
                kept_answer.characters += characters;
            }
        }
    }
    catch (const std::bad_alloc&) {
        kept.pieces.resize(kept_answer.first);
        no_memory_for_a_cell();
    }
}

void Answers::store_no_room(std::size_t k) noexcept
{
    answers_[k] = Answer{nullptr, 0, 1, 1, 0, false};
}

XLOPER12 Answers::piece(std::size_t k, std::size_t j) const
{
    const Answer& answer = answers_[k];
    if (j >= answer.count)
        return past_the_end;
    if (!answer.kept)
        return no_room_answer;
    const Kept::Piece& piece = answer.kept->pieces[answer.first + j];
    XLOPER12 value = piece.value;
    if (value.xltype == xltypeStr)
        value.val.str = const_cast<layout::xchar*>(answer.kept->characters.data() + piece.text);
    return value;
}

std::size_t Answers::widest() const
{
    std::size_t width = 1;
    for (std::size_t k = 0; k < size_; ++k)
        width = std::max(width, answers_[k].count);
    return width;
}

XLOPER12* Answers::handed_over() const
{
    if (size_ == 1) {
        const Answer& answer = answers_[0];
        if (!answer.array || answer.count == 0)
            return handed(piece(0, 0));
        return laid_out(*this, answer.count / answer.columns, answer.columns, answer.count);
    }
    const std::size_t width = widest();
    return laid_out(*this, size_, width, width);
}

}  // namespace lumo
