#include "host/crash.h"

#include <windows.h>

#include <cstdio>

#include "host/system.h"

namespace host {

namespace {

LONG WINAPI report_crash(EXCEPTION_POINTERS* pointers)
{
    const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
    std::string module = system::module_path(system::module_of(record.ExceptionAddress));
    std::fflush(stdout);
    std::fprintf(stderr, "xlhost: crashed with exception 0x%08lX at 0x%p in %s\n",
                 static_cast<unsigned long>(record.ExceptionCode), record.ExceptionAddress,
                 module.empty() ? "an unknown module" : module.c_str());
    std::fflush(stderr);
    // Nothing more of the process runs: the add-in's state is not to be trusted.
    TerminateProcess(GetCurrentProcess(), crash_exit_status);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

void report_crashes()
{
    SetUnhandledExceptionFilter(report_crash);
}

}  // namespace host
