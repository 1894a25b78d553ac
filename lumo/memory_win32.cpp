// Each thread allocates from a private heap, so that Excel's calculation
// threads do not queue on the lock of the one process heap. Every block
// records its owner heap, so a block given back or resized on another thread
// goes back to the heap it came from; heaps are serialised, which makes that
// safe. The module's operator new and delete, and with them the statically
// linked libstdc++'s own allocations, use the same heaps.
#include "lumo/memory.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>

namespace {

// Just before every block: its owner heap, and how far the block lies from
// the start of the heap's allocation. Two pointers' worth keeps the heap's own
// alignment (8 bytes on x86, 16 on x64) for the block that follows.
struct Header {
    HANDLE heap;
    std::size_t offset;
};
constexpr std::size_t heap_alignment = MEMORY_ALLOCATION_ALIGNMENT;
static_assert(sizeof(Header) == heap_alignment);

// What operator new promises without an alignment argument: 16 bytes, more
// than the x86 heap gives.
constexpr std::size_t new_alignment = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

Header& header_of(void* block)
{
    return static_cast<Header*>(block)[-1];
}

// A thread finds its heap through a TLS slot, which runs no code when a
// thread ends. So the module learns of a thread's end only by looking: on its
// first allocation a thread takes over the heap of a thread that has ended,
// blocks and all, before it creates one. Excel's calculation threads are a
// fixed pool, but the add-in's own workers come and go. Every heap stays
// until the module is unloaded.
class ThreadHeaps {
public:
    ThreadHeaps() noexcept : slot_(TlsAlloc()) {}
    ThreadHeaps(const ThreadHeaps&) = delete;
    ThreadHeaps& operator=(const ThreadHeaps&) = delete;

    ~ThreadHeaps()
    {
        for (Record* record = records_; record;) {
            Record* next = record->next;
            if (record->owner)
                CloseHandle(record->owner);
            HeapDestroy(record->heap);
            record = next;
        }
        if (slot_ != TLS_OUT_OF_INDEXES)
            TlsFree(slot_);
    }

    // The calling thread's heap. Without a TLS slot (a process has a limited
    // number) or a heap of its own, a thread shares the process heap: slower,
    // but it still works.
    HANDLE current() noexcept
    {
        if (slot_ == TLS_OUT_OF_INDEXES)
            return GetProcessHeap();
        // TlsGetValue clears the thread's last error, which a caller may be
        // about to read after a failed call that allocated on the way.
        const DWORD last_error = GetLastError();
        auto heap = static_cast<HANDLE>(TlsGetValue(slot_));
        if (!heap)
            heap = claim();
        SetLastError(last_error);
        return heap;
    }

private:
    // Every heap, linked through a record kept in the heap itself, with a
    // handle of the thread that owns it.
    struct Record {
        HANDLE heap;
        HANDLE owner;
        Record* next;
    };

    HANDLE claim() noexcept
    {
        HANDLE self = handle_of_this_thread();
        AcquireSRWLockExclusive(&lock_);
        HANDLE heap = take_over(self);
        if (!heap)
            heap = create(self);
        ReleaseSRWLockExclusive(&lock_);
        if (!heap) {
            if (self)
                CloseHandle(self);
            return GetProcessHeap();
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
    HANDLE take_over(HANDLE self) noexcept
    {
        for (Record* record = records_; record; record = record->next) {
            if (record->owner && WaitForSingleObject(record->owner, 0) == WAIT_OBJECT_0) {
                CloseHandle(record->owner);
                record->owner = self;
                return record->heap;
            }
        }
        return nullptr;
    }

    HANDLE create(HANDLE self) noexcept
    {
        // Growable and serialised, since other threads give blocks back to it.
        HANDLE heap = HeapCreate(0, 0, 0);
        if (!heap)
            return nullptr;
        auto* record = static_cast<Record*>(HeapAlloc(heap, 0, sizeof(Record)));
        if (!record) {
            HeapDestroy(heap);
            return nullptr;
        }
        *record = Record{heap, self, records_};
        records_ = record;
        return heap;
    }

    DWORD slot_;
    SRWLOCK lock_ = SRWLOCK_INIT;
    Record* records_ = nullptr;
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

// A block of bytes at a multiple of alignment (a power of two) in heap. The
// heap's own alignment comes free; a larger one costs the difference.
void* place(HANDLE heap, std::size_t bytes, std::size_t alignment) noexcept
{
    const std::size_t slack = alignment > heap_alignment ? alignment - heap_alignment : 0;
    if (bytes > std::numeric_limits<std::size_t>::max() - sizeof(Header) - slack)
        return nullptr;
    auto* start = static_cast<std::byte*>(HeapAlloc(heap, 0, sizeof(Header) + slack + bytes));
    if (!start)
        return nullptr;
    const auto first = reinterpret_cast<std::uintptr_t>(start) + sizeof(Header);
    const auto aligned = (first + alignment - 1) & ~static_cast<std::uintptr_t>(alignment - 1);
    std::byte* block = start + (aligned - reinterpret_cast<std::uintptr_t>(start));
    header_of(block) = Header{heap, static_cast<std::size_t>(block - start)};
    return block;
}

// As operator new answers: a block, or else the new-handler's help, or else
// std::bad_alloc.
void* new_block(std::size_t bytes, std::size_t alignment)
{
    for (;;) {
        if (void* block = place(heaps().current(), bytes, alignment))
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
    return place(heaps().current(), bytes, heap_alignment);
}

// The block stays in its owner heap, whichever thread resizes it.
void* reallocate(void* block, std::size_t bytes)
{
    if (!block)
        return allocate(bytes);
    const Header header = header_of(block);
    if (bytes > std::numeric_limits<std::size_t>::max() - header.offset)
        return nullptr;
    auto* start = static_cast<std::byte*>(
        HeapReAlloc(header.heap, 0, static_cast<std::byte*>(block) - header.offset, header.offset + bytes));
    return start ? start + header.offset : nullptr;
}

void release(void* block) noexcept
{
    if (!block)
        return;
    const Header header = header_of(block);
    HeapFree(header.heap, 0, static_cast<std::byte*>(block) - header.offset);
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
