/*
 * Runs a procedure on a new POSIX thread, asking for a stack of the given size, and blocks the
 * caller until it returns.
 */
#include <pthread.h>

#include <stdexcept>
#include <string>

#include "lumo/utility/large_stack.h"

namespace lumo {

namespace {

struct Start {
    void (*procedure)(void*);
    void* argument;
};

void* thread_start(void* start)
{
    const Start& s = *static_cast<const Start*>(start);
    s.procedure(s.argument);
    return nullptr;
}

}  // namespace

void run_on_new_thread(std::size_t stack_bytes, void (*procedure)(void*), void* argument)
{
    // May live on the caller's stack, because the join below keeps this frame alive until the
    // thread has ended.
    Start start{procedure, argument};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, stack_bytes);
    pthread_t thread;
    int status = pthread_create(&thread, &attributes, thread_start, &start);
    pthread_attr_destroy(&attributes);
    // pthread_create returns its error number instead of setting errno.
    if (status != 0)
        throw std::runtime_error("The system could not start a thread for this text (error " +
                                 std::to_string(status) + ").");
    pthread_join(thread, nullptr);
}

}  // namespace lumo
