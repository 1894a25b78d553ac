// Each thread allocates from a private heap, so that Excel's calculation
// threads do not queue on the lock of the one process heap. Every block
// records its owner heap. A block given back on another thread waits in a
// list of its heap's until the owner next allocates and frees it there, so
// that threads giving back one another's blocks (the cells of a call shared
// out among workers) do not queue on one another's heap locks either; a
// block resized on another thread is resized in its own heap, which is
// serialised for that. A thread keeps a few of the small blocks it gives back
// for its next allocations of their size, as a short call allocates and gives
// back some ten of them. The module's operator new and delete, and with them
// the statically linked libstdc++'s own allocations, use the same heaps.
#include "lumo/memory.h"

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>

namespace {

// Under Wine a HeapAlloc and HeapFree pair takes some 100 ns, most of what a
// call on a short cell costs besides its matching (BENCHMARKS.md). So the
// allocations of up to spare_classes * class_bytes bytes come in size classes
// of class_bytes, and the owner of a heap keeps up to spare_per_class blocks of
// each class that it gives back, to hand out again: at most some 70 KB a
// thread.
constexpr std::size_t class_bytes = 16;
constexpr std::size_t spare_classes = 32;
constexpr std::size_t spare_per_class = 8;

// The blocks of one size class kept for reuse, each linked to the next
// through its allocation's first word.
struct Spare {
    void* first = nullptr;
    std::size_t count = 0;
};

// A heap and what the module knows of it, kept in the heap itself: the
// thread that owns it, the blocks other threads have given back, not yet
// freed, and the spare blocks, which only the owner touches. The process
// heap, which a thread uses when it can have no heap of its own, has no
// owner and no spare blocks: any thread frees its blocks at once.
struct Heap {
    HANDLE handle;
    HANDLE owner;
    bool shared;
    std::atomic<void*> given_back{nullptr};
    Heap* next;
    Spare spare[spare_classes] = {};
};

// Just before every block: its heap, and how far the block lies from the
// start of the heap's allocation, with the allocation's size class in the
// top byte (0 for none: a larger block, or one resized). Once the block is
// given back on another thread, the first word links it to the next block
// given back. Two pointers' worth keeps the heap's own alignment (8 bytes on
// x86, 16 on x64) for the block that follows.
struct Header {
    union {
        Heap* heap;
        void* next_given_back;
    };
    std::size_t offset;
};
constexpr std::size_t heap_alignment = MEMORY_ALLOCATION_ALIGNMENT;
static_assert(sizeof(Header) == heap_alignment);

constexpr unsigned class_shift = sizeof(std::size_t) * 8 - 8;
constexpr std::size_t offset_mask = (std::size_t{1} << class_shift) - 1;
static_assert(spare_classes <= 0xFF);
// An offset is at most the block's alignment, so it leaves the top byte
// alone for every alignment up to this one (8 MB in the 32-bit build).
constexpr std::size_t largest_alignment = std::size_t{1} << (class_shift - 1);

// What operator new promises without an alignment argument: 16 bytes, more
// than the x86 heap gives.
constexpr std::size_t new_alignment = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

Header& header_of(void* block)
{
    return static_cast<Header*>(block)[-1];
}

std::size_t offset_of(void* block)
{
    return header_of(block).offset & offset_mask;
}

std::size_t class_of(void* block)
{
    return header_of(block).offset >> class_shift;
}

void free_in(Heap& heap, void* block) noexcept
{
    HeapFree(heap.handle, 0, static_cast<std::byte*>(block) - offset_of(block));
}

// The size class of an allocation of bytes, from 1; 0 for one too large to
// keep.
std::size_t class_for(std::size_t bytes)
{
    return bytes <= spare_classes * class_bytes ? (bytes + class_bytes - 1) / class_bytes : 0;
}

// Keeps a block of the owner's own heap for reuse; answers whether it did.
bool kept(Heap& heap, void* block) noexcept
{
    const std::size_t size_class = class_of(block);
    if (size_class == 0 || heap.spare[size_class - 1].count == spare_per_class)
        return false;
    Spare& spare = heap.spare[size_class - 1];
    void* start = static_cast<std::byte*>(block) - offset_of(block);
    *static_cast<void**>(start) = spare.first;
    spare.first = start;
    ++spare.count;
    return true;
}

// An allocation of the size class kept for reuse, if the owner has one.
void* reused(Heap& heap, std::size_t size_class) noexcept
{
    Spare& spare = heap.spare[size_class - 1];
    void* start = spare.first;
    if (start) {
        spare.first = *static_cast<void**>(start);
        --spare.count;
    }
    return start;
}

// A block of another thread's heap, left for the owner to free.
void give_back(Heap& heap, void* block) noexcept
{
    void*& next = header_of(block).next_given_back;
    next = heap.given_back.load(std::memory_order_relaxed);
    while (!heap.given_back.compare_exchange_weak(next, block, std::memory_order_release, std::memory_order_relaxed)) {
    }
}

// The owner frees what other threads have given back.
void take_back(Heap& heap) noexcept
{
    if (!heap.given_back.load(std::memory_order_relaxed))
        return;
    for (void* block = heap.given_back.exchange(nullptr, std::memory_order_acquire); block;) {
        void* next = header_of(block).next_given_back;
        free_in(heap, block);
        block = next;
    }
}

// A thread finds its heap through a TLS slot, which runs no code when a
// thread ends. So the module learns of a thread's end only by looking: on its
// first allocation a thread takes over the heap of a thread that has ended,
// blocks and all, before it creates one. Excel's calculation threads are a
// fixed pool, but the add-in's own workers come and go. Every heap stays
// until the module is unloaded, and at a process's exit until the process
// ends.
class ThreadHeaps {
public:
    ThreadHeaps() noexcept : slot_(TlsAlloc()) {}
    ThreadHeaps(const ThreadHeaps&) = delete;
    ThreadHeaps& operator=(const ThreadHeaps&) = delete;

    ~ThreadHeaps()
    {
        if (!unloading_)
            return;
        for (Heap* heap = heaps_; heap;) {
            Heap* next = heap->next;
            if (heap->owner)
                CloseHandle(heap->owner);
            HeapDestroy(heap->handle);
            heap = next;
        }
        if (slot_ != TLS_OUT_OF_INDEXES)
            TlsFree(slot_);
    }

    // The heaps are given back when the module is unloaded, not when the
    // process exits: an executable's static objects are destroyed while its
    // other threads still run.
    void unloading() noexcept { unloading_ = true; }

    // The calling thread's heap. Without a TLS slot (a process has a limited
    // number) or a heap of its own, a thread shares the process heap: slower,
    // but it still works.
    // Finding or making it leaves the thread's last error alone: a caller
    // may be about to read it after a failed call that allocated on the way.
    Heap& current() noexcept
    {
        const DWORD last_error = GetLastError();
        Heap* heap = found();
        if (!heap)
            heap = claim();
        SetLastError(last_error);
        return heap ? *heap : process_heap();
    }

    // The calling thread's heap, if it has one yet.
    Heap* own() noexcept
    {
        const DWORD last_error = GetLastError();
        Heap* heap = found();
        SetLastError(last_error);
        return heap;
    }

private:
    // TlsGetValue clears the last error.
    Heap* found() noexcept
    {
        if (slot_ == TLS_OUT_OF_INDEXES)
            return &process_heap();
        return static_cast<Heap*>(TlsGetValue(slot_));
    }

    static Heap& process_heap() noexcept
    {
        static Heap heap{GetProcessHeap(), nullptr, true, nullptr, nullptr};
        return heap;
    }

    Heap* claim() noexcept
    {
        HANDLE self = handle_of_this_thread();
        AcquireSRWLockExclusive(&lock_);
        Heap* heap = take_over(self);
        if (!heap)
            heap = create(self);
        ReleaseSRWLockExclusive(&lock_);
        if (!heap) {
            if (self)
                CloseHandle(self);
            return nullptr;
        }
        TlsSetValue(slot_, heap);
        return heap;
    }

    static HANDLE handle_of_this_thread() noexcept
    {
        HANDLE thread = nullptr;
        DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &thread, SYNCHRONIZE, FALSE, 0);
        return thread;
    }

    // The heap of a thread that has ended, now owned by self; null when every
    // owner still runs.
    Heap* take_over(HANDLE self) noexcept
    {
        for (Heap* heap = heaps_; heap; heap = heap->next) {
            if (heap->owner && WaitForSingleObject(heap->owner, 0) == WAIT_OBJECT_0) {
                CloseHandle(heap->owner);
                heap->owner = self;
                return heap;
            }
        }
        return nullptr;
    }

    Heap* create(HANDLE self) noexcept
    {
        // Growable and serialised, since other threads resize blocks in it.
        HANDLE handle = HeapCreate(0, 0, 0);
        if (!handle)
            return nullptr;
        void* record = HeapAlloc(handle, 0, sizeof(Heap));
        if (!record) {
            HeapDestroy(handle);
            return nullptr;
        }
        heaps_ = new (record) Heap{handle, self, false, nullptr, heaps_};
        return heaps_;
    }

    DWORD slot_;
    SRWLOCK lock_ = SRWLOCK_INIT;
    Heap* heaps_ = nullptr;
    bool unloading_ = false;
};

ThreadHeaps& heaps()
{
    static ThreadHeaps instance;
    return instance;
}

// Static objects are destroyed in the reverse order of their construction, and
// the C run-time destroys them only after DllMain has seen the module's
// detach. Set up before all of the module's other static objects, the heaps
// outlive every destructor that could give a block back to them.
struct HeapsFirst {
    HeapsFirst() { heaps(); }
};
__attribute__((init_priority(101))) HeapsFirst heaps_first;

// A block of bytes at a multiple of alignment (a power of two) in heap, the
// calling thread's. The heap's own alignment comes free; a larger one costs
// the difference.
void* place(Heap& heap, std::size_t bytes, std::size_t alignment) noexcept
{
    const std::size_t slack = alignment > heap_alignment ? alignment - heap_alignment : 0;
    if (alignment > largest_alignment || bytes > std::numeric_limits<std::size_t>::max() - sizeof(Header) - slack)
        return nullptr;
    const std::size_t size = sizeof(Header) + slack + bytes;
    const std::size_t size_class = heap.shared ? 0 : class_for(size);
    auto* start = static_cast<std::byte*>(size_class ? reused(heap, size_class) : nullptr);
    if (!start)
        start = static_cast<std::byte*>(HeapAlloc(heap.handle, 0, size_class ? size_class * class_bytes : size));
    if (!start)
        return nullptr;
    const auto first = reinterpret_cast<std::uintptr_t>(start) + sizeof(Header);
    const auto aligned = (first + alignment - 1) & ~static_cast<std::uintptr_t>(alignment - 1);
    std::byte* block = start + (aligned - reinterpret_cast<std::uintptr_t>(start));
    Header& header = header_of(block);
    header.heap = &heap;
    header.offset = static_cast<std::size_t>(block - start) | size_class << class_shift;
    return block;
}

// The calling thread's heap, which first frees what other threads have given
// back to it.
Heap& allocating_heap() noexcept
{
    Heap& heap = heaps().current();
    take_back(heap);
    return heap;
}

// Whether the thread frees blocks of other threads' heaps at once, through
// the heap's own lock.
thread_local bool freeing_at_once = false;

// As operator new answers: a block, or else the new-handler's help, or else
// std::bad_alloc.
void* new_block(std::size_t bytes, std::size_t alignment)
{
    for (;;) {
        if (void* block = place(allocating_heap(), bytes, alignment))
            return block;
        std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

void* new_block_or_null(std::size_t bytes, std::size_t alignment) noexcept
{
    try {
        return new_block(bytes, alignment);
    }
    catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

namespace lumo::memory {

void* allocate(std::size_t bytes)
{
    return place(allocating_heap(), bytes, heap_alignment);
}

// The block stays in its owner heap, whichever thread resizes it, and
// leaves its size class.
void* reallocate(void* block, std::size_t bytes)
{
    if (!block)
        return allocate(bytes);
    Heap* heap = header_of(block).heap;
    const std::size_t offset = offset_of(block);
    if (bytes > std::numeric_limits<std::size_t>::max() - offset)
        return nullptr;
    auto* start = static_cast<std::byte*>(
        HeapReAlloc(heap->handle, 0, static_cast<std::byte*>(block) - offset, offset + bytes));
    if (!start)
        return nullptr;
    header_of(start + offset).offset = offset;
    return start + offset;
}

void release(void* block) noexcept
{
    if (!block)
        return;
    Heap& heap = *header_of(block).heap;
    const bool own = &heap == heaps().own();
    if (own && kept(heap, block))
        return;
    if (own || heap.shared || freeing_at_once)
        free_in(heap, block);
    else
        give_back(heap, block);
}

void free_at_once(bool at_once) noexcept
{
    freeing_at_once = at_once;
}

void unloading() noexcept
{
    heaps().unloading();
}

}  // namespace lumo::memory

void* operator new(std::size_t bytes)
{
    return new_block(bytes, new_alignment);
}

void* operator new[](std::size_t bytes)
{
    return new_block(bytes, new_alignment);
}

void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept
{
    return new_block_or_null(bytes, new_alignment);
}

void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept
{
    return new_block_or_null(bytes, new_alignment);
}

void* operator new(std::size_t bytes, std::align_val_t alignment)
{
    return new_block(bytes, static_cast<std::size_t>(alignment));
}

void* operator new[](std::size_t bytes, std::align_val_t alignment)
{
    return new_block(bytes, static_cast<std::size_t>(alignment));
}

void* operator new(std::size_t bytes, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return new_block_or_null(bytes, static_cast<std::size_t>(alignment));
}

void* operator new[](std::size_t bytes, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return new_block_or_null(bytes, static_cast<std::size_t>(alignment));
}

// Every block knows its heap and its offset, so each delete form is release.
void operator delete(void* block) noexcept
{
    lumo::memory::release(block);
}

void operator delete[](void* block) noexcept
{
    lumo::memory::release(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    lumo::memory::release(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
    lumo::memory::release(block);
}

void operator delete(void* block, const std::nothrow_t&) noexcept
{
    lumo::memory::release(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    lumo::memory::release(block);
}

void operator delete(void* block, std::align_val_t) noexcept
{
    lumo::memory::release(block);
}

void operator delete[](void* block, std::align_val_t) noexcept
{
    lumo::memory::release(block);
}

void operator delete(void* block, std::size_t, std::align_val_t) noexcept
{
    lumo::memory::release(block);
}

void operator delete[](void* block, std::size_t, std::align_val_t) noexcept
{
    lumo::memory::release(block);
}

void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept
{
    lumo::memory::release(block);
}

void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept
{
    lumo::memory::release(block);
}
