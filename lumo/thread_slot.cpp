#include "lumo/thread_slot.h"

#include <exception>
#include <mutex>

namespace lumo {

namespace {

std::mutex taking_indexes;
std::size_t indexes_taken = 0;

}  // namespace

// Under a lock, so that two threads using a pointer for the first time at once agree on its index and take no
// second one. More pointers than the slot holds is a fault of the program's, found on its first call.
std::size_t thread_pointer_index(std::atomic<std::size_t>& index_plus_one) noexcept
{
    std::lock_guard<std::mutex> held(taking_indexes);
    std::size_t known = index_plus_one.load(std::memory_order_relaxed);
    if (known == 0) {
        if (indexes_taken == ThreadSlot::most_pointers)
            std::terminate();
        known = ++indexes_taken;
        index_plus_one.store(known, std::memory_order_release);
    }
    return known - 1;
}

}  // namespace lumo
