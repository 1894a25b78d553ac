// Results handed to Excel: logical values and errors are shared constants;
// anything else is one block, its record first, then its elements, then
// their texts, which xlAutoFree12 gives back at once (the sanitizers and the
// Windows heaps see any block left over or given back twice).
#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "lumo/returned.h"
#include "tests/shown.h"

namespace {

// Whether the value's every text lies in its block, after the elements (an
// array keeps a pointer's worth there for texts written beside it).
bool texts_in_block(const XLOPER12& block, std::size_t elements, std::size_t characters)
{
    const bool array = (block.xltype & ~xlbitDLLFree) == xltypeMulti;
    const auto* first = reinterpret_cast<const char16_t*>(&block + 1 + elements);
    const auto* end = reinterpret_cast<const char16_t*>(&block + 1 + elements) +
                      (array ? sizeof(void*) / sizeof(char16_t) : 0) + characters;
    auto inside = [&](const XLOPER12& x) {
        return x.xltype != xltypeStr ||
               (reinterpret_cast<const char16_t*>(x.val.str) >= first &&
                reinterpret_cast<const char16_t*>(x.val.str) + lumo::text_view(x).size() + 1 <= end);
    };
    if (!array)
        return inside(block);
    for (std::size_t k = 0; k < elements; ++k) {
        if (!inside(block.val.array.lparray[k]))
            return false;
    }
    return block.val.array.lparray == &block + 1;
}

TEST(Returned, TextsAndArraysAreOneBlockOfTheirOwn)
{
    const OPER12 text(u"café");
    XLOPER12* single = lumo::returned(text);
    EXPECT_EQ(single->xltype, xltypeStr | xlbitDLLFree);
    EXPECT_TRUE(texts_in_block(*single, 0, 5));
    EXPECT_EQ(taken(single), shown(text));

    OPER12 mixed(2, 3);
    mixed(0, 0) = u"first";
    mixed(0, 1) = 2.5;
    mixed(0, 2) = OPER12(true);
    mixed(1, 0) = OPER12(lumo::xlerr{xlerrNA});
    mixed(1, 1) = u"";
    mixed(1, 2) = u"last";
    XLOPER12* array = lumo::returned(mixed);
    EXPECT_EQ(array->xltype, xltypeMulti | xlbitDLLFree);
    EXPECT_TRUE(texts_in_block(*array, 6, 6 + 1 + 5));
    EXPECT_EQ(taken(array), shown(mixed)) << "shape and every element kept";
}

TEST(Returned, AnElementThatHoldsAnArrayIsAValueError)
{
    OPER12 nested(1, 2);
    nested[0] = u"kept";
    nested[1] = OPER12(2, 1);
    OPER12 expected(1, 2);
    expected[0] = u"kept";
    expected[1] = OPER12(lumo::xlerr{xlerrValue});
    EXPECT_EQ(taken(lumo::returned(nested)), shown(expected));
}

TEST(Returned, LogicalValuesAndErrorsAreConstantsNobodyGivesBack)
{
    XLOPER12* truth = lumo::returned(OPER12(true));
    EXPECT_EQ(lumo::returned(OPER12(true)), truth);
    EXPECT_EQ(truth->xltype, xltypeBool);
    xlAutoFree12(truth);
    EXPECT_EQ(truth->val.xbool, 1) << "giving a constant back leaves it as it is";
    EXPECT_EQ(lumo::returned(OPER12(lumo::xlerr{xlerrNull}))->val.err, xlerrNull);
}

// An array laid out on several threads at once, as the cells of a call over
// a column are: each element where it belongs, whichever thread placed it.
TEST(Returned, AnArrayIsLaidOutOnManyThreads)
{
    constexpr std::size_t rows = 3000;
    std::vector<OPER12> elements;
    std::vector<std::size_t> offsets;
    std::size_t characters = 0;
    for (std::size_t k = 0; k < rows * 2; ++k) {
        const std::string text = std::string(k % 7, 'x') + std::to_string(k);
        elements.push_back(k % 5 == 0 ? OPER12(static_cast<double>(k)) : OPER12(std::string_view(text)));
        offsets.push_back(characters);
        characters += lumo::layout::characters(elements.back());
    }
    XLOPER12* array = lumo::layout::array_block(rows, 2, characters);
    ASSERT_NE(array, nullptr);
    lumo::layout::xchar* texts = lumo::layout::texts(*array);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (std::size_t k = t; k < elements.size(); k += 4)
                lumo::layout::place(*array, k, elements[k], texts + offsets[k]);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    ASSERT_EQ(array->xltype, xltypeMulti | xlbitDLLFree);
    ASSERT_EQ(array->val.array.rows, static_cast<int>(rows));
    ASSERT_EQ(array->val.array.columns, 2);
    EXPECT_TRUE(texts_in_block(*array, elements.size(), characters));
    std::size_t differing = 0;
    for (std::size_t k = 0; k < elements.size(); ++k)
        differing += shown(array->val.array.lparray[k]) != shown(elements[k]);
    EXPECT_EQ(differing, 0u);
    xlAutoFree12(array);
}

// Texts whose sizes are known only as they are written go beside the block,
// each thread's in chunks of its own, a whole cell's text among them;
// the block gives them back with itself, and chunks never handed over go
// back with their writer.
TEST(Returned, TextsWrittenBesideABlockAreGivenBackWithIt)
{
    constexpr std::size_t threads = 4;
    constexpr std::size_t rows = 20000;
    std::vector<OPER12> elements;
    for (std::size_t k = 0; k < rows; ++k)
        elements.push_back(k == 7 ? OPER12(std::u16string(32767, u'x').c_str())
                                  : OPER12(std::string_view(std::to_string(k))));
    XLOPER12* array = lumo::layout::array_block(rows, 1, 0);
    ASSERT_NE(array, nullptr);
    std::vector<lumo::layout::TextChunks> chunks(threads);
    std::vector<std::thread> writers;
    for (std::size_t t = 0; t < threads; ++t) {
        writers.emplace_back([&, t] {
            for (std::size_t k = t; k < rows; k += threads)
                lumo::layout::place(*array, k, elements[k],
                                    chunks[t].room(lumo::layout::characters(elements[k])));
        });
    }
    for (std::thread& writer : writers)
        writer.join();
    for (lumo::layout::TextChunks& c : chunks)
        c.hand_to(*array);
    chunks.clear();
    std::size_t differing = 0;
    for (std::size_t k = 0; k < rows; ++k)
        differing += shown(array->val.array.lparray[k]) != shown(elements[k]);
    EXPECT_EQ(differing, 0u) << "the texts outlive their writers";
    xlAutoFree12(array);

    lumo::layout::TextChunks unused;
    unused.room(10);
    unused.room(100000);
}

TEST(Returned, AnArrayWhoseSizeWouldWrapHasNoBlock)
{
    const std::size_t most = std::numeric_limits<std::size_t>::max();
    EXPECT_EQ(lumo::layout::array_block(most / 2, 3, 0), nullptr);
    EXPECT_EQ(lumo::layout::array_block(1, most / sizeof(XLOPER12), 0), nullptr);
    EXPECT_EQ(lumo::layout::array_block(1, 1, most / 2), nullptr);
}

}  // namespace
