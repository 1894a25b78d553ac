// A reader-writer lock for data that many calculation threads read at once
// and rarely change, and a condition variable that waits on it held
// exclusively. In the Windows build they are Windows' slim reader/writer lock
// and condition variable: a shared acquisition is one atomic operation, and
// a wait does not go through a kernel object, where the toolchain's
// std::shared_mutex and std::condition_variable go through its pthreads
// layer (a mutex even for readers, a semaphore for every wait). Natively
// they are the standard ones, which the thread sanitizer knows.
#pragma once

#if defined(_WIN32)

#include <chrono>
#include <mutex>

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
    friend class ConditionVariable;

    // Laid out as an SRWLOCK: one pointer, all zero when nobody holds it.
    struct {
        void* ptr = nullptr;
    } state_;
};

class ConditionVariable {
public:
    ConditionVariable() = default;
    ConditionVariable(const ConditionVariable&) = delete;
    ConditionVariable& operator=(const ConditionVariable&) = delete;

    void notify_one();
    void notify_all();

    template <class Predicate>
    void wait(std::unique_lock<SharedMutex>& lock, Predicate ready)
    {
        while (!ready())
            sleep(*lock.mutex(), forever);
    }

    // Whether ready() held before the time was out.
    template <class Predicate>
    bool wait_for(std::unique_lock<SharedMutex>& lock, std::chrono::milliseconds time, Predicate ready)
    {
        const auto deadline = std::chrono::steady_clock::now() + time;
        while (!ready()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                    std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return ready();
            sleep(*lock.mutex(), static_cast<unsigned long>(left.count()));
        }
        return true;
    }

private:
    static constexpr unsigned long forever = 0xFFFFFFFF;

    void sleep(SharedMutex& mutex, unsigned long milliseconds);

    // Laid out as a CONDITION_VARIABLE: one pointer, all zero when new.
    struct {
        void* ptr = nullptr;
    } state_;
};

}  // namespace lumo

#else

#include <condition_variable>
#include <shared_mutex>

namespace lumo {

using SharedMutex = std::shared_mutex;
using ConditionVariable = std::condition_variable_any;

}  // namespace lumo

#endif
