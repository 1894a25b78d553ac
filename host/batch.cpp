#include "host/batch.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "host/excel.h"
#include "host/value_text.h"
#include "lumo/sheet.h"

namespace host {

namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// The lines of the input; cell by cell, each becomes its cell's value on the
// thread that calculates it, so that the workers share the conversion too.
std::vector<std::string_view> lines(std::string_view input)
{
    if (input.starts_with(byte_order_mark))
        input.remove_prefix(byte_order_mark.size());
    std::vector<std::string_view> result;
    result.reserve(static_cast<std::size_t>(std::count(input.begin(), input.end(), '\n')) + 1);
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
// not yet taken, until a break is pending, as Esc stops a recalculation: the
// cells being calculated then finish, the others are left. Answers how many
// were calculated. The first failure stops the workers and is thrown here.
template <class Calculate>
std::size_t calculate_all(std::size_t count, unsigned workers, Escape& escape, Calculate calculate)
{
    if (workers == 0) {
        std::size_t i = 0;
        for (; i < count && !escape.pending(); ++i)
            calculate(i);
        return i;
    }
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> calculated{0};
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    std::mutex failure_lock;
    // Cells are taken a few at a time, so that the workers do not queue for
    // the counter.
    constexpr std::size_t taken = 16;
    auto stopped = [&] { return failed || escape.pending(); };
    auto work = [&] {
        WorkerThread worker;
        std::size_t made = 0;
        try {
            for (std::size_t first = next += taken; first - taken < count && !stopped(); first = next += taken) {
                for (std::size_t i = first - taken; i < std::min(first, count) && !stopped(); ++i, ++made)
                    calculate(i);
            }
        }
        catch (...) {
            std::lock_guard lock(failure_lock);
            if (!failure)
                failure = std::current_exception();
            failed = true;
        }
        calculated += made;
    };
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < std::min<std::size_t>(workers, count); ++t)
        threads.emplace_back(work);
    for (std::thread& thread : threads)
        thread.join();
    if (failure)
        std::rethrow_exception(failure);
    return calculated;
}

// What every calculation of a batch shares.
struct Batch {
    const formula::Node& formula;
    const Registrations& registrations;
    Allocations& allocations;
    Escape& escape;
    const Resolved resolved;
    unsigned workers;

    OPER12 evaluate(const Cell& cell, std::chrono::steady_clock::duration* time_in_addin = nullptr) const
    {
        return host::evaluate(formula, {registrations, allocations, cell, &resolved, time_in_addin, &escape});
    }
};

// Each line in turn as cell A1.
BatchRun cell_by_cell(const Batch& batch, const std::vector<std::string_view>& subjects)
{
    std::vector<std::string> results(subjects.size());
    BatchRun run;
    run.calculations = subjects.size();
    run.calculated = calculate_all(subjects.size(), batch.workers, batch.escape, [&](std::size_t i) {
        const OPER12 cell = text_value<XLOPER12>(subjects[i]);
        results[i] = cell_text(batch.evaluate({batch_cell, &cell}), '\t', '\t');
    });
    std::size_t length = 0;
    for (const std::string& result : results)
        length += result.size() + 1;
    run.output.reserve(length);
    for (const std::string& result : results)
        run.output.append(result).append(1, '\n');
    return run;
}

// Column A:A as Excel hands a range's values to a function: a record in the
// stand-in's own memory, which the add-in only reads. Its texts lie one after
// another in one buffer, so a long column takes a few blocks, not one a line.
// A column is a range, never empty: one with nothing in it holds an empty
// cell, which Excel passes as an empty value.
class Column {
public:
    explicit Column(const std::vector<std::string_view>& lines)
    {
        if (lines.size() > lumo::sheet_rows)
            throw std::invalid_argument("column " + std::string(batch_column) + " holds at most " +
                                        std::to_string(lumo::sheet_rows) + " lines, not " +
                                        std::to_string(lines.size()));
        XLOPER12 empty{};
        empty.xltype = xltypeNil;
        cells_.assign(std::max<std::size_t>(lines.size(), 1), empty);
        // UTF-16 takes no more code units than UTF-8 takes bytes.
        std::size_t bytes = 0;
        for (std::string_view line : lines)
            bytes += line.size() + 1;
        texts_.reserve(bytes);
        std::vector<std::size_t> starts(lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i)
            starts[i] = add_text(lines[i], cells_[i]);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (cells_[i].xltype == xltypeStr)
                cells_[i].val.str = texts_.data() + starts[i];
        }
        record_.xltype = xltypeMulti;
        record_.val.array.lparray = cells_.data();
        record_.val.array.rows = static_cast<std::int32_t>(cells_.size());
        record_.val.array.columns = 1;
    }

    Column(const Column&) = delete;
    Column& operator=(const Column&) = delete;

    const XLOPER12& value() const { return record_; }

private:
    // The line as a counted text at the end of the buffer, answering where it
    // starts; a line longer than a cell holds is #VALUE!.
    std::size_t add_text(std::string_view line, XLOPER12& cell)
    {
        const std::size_t start = texts_.size();
        texts_ += u'\0';
        append_utf16(texts_, line);
        const std::size_t length = texts_.size() - start - 1;
        if (length > lumo::limits<XLOPER12>::maxchars) {
            texts_.resize(start);
            cell.xltype = xltypeErr;
            cell.val.err = xlerrValue;
            return start;
        }
        texts_[start] = static_cast<char16_t>(length);
        cell.xltype = xltypeStr;
        return start;
    }

    std::u16string texts_;
    std::vector<XLOPER12> cells_;
    XLOPER12 record_{};
};

// Every line at once as column A:A, in one calculation.
BatchRun whole_column(const Batch& batch, const std::vector<std::string_view>& subjects)
{
    const Column column(subjects);
    BatchRun run{{}, std::chrono::steady_clock::duration::zero(), 1, 0};
    run.calculated = calculate_all(1, batch.workers, batch.escape, [&](std::size_t) {
        run.output = cell_text(batch.evaluate({batch_column, &column.value()}, &*run.in_addin), '\t', '\n');
    });
    run.output += '\n';
    return run;
}

}  // namespace

BatchRun run_batch(const formula::Node& formula, std::string_view input, const Registrations& registrations,
                   Allocations& allocations, Escape& escape, unsigned workers)
{
    const bool by_column = formula::refers_to(formula, batch_column);
    if (by_column && formula::refers_to(formula, batch_cell))
        throw std::invalid_argument("a batch formula takes each line as cell " + std::string(batch_cell) +
                                    " or all of them as column " + std::string(batch_column) + ", not both");
    Batch batch{formula, registrations, allocations, escape, resolve(formula, registrations), workers};
    if (!thread_safe(batch.resolved))
        batch.workers = 0;
    std::vector<std::string_view> subjects = lines(input);
    return by_column ? whole_column(batch, subjects) : cell_by_cell(batch, subjects);
}

}  // namespace host
