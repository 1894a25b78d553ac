/*
 * Starts a detached POSIX thread with a stack of the requested size, handing the entry function
 * and its argument over in a heap record that the new thread copies and frees before it runs the
 * entry.
 */
#include <pthread.h>

#include <stdexcept>
#include <string>

#include "lumo/utility/worker_pool.h"

namespace lumo {

namespace {

struct Start {
    void (*entry)(void*);
    void* argument;
};

void* thread_start(void* start)
{
    Start s = *static_cast<Start*>(start);
    delete static_cast<Start*>(start);
    s.entry(s.argument);
    return nullptr;
}

}  // namespace

void start_thread(std::size_t stack_bytes, void (*entry)(void*), void* argument)
{
    auto* start = new Start{entry, argument};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, stack_bytes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    int status = pthread_create(&thread, &attributes, thread_start, start);
    pthread_attr_destroy(&attributes);
    if (status != 0) {
        // No thread came into being to free the record, so it is still owned here.
        delete start;
        throw std::runtime_error("The system could not start a worker thread of the add-in (error " +
                                 std::to_string(status) + ").");
    }
}

}  // namespace lumo
