// What the values rely on from lumo::memory, in every build: a resized block
// keeps its content, a request of 0 bytes answers a block of its own, and a
// resize of no block at all allocates one. Natively AddressSanitizer also sees
// every byte written past what was asked for.
#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <vector>

#include "lumo/memory.h"

namespace {

unsigned char pattern_at(std::size_t i)
{
    return static_cast<unsigned char>(i * 7 + 3);
}

void fill(void* block, std::size_t bytes)
{
    auto* b = static_cast<unsigned char*>(block);
    for (std::size_t i = 0; i < bytes; ++i)
        b[i] = pattern_at(i);
}

// The first index whose byte is not the pattern's, or bytes when all are.
std::size_t first_difference(const void* block, std::size_t bytes)
{
    auto* b = static_cast<const unsigned char*>(block);
    for (std::size_t i = 0; i < bytes; ++i) {
        if (b[i] != pattern_at(i))
            return i;
    }
    return bytes;
}

struct Resize {
    std::size_t from;
    std::size_t to;
};

// Small and large blocks, in place and moved, and the heaps' thresholds for
// blocks of their own crossed both ways.
const Resize resizes[] = {
    {1, 2},       {16, 4096},      {4096, 16},     {100, 100},       {1000, 999},
    {8, 1 << 20}, {1 << 20, 3},    {3, 0},         {0, 64},          {64 << 10, 2 << 20},
    {2 << 20, 64 << 10},
};

TEST(MemoryContract, ReallocateKeepsTheContentUpToTheSmallerSize)
{
    for (const Resize& r : resizes) {
        void* block = lumo::memory::allocate(r.from);
        ASSERT_NE(block, nullptr) << r.from;
        fill(block, r.from);
        void* resized = lumo::memory::reallocate(block, r.to);
        ASSERT_NE(resized, nullptr) << r.from << " to " << r.to;
        const std::size_t kept = r.from < r.to ? r.from : r.to;
        EXPECT_EQ(first_difference(resized, kept), kept) << r.from << " to " << r.to;
        fill(resized, r.to);
        lumo::memory::release(resized);
    }
}

TEST(MemoryContract, ReallocatingNoBlockAllocatesOne)
{
    for (std::size_t bytes : {0u, 1u, 40u, 70000u}) {
        void* block = lumo::memory::reallocate(nullptr, bytes);
        ASSERT_NE(block, nullptr) << bytes;
        fill(block, bytes);
        EXPECT_EQ(first_difference(block, bytes), bytes);
        lumo::memory::release(block);
    }
}

TEST(MemoryContract, ZeroBytesAnswerABlockOfTheirOwn)
{
    std::vector<void*> blocks;
    for (int i = 0; i < 16; ++i)
        blocks.push_back(lumo::memory::allocate(0));
    void* grown = lumo::memory::allocate(24);
    blocks.push_back(lumo::memory::reallocate(grown, 0));
    std::set<void*> distinct(blocks.begin(), blocks.end());
    EXPECT_EQ(distinct.count(nullptr), 0u);
    EXPECT_EQ(distinct.size(), blocks.size());
    for (void* block : blocks)
        lumo::memory::release(block);
}

}  // namespace
