#include "lumo/maml/process.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "lumo/ensure.h"
#include "lumo/maml/system_error.h"
#include "lumo/utility/file.h"
#include "lumo/utility/handle.h"

namespace lumo {

namespace {

constexpr std::size_t command_line_limit = 2048;
constexpr DWORD piece = 255;
// How long the runner sleeps on the tool when its pipe is empty; the wait
// ends at once when the tool ends.
constexpr DWORD poll_milliseconds = 5;

// Copies the pipe into the log until the tool has ended and the pipe is
// empty. Whether the tool had ended is noted before the pipe is looked at,
// so what it wrote just before ending is still copied.
void copy_output(HANDLE process, HANDLE pipe, File::Create& log)
{
    for (;;) {
        bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
        DWORD available = 0;
        if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr))
            available = 0;
        if (available > 0) {
            std::array<char, piece + 1> buffer{};
            DWORD read = 0;
            if (ReadFile(pipe, buffer.data(), std::min(available, piece), &read, nullptr) && read > 0)
                log.Write(buffer.data(), read);
            continue;
        }
        if (ended)
            return;
        WaitForSingleObject(process, poll_milliseconds);
    }
}

}  // namespace

int run_process(const char* application, const char* command_line, const char* log)
{
    ensure(std::strlen(command_line) < command_line_limit);
    std::array<char, command_line_limit> buffer{};
    std::memcpy(buffer.data(), command_line, std::strlen(command_line));

    STARTUPINFOA start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION created{};
    Handle pipe_read;
    Handle pipe_write;
    if (log) {
        SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE read = nullptr;
        HANDLE write = nullptr;
        if (!CreatePipe(&read, &write, &inherited, 0))
            return 0;
        pipe_read = Handle(read);
        pipe_write = Handle(write);
        start.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
        start.wShowWindow = SW_HIDE;
        start.hStdOutput = pipe_write;
        start.hStdError = pipe_write;
    }
    BOOL started = CreateProcessA(application, buffer.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                  nullptr, &start, &created);
    if (!started) {
        // The caller reports the system's reason, so closing the pipe must not lose it.
        DWORD error = GetLastError();
        pipe_read = Handle();
        pipe_write = Handle();
        SetLastError(error);
        return 0;
    }
    Handle process(created.hProcess);
    Handle thread(created.hThread);
    if (log) {
        File::Create file(log, GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
        copy_output(process, pipe_read, file);
    }
    else if (WaitForSingleObject(process, INFINITE) == WAIT_FAILED) {
        raise_system_error();
    }
    return started;
}

}  // namespace lumo
