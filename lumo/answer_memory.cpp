// The blocks of answers, with the refusals tests ask for. A call that no
// test has armed pays one relaxed load per block; the count of a test's
// refusals is kept under a lock, since the workers of a call may ask for
// blocks at once.
#include <atomic>
#include <cstddef>
#include <mutex>

#include "lumo/memory.h"

namespace lumo::memory {

namespace {

struct Refusals {
    std::mutex lock;
    std::size_t skipped = 0;
    std::size_t failing = 0;
};

// Reached only once a test has armed the refusals.
Refusals& refusals()
{
    static Refusals instance;
    return instance;
}

constinit std::atomic<bool> armed{false};

bool refused() noexcept
{
    if (!armed.load(std::memory_order_relaxed))
        return false;
    Refusals& r = refusals();
    std::lock_guard guard(r.lock);
    if (r.failing == 0)
        return false;
    if (r.skipped > 0) {
        --r.skipped;
        return false;
    }
    if (--r.failing == 0)
        armed.store(false, std::memory_order_relaxed);
    return true;
}

}  // namespace

void* allocate_answer(std::size_t bytes)
{
    return refused() ? nullptr : allocate(bytes);
}

void refuse_answer_blocks(std::size_t skipped, std::size_t failing) noexcept
{
    Refusals& r = refusals();
    std::lock_guard guard(r.lock);
    r.skipped = skipped;
    r.failing = failing;
    armed.store(failing != 0, std::memory_order_relaxed);
}

}  // namespace lumo::memory
