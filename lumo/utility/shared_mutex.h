// A reader-writer lock for data that many calculation threads read at once
// and rarely change. In the Windows build it is Windows' slim reader/writer
// lock, whose shared acquisition is one atomic operation; the toolchain's
// std::shared_mutex goes through its pthreads layer, which takes a mutex
// even for readers. Natively it is the standard one, which the thread
// sanitizer knows.
#pragma once

#if defined(_WIN32)

namespace lumo {

class SharedMutex {
public:
    SharedMutex() = default;
    SharedMutex(const SharedMutex&) = delete;
    SharedMutex& operator=(const SharedMutex&) = delete;

    void lock();
    void unlock();
    void lock_shared();
    void unlock_shared();

private:
    // Laid out as an SRWLOCK: one pointer, all zero when nobody holds it.
    struct {
        void* ptr = nullptr;
    } state_;
};

}  // namespace lumo

#else

#include <shared_mutex>

namespace lumo {

using SharedMutex = std::shared_mutex;

}  // namespace lumo

#endif
