// The stand-in Excel: answers the C API calls of both widths, records them,
// and follows the scripted answers that tests and the command line set. Calls
// may come from several threads at once; each is answered under one lock, let
// go while xlfEvaluate calculates its formula (whose functions may call back).
#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "host/allocations.h"
#include "host/escape.h"
#include "host/recorded.h"
#include "host/registrations.h"
#include "lumo/oper.h"

namespace host {

// How the user answers the next dialog: OK (with the check boxes' states in
// table order, or their initial states when none are given) or Cancel.
struct DialogAnswer {
    bool ok = false;
    std::vector<bool> checks;
};

struct Script {
    int version = 0x0C00;
    std::map<int, int> return_codes;  // function number -> return code
    std::map<int, OPER> answers;      // function number -> value answered instead
    std::deque<int> message_box_answers;
    int default_message_box_answer = 1;  // IDOK
    std::deque<DialogAnswer> dialog_answers;
};

// Texts in UTF-8.
struct Records {
    std::vector<Call> calls;
    std::vector<std::string> alerts;
    std::vector<Box> message_boxes;
    std::vector<OPER> dialogs;
    std::size_t foreign_callbacks = 0;  // calls from threads Excel did not create
};

class Excel {
public:
    // The C API call of either width (XLOPER or XLOPER12), from code in the
    // caller module; the answer's memory is tracked until the caller gives it
    // back with xlFree. On a worker thread a function that is not thread-safe
    // answers xlretNotThreadSafe without acting; on a thread that is neither
    // the main thread nor a worker every function answers xlretFailed.
    template <class X>
    int call(const void* caller, int xlfn, int count, X** opers, X* result);

    // The add-in's MessageBoxA, its texts in the narrow code page: recorded
    // and answered as scripted.
    int message_box(const char* text, const char* caption, unsigned style);

    // Forgets every record, registration, script, tracked block and press of Esc.
    void reset();

    // The lock under which calls are answered, for whoever else reads or
    // changes the script, the records or echo.
    std::unique_lock<std::mutex> hold() { return std::unique_lock(mutex_); }

    // Prints each alert, message box and dialog on the standard error stream as it happens.
    bool echo = false;

    Script script;
    Records records;
    Registrations registrations;
    Allocations allocations;
    Escape escape;

private:
    template <class X>
    int respond(const void* caller, int xlfn, int count, X** opers, X* result);

    std::mutex mutex_;
};

Excel& excel();

// While one lives on a thread, the thread is one of Excel's recalculation
// threads other than the main thread: a worker.
class WorkerThread {
public:
    WorkerThread();
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;
};

bool on_worker_thread();

// The thread that loads the stand-in is Excel's main thread.
void mark_main_thread();

// Whether Excel created the calling thread: its main thread or a worker.
bool on_excel_thread();

// Whether Excel answers the function number on a worker thread: not the
// commands, nor registering, dialogs, xlfEvaluate (which may call any
// registration) and xlGetName.
bool thread_safe_function(int xlfn);

// "xlfRegister" for 149 and the other function numbers the stand-in knows.
std::string function_name(int xlfn);

}  // namespace host
