#include <windows.h>

#include <stdexcept>
#include <string>

#include "lumo/utility/worker_pool.h"

namespace lumo {

namespace {

struct Start {
    void (*entry)(void*);
    void* argument;
    HMODULE module;
};

// The thread's last act gives its hold on the module back and ends the
// thread in one call into the system, so no code of the module runs after
// the module may have gone.
DWORD WINAPI thread_start(LPVOID start)
{
    Start s = *static_cast<Start*>(start);
    delete static_cast<Start*>(start);
    s.entry(s.argument);
    FreeLibraryAndExitThread(s.module, 0);
}

HMODULE this_module()
{
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&thread_start), &module);
    return module;
}

[[noreturn]] void failed(const char* what)
{
    throw std::runtime_error(std::string("Windows could not start a worker thread of the add-in: ") + what + " (error " +
                             std::to_string(GetLastError()) + ").");
}

}  // namespace

// The stack is reserved, not committed: pages are committed as it grows.
void start_thread(std::size_t stack_bytes, void (*entry)(void*), void* argument)
{
    HMODULE module = this_module();
    if (!module)
        failed("the module could not be held");
    auto* start = new Start{entry, argument, module};
    HANDLE thread = CreateThread(nullptr, stack_bytes, thread_start, start, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!thread) {
        delete start;
        FreeLibrary(module);
        failed("CreateThread failed");
    }
    CloseHandle(thread);
}

}  // namespace lumo
