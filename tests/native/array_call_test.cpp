// The framework's calls over arrays with cells of the test's own: the cells
// shared among threads that each have an index of their own, and no memory
// for an answer, wherever it is missing, answered as a failure with the
// alert. The answer blocks are refused through lumo::memory's seam, so that
// no test fills the memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "lumo/alert.h"
#include "lumo/array_call.h"
#include "lumo/memory.h"
#include "support/alert_level.h"
#include "support/fake_platform.h"
#include "tests/shown.h"
#include "tests/values.h"

namespace {

using test_values::column;

// Each thread records the index it runs with and itself for every cell it
// takes; a cell is taken once, and an index is one thread's alone.
TEST(ForEachCell, EveryCellOnceOnAThreadWhoseIndexIsItsOwn)
{
    constexpr std::size_t cells = 50000;
    constexpr std::size_t threads = 4;
    std::vector<int> taken(cells, 0);
    std::vector<std::size_t> index_of(cells, threads);
    std::vector<std::thread::id> thread_of(cells);
    lumo::for_each_cell(cells, threads, [&](std::size_t worker, std::size_t k) {
        ++taken[k];
        index_of[k] = worker;
        thread_of[k] = std::this_thread::get_id();
        // Slow enough that the helpers have begun before the caller is done.
        if (k % 64 == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
    });
    EXPECT_EQ(std::count(taken.begin(), taken.end(), 1), static_cast<std::ptrdiff_t>(cells)) << "every cell once";
    std::vector<std::set<std::thread::id>> threads_of_index(threads);
    std::size_t past_the_threads = 0;
    for (std::size_t k = 0; k < cells; ++k) {
        if (index_of[k] < threads)
            threads_of_index[index_of[k]].insert(thread_of[k]);
        else
            ++past_the_threads;
    }
    EXPECT_EQ(past_the_threads, 0u);
    std::set<std::thread::id> all;
    for (std::size_t worker = 0; worker < threads; ++worker) {
        EXPECT_LE(threads_of_index[worker].size(), 1u) << "index " << worker << " ran on one thread";
        all.insert(threads_of_index[worker].begin(), threads_of_index[worker].end());
    }
    EXPECT_EQ(threads_of_index[0], std::set<std::thread::id>{std::this_thread::get_id()}) << "the caller is 0";
    EXPECT_GT(all.size(), 1u) << "the cells were shared";
}

TEST(ForEachCell, ACallSharesItsCellsOnlyWhenEachThreadHasCellsThatPayForIt)
{
    const std::size_t machine = std::max(1u, std::thread::hardware_concurrency());
    EXPECT_EQ(lumo::sharing_threads(1), 1u);
    EXPECT_EQ(lumo::sharing_threads(lumo::shared_out_cells - 1), 1u);
    EXPECT_EQ(lumo::sharing_threads(lumo::shared_out_cells),
              std::min(machine, lumo::shared_out_cells / lumo::cells_per_worker));
    EXPECT_EQ(lumo::sharing_threads(std::size_t{1} << 30), machine);
}

// A cell that answers a copy of its value, fails on the text "fail", and
// answers a column of two copies for the number 2.
OPER12 copied(const XLOPER12& value)
{
    if (value.xltype == xltypeStr && lumo::text_view(value) == u"fail")
        throw std::runtime_error("The cell failed.");
    if (value.xltype == xltypeNum && value.val.num == 2) {
        OPER12 both(2, 1);
        both[0] = u"one";
        both[1] = u"two";
        return both;
    }
    return OPER12(value);
}

OPER12 failure()
{
    return OPER12(u"failed");
}

const char* const no_memory_for_a_cell = "There is not memory enough for the answer of a cell.";

class NoMemory : public fake::AlertLevelTest {
protected:
    void SetUp() override
    {
        AlertLevelTest::SetUp();
        set_level(lumo::LUMO_ALERT_ERROR);
    }
    void TearDown() override
    {
        lumo::memory::refuse_answer_blocks(0, 0);
        AlertLevelTest::TearDown();
    }

    // The call's alerts, one text each.
    static std::vector<std::string> alerts()
    {
        std::vector<std::string> texts;
        for (const fake::Box& box : fake::platform().boxes)
            texts.push_back(box.text);
        return texts;
    }

    // The answer of a call over values with answer blocks refused: of those
    // asked for, the first skipped are had and the failing after them are not.
    template <class Call>
    static std::string refused(std::size_t skipped, std::size_t failing, Call call)
    {
        lumo::memory::refuse_answer_blocks(skipped, failing);
        XLOPER12* answer = lumo::wide_answer(call, failure);
        lumo::memory::refuse_answer_blocks(0, 0);
        return taken(answer);
    }

    static std::string handed_over(std::size_t skipped, std::size_t failing, const XLOPER12& value)
    {
        return refused(skipped, failing, [&] { return lumo::handed_over(copied, failure, &value); });
    }

    static std::string in_rows(std::size_t skipped, std::size_t failing, const XLOPER12& value)
    {
        return refused(skipped, failing, [&] { return lumo::handed_over_in_rows(copied, failure, &value); });
    }
};

const OPER12 num(lumo::xlerr{xlerrNum});

TEST_F(NoMemory, ASingleValueIsTheFailureValueWithTheAlert)
{
    EXPECT_EQ(handed_over(0, 1, OPER12(u"text")), shown(failure()));
    EXPECT_EQ(alerts(), std::vector<std::string>{no_memory_for_a_cell});
    EXPECT_EQ(handed_over(0, 2, OPER12(u"text")), shown(num)) << "no room for the failure value either";
    EXPECT_EQ(alerts().size(), 2u);
    EXPECT_EQ(handed_over(0, 1, OPER12(2.0)), shown(failure())) << "an array answered over a single value";
    EXPECT_EQ(alerts().back(), "There is not memory enough for an answer of 2 rows and 1 columns.");
    EXPECT_EQ(handed_over(1, 1, OPER12(u"text")), shown(OPER12(u"text"))) << "the one block asked for is had";
    EXPECT_EQ(alerts().size(), 3u);
}

TEST_F(NoMemory, AnArrayBlockIsTheFailureValueWithItsSize)
{
    EXPECT_EQ(handed_over(0, 1, column({OPER12(u"a"), OPER12(u"b"), OPER12(u"c")})), shown(failure()));
    EXPECT_EQ(alerts(), std::vector<std::string>{"There is not memory enough for an answer of 3 rows and 1 columns."});
}

// The block is the first answer block asked for, the chunk of the first
// cell's text the second.
TEST_F(NoMemory, AnElementsTextIsItsCellsFailureAmongTheCallsFailures)
{
    const OPER12 texts = column({OPER12(u"a"), OPER12(u"b"), OPER12(u"c")});
    EXPECT_EQ(handed_over(1, 1, texts), shown(column({failure(), OPER12(u"b"), OPER12(u"c")})));
    EXPECT_EQ(alerts(), std::vector<std::string>{no_memory_for_a_cell});
    EXPECT_EQ(handed_over(1, 2, texts), shown(column({num, OPER12(u"b"), OPER12(u"c")})))
        << "no room for the failure value either";
    EXPECT_EQ(alerts().size(), 2u);
    EXPECT_EQ(handed_over(1, 1, column({OPER12(u"a"), OPER12(u"fail"), OPER12(u"c")})), shown(column({failure(), failure(), OPER12(u"c")})));
    EXPECT_EQ(alerts().back(), std::string(no_memory_for_a_cell) + "\n\n2 cells of this call failed.")
        << "one alert for the call";
}

// A worker's first kept piece is the first answer block asked for.
TEST_F(NoMemory, AKeptAnswerIsItsCellsFailureAmongTheCallsFailures)
{
    const OPER12 values = column({OPER12(u"a"), OPER12(2.0)});
    OPER12 rows(2, 2);
    rows[0] = u"a";
    rows[1] = OPER12(lumo::xlerr{xlerrNA});
    rows[2] = u"one";
    rows[3] = u"two";
    EXPECT_EQ(in_rows(0, 0, values), shown(rows)) << "each answer a row as wide as the widest";
    EXPECT_TRUE(alerts().empty());
    rows[0] = failure();
    EXPECT_EQ(in_rows(0, 1, values), shown(rows));
    EXPECT_EQ(alerts(), std::vector<std::string>{no_memory_for_a_cell});
    rows[0] = num;
    EXPECT_EQ(in_rows(0, 2, values), shown(rows)) << "no room for the failure value either";
    EXPECT_EQ(alerts().size(), 2u);
}

}  // namespace
