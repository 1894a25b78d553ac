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
    try {
        throw;
    }
    catch (const call_stopped&) {
        try {
            lumo_alert_warning(stopped_text(1, 1).c_str());
        }
        catch (...) {
        }
        return;
    }
    catch (...) {
    }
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

void Failures::forget(std::size_t count) noexcept
{
    std::lock_guard lock(lock_);
    count_ -= std::min(count, count_);
}

CellRun::CellRun(std::size_t cells, KeyOf key_of)
        : cells_(cells), key_of_(std::move(key_of)), call_(Interruption::current()),
          outcomes_(key_of_ ? new std::atomic<unsigned char>[cells]() : nullptr)
{
}

bool CellRun::stopped() const
{
    return call_ && call_->stopped();
}

bool CellRun::hopeless(std::size_t k) noexcept
{
    if (!any_hopeless_.load(std::memory_order_relaxed))
        return false;
    try {
        const std::string key = key_of_(k);
        std::lock_guard lock(lock_);
        const auto from = hopeless_from_.find(key);
        if (from == hopeless_from_.end() || from->second >= k)
            return false;
    }
    catch (...) {
        return false;
    }
    outcomes_[k].store(untried, std::memory_order_relaxed);
    not_tried_.fetch_add(1, std::memory_order_relaxed);
    return true;
}

// Whoever finishes a cell once any has given up takes the scan on as far as the cells are known, unless another
// thread is at it.
void CellRun::done(std::size_t k, Outcome outcome) noexcept
{
    if (!outcomes_)
        return;
    outcomes_[k].store(outcome, std::memory_order_relaxed);
    if (!tracking_.load(std::memory_order_relaxed))
        return;
    std::unique_lock lock(lock_, std::try_to_lock);
    if (lock.owns_lock())
        scan();
}

CellRun::Outcome CellRun::failure(bool gave_up) noexcept
{
    try {
        throw;
    }
    catch (const call_stopped&) {
        not_calculated_.fetch_add(1, std::memory_order_relaxed);
        return untried;
    }
    catch (...) {
    }
    failures_.note();
    if (!gave_up || !outcomes_)
        return failed;
    tracking_.store(true, std::memory_order_relaxed);
    return CellRun::gave_up;
}

void CellRun::left(std::size_t k) noexcept
{
    not_calculated_.fetch_add(1, std::memory_order_relaxed);
    if (outcomes_)
        outcomes_[k].store(untried, std::memory_order_relaxed);
}

// The cells known, in cell order: the cells of each key given up in a row, a key hopeless from the cell where they
// reach gave_up_in_a_row, and the cells of a hopeless key tried after that, whose answers are overturned. Keys are
// looked up only once some cell gave up. The lock is held.
void CellRun::scan()
{
    try {
        for (; scanned_ < cells_; ++scanned_) {
            const auto outcome = outcomes_[scanned_].load(std::memory_order_relaxed);
            if (outcome == running)
                return;
            if (outcome == untried || (outcome != gave_up && in_a_row_.empty() && hopeless_from_.empty()))
                continue;
            const std::string key = key_of_(scanned_);
            if (hopeless_from_.count(key)) {
                overturned_.push_back(scanned_);
                overturned_failures_ += outcome == answered ? 0 : 1;
            }
            else if (outcome != gave_up) {
                in_a_row_.erase(key);
            }
            else if (++in_a_row_[key] == gave_up_in_a_row) {
                in_a_row_.erase(key);
                hopeless_from_.emplace(key, scanned_);
                any_hopeless_.store(true, std::memory_order_relaxed);
            }
        }
    }
    catch (...) {
        // No memory to follow the keys: the cells are tried as without the bound.
    }
}

const std::vector<std::size_t>& CellRun::overturned()
{
    std::lock_guard lock(lock_);
    if (tracking_.load(std::memory_order_relaxed)) {
        scan();
        failures_.forget(overturned_failures_);
        not_tried_.fetch_add(overturned_.size(), std::memory_order_relaxed);
        tracking_.store(false, std::memory_order_relaxed);
    }
    return overturned_;
}

void CellRun::alert() const
{
    if (const std::size_t left = not_calculated_.load(std::memory_order_relaxed)) {
        lumo_alert_warning(stopped_text(left, cells_).c_str());
        return;
    }
    std::string text = failures_.alert();
    if (const std::size_t untried = not_tried_.load(std::memory_order_relaxed))
        text += "\n\n" + with_thousands(untried) + " cells were not tried, since " + std::to_string(gave_up_in_a_row) +
                " cells like them had given up in a row.";
    if (!text.empty())
        lumo_alert_error(text.c_str());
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
    ensure_on_a_sheet(size_, width);
    return laid_out(*this, size_, width, width);
}

}  // namespace lumo
