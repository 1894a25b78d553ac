/*
 * Implements the lock and the condition variable on Windows' slim primitives, by viewing the
 * header's one-pointer states as the system types.
 */
#include <windows.h>

#include "lumo/utility/shared_mutex.h"

namespace lumo {

namespace {

template <class State>
PSRWLOCK srw(State& state)
{
    // The cast below relies on matching layouts; a difference in size stops the build here.
    static_assert(sizeof(State) == sizeof(SRWLOCK));
    return reinterpret_cast<PSRWLOCK>(&state);
}

template <class State>
PCONDITION_VARIABLE condition(State& state)
{
    static_assert(sizeof(State) == sizeof(CONDITION_VARIABLE));
    return reinterpret_cast<PCONDITION_VARIABLE>(&state);
}

}  // namespace

void SharedMutex::lock()
{
    AcquireSRWLockExclusive(srw(state_));
}

void SharedMutex::unlock()
{
    ReleaseSRWLockExclusive(srw(state_));
}

void SharedMutex::lock_shared()
{
    AcquireSRWLockShared(srw(state_));
}

void SharedMutex::unlock_shared()
{
    ReleaseSRWLockShared(srw(state_));
}

void ConditionVariable::notify_one()
{
    WakeConditionVariable(condition(state_));
}

void ConditionVariable::notify_all()
{
    WakeAllConditionVariable(condition(state_));
}

void ConditionVariable::sleep(SharedMutex& mutex, unsigned long milliseconds)
{
    // Releases the exclusively held lock while asleep and takes it again before returning, also on
    // a timeout. An early wake does no harm, since both waits test their predicate again.
    SleepConditionVariableSRW(condition(state_), srw(mutex.state_), milliseconds, 0);
}

}  // namespace lumo
