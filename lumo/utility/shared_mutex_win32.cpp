#include <windows.h>

#include "lumo/utility/shared_mutex.h"

namespace lumo {

namespace {

template <class State>
PSRWLOCK srw(State& state)
{
    static_assert(sizeof(State) == sizeof(SRWLOCK));
    return reinterpret_cast<PSRWLOCK>(&state);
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

}  // namespace lumo
