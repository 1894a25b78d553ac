// The stand-in Excel's control interface: scripting its answers, loading and
// driving an add-in, and inspecting what the add-in did. XLCALL32.dll exports
// the C functions below; the C++ functions in namespace xlhost find them in
// the loaded XLCALL32.dll at run time, so a program needs no import library
// beyond the one for Excel4v. Texts are UTF-8. Pointers that the C functions
// answer stay valid until the next call that changes the records (a call into
// the stand-in, a reset); the C++ functions copy what they answer. One thread
// drives the control interface; the add-in may call the stand-in from many.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/recorded.h"
#include "lumo/oper.h"

#ifdef XLHOST_BUILDING_XLCALL32
#define XLHOST_API extern "C" __declspec(dllexport)
#else
#define XLHOST_API extern "C"
#endif

// Forgets every record, registration, script, tracked block and press of Esc
// (the add-in stays loaded). Echo prints each alert, message box and dialog on stderr.
XLHOST_API void xlhost_reset(void);
XLHOST_API void xlhost_echo(int on);

// Loads an add-in with LoadLibrary (unloading the one loaded before) and
// redirects its message boxes to the stand-in; 0 with xlhost_error() when it
// cannot be loaded. Unloading ends the add-in's registrations.
XLHOST_API int xlhost_load(const char* path);
XLHOST_API void xlhost_unload(void);
// Calls the loaded add-in's export `int name(void)` (xlAutoOpen and the other
// entry points); 0 when there is no such export.
XLHOST_API int xlhost_entry(const char* name, int* answer);

// Evaluates a formula against the active registrations; null with
// xlhost_error() for a malformed formula or a type text the stand-in cannot
// pass. The wide form answers the value as it is, the narrow form the value
// converted to the narrow width (a text past 255 characters becomes #VALUE!).
XLHOST_API const XLOPER12* xlhost_evaluate12(const char* formula);
XLHOST_API const XLOPER* xlhost_evaluate(const char* formula);
// Runs a registered command (macro type 2) by its command text; 0 when none is registered.
XLHOST_API int xlhost_run(const char* command, int* answer);
// Applies a formula to every line of a UTF-8 file (the line is cell A1) and
// answers the output, one result per line, and its length in bytes; null with
// xlhost_error() when it fails. With workers above 0, a formula whose functions
// are all thread-safe is calculated on that many worker threads. For a formula
// over column A:A, in_addin is the seconds its calculation spent in the
// add-in's calls (each procedure and its xlAutoFree12), otherwise -1.
// Calculations is the number it had to make (one per line, or one for the
// column), not_calculated those that a pending break left (they print as
// empty lines).
XLHOST_API const char* xlhost_batch(const char* formula, const char* path, int workers, int* length, double* in_addin,
                                    int* calculations, int* not_calculated);
XLHOST_API const char* xlhost_function_wizard(void);
XLHOST_API const char* xlhost_error(void);

// Every call into the stand-in, in order; a call's arguments and result are
// recorded in its own width (the other width's accessors answer null).
XLHOST_API int xlhost_call_count(void);
XLHOST_API void xlhost_call_info(int call, int* xlfn, int* wide, int* code, int* count);
XLHOST_API const XLOPER* xlhost_call_argument(int call, int argument);
XLHOST_API const XLOPER12* xlhost_call_argument12(int call, int argument);
XLHOST_API const XLOPER* xlhost_call_result(int call);
XLHOST_API const XLOPER12* xlhost_call_result12(int call);
// One registration per module and procedure: its register id, whether it is
// active (registered, neither unregistered nor unloaded since), whether its
// type text marks it thread-safe, and the xlfRegister call behind it.
XLHOST_API int xlhost_registration_count(void);
XLHOST_API void xlhost_registration_info(int registration, double* id, int* active, int* thread_safe, int* call);
XLHOST_API int xlhost_alert_count(void);
XLHOST_API const char* xlhost_alert(int alert);
XLHOST_API int xlhost_message_box_count(void);
XLHOST_API void xlhost_message_box(int box, const char** text, const char** caption, unsigned* style, int* answer);
XLHOST_API int xlhost_dialog_count(void);
XLHOST_API const XLOPER* xlhost_dialog(int dialog);
// One line per block never given back with xlFree and per xlFree of a block
// never handed out; empty when clean.
XLHOST_API const char* xlhost_leaks(void);

XLHOST_API void xlhost_set_version(int version);
// A function Excel has built in (by its name, without regard to case): a
// formula's call of it answers the text "NAME (built in)", before any
// registration of that name. A reset forgets it.
XLHOST_API void xlhost_add_built_in(const char* name);
// Every later call of the function number answers the code (0 undoes it).
XLHOST_API void xlhost_set_return_code(int xlfn, int code);
// Every later call of the function number answers the value (null undoes it).
XLHOST_API void xlhost_set_answer(int xlfn, const XLOPER* value);
// Esc: pressed that many seconds after the next call of a worksheet function
// begins, or at the xlAbort call of that number counted from now (1 for the
// next one, which a smaller number means too), once, at whichever scripted
// moment comes first; or pressed now, again if need be. From a press a break
// is pending until xlAbort(FALSE) clears it.
XLHOST_API void xlhost_press_escape_after(double seconds);
XLHOST_API void xlhost_press_escape_at_poll(int poll);
XLHOST_API void xlhost_press_escape(void);
// Whether Esc was pressed and a break is pending; the seconds from the
// start of the first call to the press (-1 when it came before any call);
// the seconds from the press to the return of the last call running then (-1
// when none was); how many xlAbort calls there were, and how many of them
// were answered with a break pending.
XLHOST_API void xlhost_escape_report(int* pressed, int* pending, double* after_first_call, double* time_to_return,
                                     int* polls, int* polls_pending);
// The callbacks from threads that are neither Excel's main thread nor one
// of its calculation threads, each answered xlretFailed without acting.
XLHOST_API int xlhost_foreign_callback_count(void);

// Answers for the next message boxes, in turn, then the default (IDOK 1).
XLHOST_API void xlhost_answer_message_box(int answer);
XLHOST_API void xlhost_set_default_message_box_answer(int answer);
// Answers for the next dialogs, in turn, then Cancel: OK with the check boxes'
// states in table order (their initial states past count), or Cancel.
XLHOST_API void xlhost_answer_dialog(int ok, int count, const int* checks);

// The wide callback's implementation, for a program's exported MdCallBack12;
// caller is a code address in the calling module.
XLHOST_API int xlhost_wide_call(const void* caller, int xlfn, int count, XLOPER12** opers, XLOPER12* result);

namespace xlhost {

namespace detail {

inline void* procedure(const char* name)
{
    static HMODULE stand_in = LoadLibraryW(L"XLCALL32.dll");
    void* p = stand_in ? reinterpret_cast<void*>(GetProcAddress(stand_in, name)) : nullptr;
    if (!p)
        throw std::runtime_error(std::string("XLCALL32.dll has no ") + name + ": not the stand-in?");
    return p;
}

}  // namespace detail

// Calls a C function of the control interface, looked up once per call site.
#define XLHOST_CALL(name, ...)                                                                   \
    ([] {                                                                                       \
        static auto* const f = reinterpret_cast<decltype(&name)>(::xlhost::detail::procedure(#name)); \
        return f;                                                                               \
    }()(__VA_ARGS__))

namespace detail {

[[noreturn]] inline void fail()
{
    throw std::runtime_error(XLHOST_CALL(xlhost_error));
}

inline std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        result.push_back(text.substr(start, end - start));
    return result;
}

}  // namespace detail

using Call = host::Call;
using Box = host::Box;

struct Registration {
    double id = 0;
    bool active = false;
    bool thread_safe = false;
    Call call;  // the xlfRegister call: call.args are its arguments in order
};

inline void reset()
{
    XLHOST_CALL(xlhost_reset);
}

inline void echo(bool on)
{
    XLHOST_CALL(xlhost_echo, on ? 1 : 0);
}

// Throws std::runtime_error when the add-in cannot be loaded.
inline void load(const std::string& path)
{
    if (!XLHOST_CALL(xlhost_load, path.c_str()))
        detail::fail();
}

inline void unload()
{
    XLHOST_CALL(xlhost_unload);
}

// The answer of the loaded add-in's export `int name(void)`; throws when it is missing.
inline int entry(const std::string& name)
{
    int answer = 0;
    if (!XLHOST_CALL(xlhost_entry, name.c_str(), &answer))
        detail::fail();
    return answer;
}

// The add-in loaded for the lifetime of this object.
class LoadedAddIn {
public:
    explicit LoadedAddIn(const std::string& path) { load(path); }
    ~LoadedAddIn() { unload(); }
    LoadedAddIn(const LoadedAddIn&) = delete;
    LoadedAddIn& operator=(const LoadedAddIn&) = delete;
};

// The formula's value as it is.
inline OPER12 evaluate12(const std::string& formula)
{
    const XLOPER12* result = XLHOST_CALL(xlhost_evaluate12, formula.c_str());
    if (!result)
        detail::fail();
    return OPER12(*result);
}

// The formula's value in the narrow width.
inline OPER evaluate(const std::string& formula)
{
    const XLOPER* result = XLHOST_CALL(xlhost_evaluate, formula.c_str());
    if (!result)
        detail::fail();
    return OPER(*result);
}

inline int run(const std::string& command)
{
    int answer = 0;
    if (!XLHOST_CALL(xlhost_run, command.c_str(), &answer))
        detail::fail();
    return answer;
}

struct BatchRun {
    std::string output;
    // Seconds in the add-in's calls, for a formula over column A:A.
    std::optional<double> in_addin;
    // One per line, or one for the column; those a pending break left.
    int calculations = 0;
    int not_calculated = 0;
};

// The batch run; on the calling thread, or on that many worker threads.
inline BatchRun batch_run(const std::string& formula, const std::string& path, int workers = 0)
{
    int length = 0;
    double in_addin = -1;
    BatchRun run;
    const char* out = XLHOST_CALL(xlhost_batch, formula.c_str(), path.c_str(), workers, &length, &in_addin,
                                  &run.calculations, &run.not_calculated);
    if (!out)
        detail::fail();
    run.output.assign(out, static_cast<std::size_t>(length));
    if (in_addin >= 0)
        run.in_addin = in_addin;
    return run;
}

// The batch run's output.
inline std::string batch(const std::string& formula, const std::string& path, int workers = 0)
{
    return batch_run(formula, path, workers).output;
}

inline std::string function_wizard()
{
    return XLHOST_CALL(xlhost_function_wizard);
}

inline Call call(int i)
{
    Call c;
    int wide = 0;
    int count = 0;
    XLHOST_CALL(xlhost_call_info, i, &c.xlfn, &wide, &c.code, &count);
    c.wide = wide != 0;
    for (int j = 0; j < count; ++j) {
        if (c.wide)
            c.args12.emplace_back(*XLHOST_CALL(xlhost_call_argument12, i, j));
        else
            c.args.emplace_back(*XLHOST_CALL(xlhost_call_argument, i, j));
    }
    if (c.wide)
        c.result12 = OPER12(*XLHOST_CALL(xlhost_call_result12, i));
    else
        c.result = OPER(*XLHOST_CALL(xlhost_call_result, i));
    return c;
}

// Every call into the stand-in, or those of one function number.
inline std::vector<Call> calls()
{
    std::vector<Call> result;
    for (int i = 0, n = XLHOST_CALL(xlhost_call_count); i < n; ++i)
        result.push_back(call(i));
    return result;
}

inline std::vector<Call> calls(int xlfn)
{
    std::vector<Call> result;
    for (Call& c : calls()) {
        if (c.xlfn == xlfn)
            result.push_back(std::move(c));
    }
    return result;
}

inline std::vector<Registration> registrations()
{
    std::vector<Registration> result;
    for (int i = 0, n = XLHOST_CALL(xlhost_registration_count); i < n; ++i) {
        Registration r;
        int active = 0;
        int thread_safe = 0;
        int index = 0;
        XLHOST_CALL(xlhost_registration_info, i, &r.id, &active, &thread_safe, &index);
        r.active = active != 0;
        r.thread_safe = thread_safe != 0;
        r.call = call(index);
        result.push_back(std::move(r));
    }
    return result;
}

inline std::vector<std::string> alerts()
{
    std::vector<std::string> result;
    for (int i = 0, n = XLHOST_CALL(xlhost_alert_count); i < n; ++i)
        result.emplace_back(XLHOST_CALL(xlhost_alert, i));
    return result;
}

inline std::vector<Box> message_boxes()
{
    std::vector<Box> result;
    for (int i = 0, n = XLHOST_CALL(xlhost_message_box_count); i < n; ++i) {
        const char* text = nullptr;
        const char* caption = nullptr;
        Box box;
        XLHOST_CALL(xlhost_message_box, i, &text, &caption, &box.style, &box.answer);
        box.text = text;
        box.caption = caption;
        result.push_back(std::move(box));
    }
    return result;
}

// The definition tables of the dialogs shown, as the add-in passed them.
inline std::vector<OPER> dialogs()
{
    std::vector<OPER> result;
    for (int i = 0, n = XLHOST_CALL(xlhost_dialog_count); i < n; ++i)
        result.emplace_back(*XLHOST_CALL(xlhost_dialog, i));
    return result;
}

inline std::vector<std::string> leaks()
{
    return detail::lines(XLHOST_CALL(xlhost_leaks));
}

inline void set_version(int version)
{
    XLHOST_CALL(xlhost_set_version, version);
}

inline void add_built_in(const std::string& name)
{
    XLHOST_CALL(xlhost_add_built_in, name.c_str());
}

inline void set_return_code(int xlfn, int code)
{
    XLHOST_CALL(xlhost_set_return_code, xlfn, code);
}

inline void set_answer(int xlfn, const OPER& value)
{
    XLHOST_CALL(xlhost_set_answer, xlfn, &value);
}

inline void clear_answer(int xlfn)
{
    XLHOST_CALL(xlhost_set_answer, xlfn, nullptr);
}

inline void press_escape_after(std::chrono::duration<double> delay)
{
    XLHOST_CALL(xlhost_press_escape_after, delay.count());
}

// At the xlAbort call of that number from now, 1 for the next one.
inline void press_escape_at_poll(int poll)
{
    XLHOST_CALL(xlhost_press_escape_at_poll, poll);
}

inline void press_escape()
{
    XLHOST_CALL(xlhost_press_escape);
}

struct EscapeReport {
    bool pressed = false;
    bool pending = false;
    std::optional<double> after_first_call;  // seconds from the start of the first call to the press
    std::optional<double> time_to_return;    // seconds from the press to the return of the calls running then
    int polls = 0;                           // xlAbort calls
    int polls_pending = 0;                   // of them, those answered with a break pending
};

inline EscapeReport escape_report()
{
    int pressed = 0;
    int pending = 0;
    double after_first_call = -1;
    double time_to_return = -1;
    EscapeReport report;
    XLHOST_CALL(xlhost_escape_report, &pressed, &pending, &after_first_call, &time_to_return, &report.polls,
                &report.polls_pending);
    report.pressed = pressed != 0;
    report.pending = pending != 0;
    if (after_first_call >= 0)
        report.after_first_call = after_first_call;
    if (time_to_return >= 0)
        report.time_to_return = time_to_return;
    return report;
}

inline int foreign_callbacks()
{
    return XLHOST_CALL(xlhost_foreign_callback_count);
}

inline void answer_message_box(int answer)
{
    XLHOST_CALL(xlhost_answer_message_box, answer);
}

inline void set_default_message_box_answer(int answer)
{
    XLHOST_CALL(xlhost_set_default_message_box_answer, answer);
}

// The check boxes' states in table order, nonzero for checked.
inline void answer_dialog_ok(const std::vector<int>& checks = {})
{
    XLHOST_CALL(xlhost_answer_dialog, 1, static_cast<int>(checks.size()), checks.data());
}

inline void answer_dialog_cancel()
{
    XLHOST_CALL(xlhost_answer_dialog, 0, 0, nullptr);
}

inline int wide_call(const void* caller, int xlfn, int count, XLOPER12** opers, XLOPER12* result)
{
    return XLHOST_CALL(xlhost_wide_call, caller, xlfn, count, opers, result);
}

}  // namespace xlhost
