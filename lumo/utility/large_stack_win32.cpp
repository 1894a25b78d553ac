/*
 * Runs a procedure on a new Windows thread with a stack reservation of the given size while the
 * caller waits for it to return.
 */
#include <windows.h>

#include <stdexcept>
#include <string>

#include "lumo/utility/large_stack.h"

namespace lumo {

namespace {

struct Start {
    void (*procedure)(void*);
    void* argument;
};

DWORD WINAPI thread_start(LPVOID start)
{
    const Start& s = *static_cast<const Start*>(start);
    s.procedure(s.argument);
    return 0;
}

}  // namespace

// The stack is reserved, not committed: pages are committed as it grows.
void run_on_new_thread(std::size_t stack_bytes, void (*procedure)(void*), void* argument)
{
    Start start{procedure, argument};
    // Without the reservation flag, stack_bytes would be the size committed at the start.
    HANDLE thread = CreateThread(nullptr, stack_bytes, thread_start, &start, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!thread)
        throw std::runtime_error("Windows could not start a thread for this text (error " +
                                 std::to_string(GetLastError()) + ").");
    // The thread reads start from this frame, so the frame must outlast it.
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}

}  // namespace lumo
