// The Windows build's memory: each thread allocates from a heap of its own,
// blocks go back to that heap from whichever thread gives them back, every
// operator new of the module keeps its promises, and the add-in unloads with
// its heaps while the threads that used them carry on.
#include <gtest/gtest.h>

#include <windows.h>

#include <barrier>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host/control.h"
#include "lumo/memory.h"
#include "lumo/oper.h"
#include "tests/shown.h"

namespace {

// A thread that lives on between the jobs it is given, as Excel's
// calculation threads do.
class Worker {
public:
    Worker() : thread_([this] { serve(); }) {}
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    ~Worker()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    // Runs the job on this thread and waits until it is done.
    void run(std::function<void()> job)
    {
        std::unique_lock lock(mutex_);
        job_ = std::move(job);
        changed_.notify_all();
        changed_.wait(lock, [this] { return !job_; });
    }

private:
    void serve()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return job_ || stopping_; });
            if (!job_)
                return;
            job_();
            job_ = nullptr;
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::function<void()> job_;
    bool stopping_ = false;
    std::thread thread_;
};

// The heap with a block in use that holds the address, among all heaps of
// the process as HeapWalk shows them; null when none does. Called while no
// other thread allocates.
HANDLE heap_holding(const void* address)
{
    std::vector<HANDLE> heaps(GetProcessHeaps(0, nullptr) + 16);
    heaps.resize(GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data()));
    for (HANDLE heap : heaps) {
        PROCESS_HEAP_ENTRY entry{};
        bool holds = false;
        HeapLock(heap);
        while (!holds && HeapWalk(heap, &entry)) {
            auto* start = static_cast<const std::byte*>(entry.lpData);
            holds = (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) && address >= start && address < start + entry.cbData;
        }
        HeapUnlock(heap);
        if (holds)
            return heap;
    }
    return nullptr;
}

unsigned char pattern_at(std::size_t i, unsigned seed)
{
    return static_cast<unsigned char>(i * 7 + seed);
}

void fill(void* block, std::size_t bytes, unsigned seed)
{
    auto* b = static_cast<unsigned char*>(block);
    for (std::size_t i = 0; i < bytes; ++i)
        b[i] = pattern_at(i, seed);
}

bool holds_pattern(const void* block, std::size_t bytes, unsigned seed)
{
    auto* b = static_cast<const unsigned char*>(block);
    for (std::size_t i = 0; i < bytes; ++i) {
        if (b[i] != pattern_at(i, seed))
            return false;
    }
    return true;
}

bool aligned(const void* block, std::size_t alignment)
{
    return reinterpret_cast<std::uintptr_t>(block) % alignment == 0;
}

TEST(ThreadHeaps, EachThreadAllocatesFromAHeapOfItsOwn)
{
    struct Blocks {
        void* allocated;
        int* created;
        std::string text;
    };
    auto allocate = [](Blocks& b) {
        b.allocated = lumo::memory::allocate(64);
        b.created = new int(7);
        b.text.assign(200, 'x');
    };
    Blocks first{}, second{}, main_thread{};
    Worker one, two;
    one.run([&] { allocate(first); });
    two.run([&] { allocate(second); });
    allocate(main_thread);
    void* from_c_runtime = std::malloc(64);

    HANDLE heap = heap_holding(first.allocated);
    ASSERT_NE(heap, nullptr);
    EXPECT_NE(heap, GetProcessHeap());
    EXPECT_NE(heap, heap_holding(from_c_runtime));
    EXPECT_EQ(heap_holding(first.created), heap) << "operator new";
    EXPECT_EQ(heap_holding(first.text.data()), heap) << "libstdc++'s own allocation";
    EXPECT_NE(heap_holding(second.allocated), heap) << "another thread";
    EXPECT_NE(heap_holding(main_thread.allocated), heap) << "the main thread";
    EXPECT_NE(heap_holding(main_thread.allocated), heap_holding(second.allocated));

    std::free(from_c_runtime);
    for (Blocks* b : {&first, &second, &main_thread}) {
        lumo::memory::release(b->allocated);
        delete b->created;
    }
}

TEST(ThreadHeaps, BlocksGoBackToTheHeapTheyCameFrom)
{
    // Past the sizes that a heap serves from buckets of small blocks, so that
    // once given back it shows as free, not as part of a bucket in use.
    constexpr std::size_t large = 256 << 10;
    void* released = nullptr;
    void* resized = nullptr;
    Worker owner, other;
    owner.run([&] {
        released = lumo::memory::allocate(large);
        resized = lumo::memory::allocate(64);
        fill(resized, 64, 1);
    });
    HANDLE heap = heap_holding(released);
    ASSERT_NE(heap, nullptr);

    other.run([&] {
        lumo::memory::release(released);
        resized = lumo::memory::reallocate(resized, 4096);
    });
    EXPECT_EQ(heap_holding(released), heap) << "waiting for its owner";
    other.run([] { lumo::memory::release(lumo::memory::allocate(8)); });
    EXPECT_EQ(heap_holding(released), heap) << "another thread's allocation leaves it waiting";
    // A large allocation, since a small one given back is kept for reuse and shows as in use.
    owner.run([] { lumo::memory::release(lumo::memory::allocate(large)); });
    EXPECT_EQ(heap_holding(released), nullptr) << "freed in its heap at the owner's next allocation";
    ASSERT_NE(resized, nullptr);
    EXPECT_TRUE(holds_pattern(resized, 64, 1));
    EXPECT_EQ(heap_holding(resized), heap) << "grown in its own heap";

    fill(resized, 4096, 2);
    resized = lumo::memory::reallocate(resized, 10);
    ASSERT_NE(resized, nullptr);
    EXPECT_TRUE(holds_pattern(resized, 10, 2));
    EXPECT_EQ(heap_holding(resized), heap) << "shrunk in its own heap";
    lumo::memory::release(resized);
}

// A thread keeps the small blocks it gives back for its next allocations of their size, so that the ten or so
// blocks of a short call do not each go to the heap and back; another thread's goes back to the owner.
TEST(ThreadHeaps, AThreadHandsOutAgainTheSmallBlocksItGaveBack)
{
    Worker owner, other;
    void* small = nullptr;
    void* larger = nullptr;
    void* again = nullptr;
    void* shrunk = nullptr;
    owner.run([&] {
        small = lumo::memory::allocate(40);
        lumo::memory::release(small);
        larger = lumo::memory::allocate(400);
        again = lumo::memory::allocate(40);
        shrunk = lumo::memory::reallocate(lumo::memory::allocate(400), 8);
    });
    EXPECT_EQ(again, small) << "kept for its size";
    EXPECT_NE(larger, small) << "a block of another size";
    ASSERT_NE(shrunk, nullptr);

    void* others = nullptr;
    other.run([&] {
        lumo::memory::release(again);
        others = lumo::memory::allocate(40);
    });
    EXPECT_NE(others, again) << "given back by another thread, it waits for its owner";
    owner.run([&] { lumo::memory::release(shrunk); });
    EXPECT_EQ(heap_holding(shrunk), nullptr) << "a resized block is no longer of the size it was allocated with";
    for (void* block : {larger, others})
        lumo::memory::release(block);
}

TEST(ThreadHeaps, BlocksOutliveTheThreadThatAllocatedThem)
{
    std::vector<void*> blocks;
    std::vector<std::string> texts;
    std::thread([&] {
        for (unsigned i = 0; i < 100; ++i) {
            blocks.push_back(lumo::memory::allocate(i * 10));
            fill(blocks.back(), i * 10, i);
            texts.push_back(std::string(i * 3, char('a' + i % 26)));
        }
    }).join();
    for (unsigned i = 0; i < 100; ++i) {
        EXPECT_TRUE(holds_pattern(blocks[i], i * 10, i)) << i;
        blocks[i] = lumo::memory::reallocate(blocks[i], i * 10 + 500);
        ASSERT_NE(blocks[i], nullptr);
        EXPECT_TRUE(holds_pattern(blocks[i], i * 10, i)) << i;
        EXPECT_EQ(texts[i], std::string(i * 3, char('a' + i % 26)));
        lumo::memory::release(blocks[i]);
    }
}

DWORD heap_count()
{
    return GetProcessHeaps(0, nullptr);
}

// The add-in's own workers end after a few idle seconds and others start
// later: threads that come and go one after another share one heap, and the
// blocks of those that ended stay good.
TEST(ThreadHeaps, AThreadTakesOverTheHeapOfOneThatHasEnded)
{
    std::thread([] { lumo::memory::release(lumo::memory::allocate(8)); }).join();
    const DWORD heaps_before = heap_count();
    std::vector<void*> blocks;
    for (unsigned i = 0; i < 50; ++i) {
        std::thread([&blocks, i] {
            blocks.push_back(lumo::memory::allocate(100));
            fill(blocks.back(), 100, i);
        }).join();
    }
    EXPECT_EQ(heap_count(), heaps_before);
    for (unsigned i = 0; i < 50; ++i) {
        EXPECT_TRUE(holds_pattern(blocks[i], 100, i)) << i;
        lumo::memory::release(blocks[i]);
    }
}

// Every thread allocates blocks of many sizes at once, then checks and gives
// back those of its neighbour while the neighbour does the same with its own.
TEST(ThreadHeaps, ThreadsGiveBackOneAnothersBlocksAtOnce)
{
    constexpr unsigned threads = 16;
    constexpr unsigned per_thread = 2000;
    struct Block {
        void* memory;
        std::size_t bytes;
    };
    std::vector<std::vector<Block>> blocks(threads, std::vector<Block>(per_thread));
    std::vector<unsigned> damaged(threads);
    std::barrier all_allocated(threads);
    auto work = [&](unsigned t) {
        for (unsigned i = 0; i < per_thread; ++i) {
            Block& b = blocks[t][i];
            b.bytes = (i * 37) % 3000;
            b.memory = i % 2 ? lumo::memory::allocate(b.bytes) : ::operator new(b.bytes);
            fill(b.memory, b.bytes, t);
        }
        all_allocated.arrive_and_wait();
        const unsigned neighbour = (t + 1) % threads;
        for (unsigned i = 0; i < per_thread; ++i) {
            Block& b = blocks[neighbour][i];
            if (!holds_pattern(b.memory, b.bytes, neighbour))
                ++damaged[t];
            // Fresh blocks of this thread's own, among the neighbour's given back.
            std::string fresh(b.bytes, 'z');
            if (i % 2)
                lumo::memory::release(b.memory);
            else
                ::operator delete(b.memory);
        }
    };
    std::vector<std::thread> running;
    for (unsigned t = 0; t < threads; ++t)
        running.emplace_back(work, t);
    for (std::thread& t : running)
        t.join();
    EXPECT_EQ(damaged, std::vector<unsigned>(threads, 0));
}

// TlsGetValue clears the last error: an allocation between a failed call and
// the reading of its error must not lose it.
DWORD WINAPI allocate_between_a_failure_and_its_error(void* errors)
{
    auto* seen = static_cast<DWORD*>(errors);
    SetLastError(ERROR_FILE_NOT_FOUND);
    void* first = lumo::memory::allocate(16);
    seen[0] = GetLastError();
    SetLastError(ERROR_ACCESS_DENIED);
    int* volatile later = new int(1);
    seen[1] = GetLastError();
    delete later;
    lumo::memory::release(first);
    return 0;
}

TEST(ThreadHeaps, AllocatingLeavesTheLastErrorAlone)
{
    DWORD seen[2] = {};
    HANDLE thread = CreateThread(nullptr, 0, allocate_between_a_failure_and_its_error, seen, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    EXPECT_EQ(seen[0], static_cast<DWORD>(ERROR_FILE_NOT_FOUND)) << "the thread's first allocation";
    EXPECT_EQ(seen[1], static_cast<DWORD>(ERROR_ACCESS_DENIED)) << "a later one";
}

// One way to obtain a block and its matching way to give it back; one that
// does not throw answers null when it cannot serve the request.
struct Form {
    std::string name;
    std::size_t alignment;
    bool throws;
    std::function<void*(std::size_t)> allocate;
    std::function<void(void*, std::size_t)> release;
};

std::vector<Form> unaligned_forms()
{
    constexpr std::size_t promised = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
    return {
        {"lumo::memory::allocate", MEMORY_ALLOCATION_ALIGNMENT, false, lumo::memory::allocate,
         [](void* p, std::size_t) { lumo::memory::release(p); }},
        {"new", promised, true, [](std::size_t n) { return ::operator new(n); },
         [](void* p, std::size_t) { ::operator delete(p); }},
        {"new, sized delete", promised, true, [](std::size_t n) { return ::operator new(n); },
         [](void* p, std::size_t n) { ::operator delete(p, n); }},
        {"new nothrow", promised, false, [](std::size_t n) { return ::operator new(n, std::nothrow); },
         [](void* p, std::size_t) { ::operator delete(p, std::nothrow); }},
        {"new[]", promised, true, [](std::size_t n) { return ::operator new[](n); },
         [](void* p, std::size_t) { ::operator delete[](p); }},
        {"new[], sized delete[]", promised, true, [](std::size_t n) { return ::operator new[](n); },
         [](void* p, std::size_t n) { ::operator delete[](p, n); }},
        {"new[] nothrow", promised, false, [](std::size_t n) { return ::operator new[](n, std::nothrow); },
         [](void* p, std::size_t) { ::operator delete[](p, std::nothrow); }},
    };
}

std::vector<Form> aligned_forms(std::size_t alignment)
{
    const std::string at = " " + std::to_string(alignment);
    const auto a = std::align_val_t{alignment};
    return {
        {"new aligned" + at, alignment, true, [a](std::size_t n) { return ::operator new(n, a); },
         [a](void* p, std::size_t) { ::operator delete(p, a); }},
        {"new aligned, sized delete" + at, alignment, true, [a](std::size_t n) { return ::operator new(n, a); },
         [a](void* p, std::size_t n) { ::operator delete(p, n, a); }},
        {"new aligned nothrow" + at, alignment, false,
         [a](std::size_t n) { return ::operator new(n, a, std::nothrow); },
         [a](void* p, std::size_t) { ::operator delete(p, a, std::nothrow); }},
        {"new[] aligned" + at, alignment, true, [a](std::size_t n) { return ::operator new[](n, a); },
         [a](void* p, std::size_t) { ::operator delete[](p, a); }},
        {"new[] aligned, sized delete[]" + at, alignment, true, [a](std::size_t n) { return ::operator new[](n, a); },
         [a](void* p, std::size_t n) { ::operator delete[](p, n, a); }},
        {"new[] aligned nothrow" + at, alignment, false,
         [a](std::size_t n) { return ::operator new[](n, a, std::nothrow); },
         [a](void* p, std::size_t) { ::operator delete[](p, a, std::nothrow); }},
    };
}

std::vector<Form> every_form()
{
    std::vector<Form> forms = unaligned_forms();
    for (std::size_t alignment : {32u, 64u, 4096u}) {
        for (Form& f : aligned_forms(alignment))
            forms.push_back(std::move(f));
    }
    return forms;
}

// Many blocks of each size, all live at once, so that no form passes by the
// luck of one address; every byte is written, so a block shorter than asked
// for damages its neighbours, and each is read back before it is given back.
TEST(OperatorNew, EveryFormAnswersDistinctBlocksAtItsAlignment)
{
    for (const Form& form : every_form()) {
        struct Live {
            void* block;
            std::size_t bytes;
        };
        std::vector<Live> live;
        for (std::size_t bytes : {0u, 1u, 24u, 1000u, 70000u}) {
            for (int i = 0; i < 32; ++i) {
                void* block = form.allocate(bytes);
                ASSERT_NE(block, nullptr) << form.name << ", " << bytes << " bytes";
                EXPECT_TRUE(aligned(block, form.alignment)) << form.name << ", " << bytes << " bytes at " << block;
                fill(block, bytes, static_cast<unsigned>(live.size()));
                live.push_back({block, bytes});
            }
        }
        std::set<void*> distinct;
        for (std::size_t k = 0; k < live.size(); ++k) {
            distinct.insert(live[k].block);
            EXPECT_TRUE(holds_pattern(live[k].block, live[k].bytes, static_cast<unsigned>(k))) << form.name;
        }
        EXPECT_EQ(distinct.size(), live.size()) << form.name;
        for (const Live& l : live)
            form.release(l.block, l.bytes);
    }
}

TEST(Memory, ReallocatedBlocksKeepTheHeapsAlignment)
{
    void* block = lumo::memory::allocate(1);
    for (std::size_t bytes : {7u, 100u, 5000u, 3u, 300000u, 17u}) {
        block = lumo::memory::reallocate(block, bytes);
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(aligned(block, MEMORY_ALLOCATION_ALIGNMENT)) << bytes << " bytes at " << block;
    }
    lumo::memory::release(block);
}

// Sizes no heap can serve: one that wraps around when the block's header is
// added, and one past the address space.
const std::size_t impossible_sizes[] = {
    std::numeric_limits<std::size_t>::max(),
    std::numeric_limits<std::size_t>::max() - 8,
    std::numeric_limits<std::size_t>::max() / 2 + 1,
};

TEST(OperatorNew, NothrowFormsAnswerNullForAnImpossibleSize)
{
    for (const Form& form : every_form()) {
        if (form.throws)
            continue;
        for (std::size_t bytes : impossible_sizes)
            EXPECT_EQ(form.allocate(bytes), nullptr) << form.name << ", " << bytes << " bytes";
    }
}

TEST(OperatorNew, ThrowingFormsThrowBadAllocForAnImpossibleSize)
{
    for (const Form& form : every_form()) {
        if (!form.throws)
            continue;
        for (std::size_t bytes : impossible_sizes) {
            void* volatile block = nullptr;
            EXPECT_THROW(block = form.allocate(bytes), std::bad_alloc) << form.name << ", " << bytes << " bytes";
            EXPECT_EQ(block, nullptr);
        }
    }
}

// A whole sheet of elements: in the 32-bit build its byte count would wrap
// round to a small block, in the 64-bit one no heap has the memory.
TEST(Oper, AnArrayTooLargeForMemoryIsRefusedNotWrapped)
{
    EXPECT_ANY_THROW(OPER12(lumo::limits<XLOPER12>::maxrows, lumo::limits<XLOPER12>::maxcols));
    OPER12 small(2, 2);
    EXPECT_ANY_THROW(small.realloc(lumo::limits<XLOPER12>::maxrows, lumo::limits<XLOPER12>::maxcols));
    EXPECT_EQ(small.rows(), 2u) << "a refused reshape leaves the value as it was";
    EXPECT_EQ(small.columns(), 2u);
}

TEST(Memory, AFailedReallocationLeavesTheBlockAsItWas)
{
    void* block = lumo::memory::allocate(100);
    fill(block, 100, 5);
    for (std::size_t bytes : impossible_sizes)
        EXPECT_EQ(lumo::memory::reallocate(block, bytes), nullptr) << bytes;
    EXPECT_TRUE(holds_pattern(block, 100, 5));
    lumo::memory::release(block);
}

int handler_calls = 0;

void give_up()
{
    ++handler_calls;
    std::set_new_handler(nullptr);
}

TEST(OperatorNew, TheNewHandlerIsAskedBeforeGivingUp)
{
    const std::size_t bytes = impossible_sizes[0];
    handler_calls = 0;
    std::set_new_handler(give_up);
    void* volatile block = nullptr;
    EXPECT_THROW(block = ::operator new(bytes), std::bad_alloc);
    EXPECT_EQ(handler_calls, 1);

    std::set_new_handler(give_up);
    block = ::operator new(bytes, std::align_val_t{64}, std::nothrow);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(handler_calls, 2);
}

// The same value, whichever thread builds it: strings appended to, a column
// grown row by row, an array reshaped and a nested array.
template <class O>
O built_value(int seed)
{
    using xchar = typename O::xchar;
    const std::basic_string<xchar> word{static_cast<xchar>('a' + seed), 'x', 'y', 'z', static_cast<xchar>('0' + seed)};
    O text(word.c_str());
    for (int i = 0; i < 20; ++i)
        text.append(word.c_str());
    O column;
    for (int i = 0; i < 50; ++i)
        column.push_back(O(seed * 100.0 + i));
    O grid(3, 4);
    for (std::size_t k = 0; k < grid.size(); ++k)
        grid[k] = k % 2 ? text : O(static_cast<double>(k));
    grid.resize(6, 5);
    O value(1, 3);
    value[0] = text;
    value[1] = column;
    value[2] = grid;
    return value;
}

template <class O>
void values_built_on_workers_are_released_on_the_main_thread()
{
    constexpr int threads = 8;
    std::vector<O> built(threads);
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t)
        running.emplace_back([&built, t] { built[t] = built_value<O>(t); });
    for (std::thread& t : running)
        t.join();
    for (int t = 0; t < threads; ++t) {
        O& value = built[t];
        const O expected = built_value<O>(t);
        EXPECT_EQ(value, expected) << t;
        std::basic_string<typename O::xchar> appended(lumo::text_view(expected[0]));
        appended += appended.substr(0, 3);
        value[0].append(lumo::text_view(value[0]).data(), 3);
        EXPECT_EQ(value[0], O(appended.c_str())) << t;
        O& grid = value[2];
        grid.resize(10, 10);
        for (std::size_t k = 0; k < expected[2].size(); ++k)
            EXPECT_EQ(grid[k], expected[2][k]) << t << ", " << k;
        value.resize(1, 1);
        EXPECT_EQ(value, O(appended.c_str()).resize(1, 1)) << t;
    }
    built.clear();
}

TEST(Oper, ValuesBuiltOnWorkersAreReleasedOnTheMainThread)
{
    values_built_on_workers_are_released_on_the_main_thread<OPER>();
    values_built_on_workers_are_released_on_the_main_thread<OPER12>();
}

using Search = const XLOPER*(LUMO_STDCALL*)(const char*, const char*, std::int32_t);

// The search's first group, as text, for a call made on a worker.
std::string first_group(const char* subject)
{
    auto search = reinterpret_cast<Search>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("regex.xll"), "?lumo_regex_search")));
    if (!search)
        return "no search export";
    const XLOPER* found = search(subject, "(\\w+)=(\\w+)", 0);
    if (found->xltype != xltypeMulti)
        return "no groups";
    return std::string(lumo::text_view(lumo::index(*found, 0)));
}

// Excel unloads an add-in while its calculation threads live on. Those
// threads then end, or call the add-in again once it is loaded anew; each
// unloading gives back the heaps the add-in made.
TEST(AddIn, UnloadsWithItsHeapsWhileItsThreadsLiveOn)
{
    std::vector<std::string> groups;
    DWORD heaps_while_loaded[2] = {};
    DWORD heaps_after_unloading[2] = {};
    {
        Worker one, two;
        for (int load = 0; load < 2; ++load) {
            xlhost::reset();
            auto addin = std::make_unique<xlhost::LoadedAddIn>("regex.xll");
            one.run([&] { groups.push_back(first_group("key=value")); });
            two.run([&] { groups.push_back(first_group("name=regex")); });
            one.run([&] { groups.push_back(first_group("width=64")); });
            heaps_while_loaded[load] = heap_count();
            addin.reset();
            heaps_after_unloading[load] = heap_count();
            EXPECT_EQ(GetModuleHandleA("regex.xll"), nullptr) << "unloaded";
        }
    }
    EXPECT_EQ(groups, (std::vector<std::string>{"key", "name", "width", "key", "name", "width"}));
    EXPECT_GT(heaps_while_loaded[0], heaps_after_unloading[0]);
    EXPECT_GT(heaps_while_loaded[1], heaps_after_unloading[1]);
    EXPECT_EQ(heaps_after_unloading[1], heaps_after_unloading[0]);
}

}  // namespace
