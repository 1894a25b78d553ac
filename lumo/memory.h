// The memory behind the framework's values, with the contract of malloc,
// realloc and free: allocate and reallocate answer nullptr when they cannot
// serve a request, and reallocate keeps the content up to the smaller size.
// A request of 0 bytes answers a block of its own, which reallocate and
// release take as any other; release of nullptr does nothing.
//
// Natively these are the C run-time's (lumo/memory.cpp), so that the
// sanitizers see every block. In the Windows build (lumo/memory_win32.cpp)
// each thread allocates from a heap of its own, since the one process heap
// serialises Excel's calculation threads, and the module's operator new and
// delete use the same heaps.
#pragma once

#include <cstddef>

namespace lumo::memory {

void* allocate(std::size_t bytes);
void* reallocate(void* block, std::size_t bytes);
void release(void* block) noexcept;

// Whether the calling thread frees what it releases at once, whichever
// thread allocated it, rather than leaving a block of another thread's heap
// for that thread to free when it next allocates: for a thread that gives
// back what threads that may not call again for long hold.
void free_at_once(bool at_once) noexcept;

// In the Windows build: the module is being unloaded while the process goes
// on (DllMain's detach without a process exit), so the heaps are to be given
// back with it. They are not at a process's exit, when other threads, the
// module's own workers among them, may still be running and using them.
void unloading() noexcept;

// A block for answers handed to Excel and for the answers of a call on their
// way there: allocate's, except when a test has made it fail (the same in
// both builds, lumo/answer_memory.cpp).
void* allocate_answer(std::size_t bytes);

// For tests, so that each way of running out of memory for an answer can be
// had without filling the memory: of the answer blocks asked for next, on
// any thread, the first skipped are had as usual and the failing after them
// are refused.
void refuse_answer_blocks(std::size_t skipped, std::size_t failing = 1) noexcept;

}  // namespace lumo::memory
