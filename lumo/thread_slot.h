// What a thread keeps for itself, in one place: the current call's interruption and the pointers the add-in keeps a
// thread, such as its caches. In the Windows build a thread_local is emulated, and every read of one is a call into
// the run-time that under Wine costs as much as reading a short call's arguments; there the slot's address is kept in
// one TLS index of the module's (lumo/thread_slot_win32.cpp), which a read finds with a few loads and no call into
// the run-time. Natively the slot is a plain thread_local.
#pragma once

#include <atomic>
#include <cstddef>
#include <utility>

namespace lumo {

class Interruption;

struct ThreadSlot {
    // The interruption of the call the thread works for; none outside a call.
    Interruption* call = nullptr;
    // The ThreadPointers' values on this thread, by their index.
    static constexpr std::size_t most_pointers = 8;
    void* pointers[most_pointers] = {};
};

// The calling thread's slot, at one address for as long as the thread runs. Every member is trivially destructible:
// nothing of it runs when the thread ends, which it may do after the module has gone.
#ifdef _WIN32
ThreadSlot& thread_slot() noexcept;
// Gives the module's TLS index back, when the module is unloaded while the process goes on.
void release_thread_slots() noexcept;
#else
inline ThreadSlot& thread_slot() noexcept
{
    thread_local ThreadSlot slot;
    return slot;
}
#endif

// The index in ThreadSlot::pointers of a ThreadPointer, which takes the next free one on its first use.
std::size_t thread_pointer_index(std::atomic<std::size_t>& index_plus_one) noexcept;

// A pointer each thread keeps for itself in its slot, null until the thread sets it. Constant-initialized, so that it
// may be used by code that runs before main.
template <class T>
class ThreadPointer {
public:
    constexpr ThreadPointer() noexcept = default;
    ThreadPointer(const ThreadPointer&) = delete;
    ThreadPointer& operator=(const ThreadPointer&) = delete;

    T* get() noexcept { return static_cast<T*>(thread_slot().pointers[index()]); }
    void set(T* value) noexcept { thread_slot().pointers[index()] = value; }
    T* exchange(T* value) noexcept { return static_cast<T*>(std::exchange(thread_slot().pointers[index()], value)); }

private:
    std::size_t index() noexcept
    {
        const std::size_t known = index_plus_one_.load(std::memory_order_acquire);
        return known ? known - 1 : thread_pointer_index(index_plus_one_);
    }

    std::atomic<std::size_t> index_plus_one_{0};
};

}  // namespace lumo
