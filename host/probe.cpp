// probe.xll: a small add-in for the stand-in's own tests, written straight
// against the C API. One function per type letter of either width, functions
// that misbehave on purpose (a leak, an xlFree of memory Excel never handed
// out, a crash), results for the host to give back through xlAutoFree and
// xlAutoFree12, thread-safe functions that report their thread and call back
// into the host (from a thread of the add-in's own too), and ones that ask
// for a pending break with xlAbort, once or polling. Its xlAutoOpen also
// registers a procedure that it does not export, and registers the wide
// functions only when the host has the wide callback.
#include <windows.h>

#include <chrono>
#include <cstring>
#include <initializer_list>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lumo/oper.h"

// extern "C" turns C++ name mangling off, since the host looks procedures up by the names the
// tables below give it.
#define PROBE_EXPORT extern "C" __declspec(dllexport)

namespace {

// Looks in the executable that started the process, and answers null when it exports no such name.
// The static keeps the answer, so the lookup happens once even with several threads calling.
MdCallBack12Proc wide_callback()
{
    static const auto callback = reinterpret_cast<MdCallBack12Proc>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(nullptr), "MdCallBack12")));
    return callback;
}

// The two overloads let the templates below choose the callback by record width alone. They also
// hide that the order of parameters differs: the wide callback takes the result last.
int host_call(int xlfn, XLOPER* result, int count, XLOPER** opers)
{
    return Excel4v(xlfn, result, count, opers);
}

int host_call(int xlfn, XLOPER12* result, int count, XLOPER12** opers)
{
    // Calls through a null pointer when the host has no wide callback, so wide_callback() must
    // have been checked before any wide call is made.
    return wide_callback()(xlfn, count, opers, result);
}

// The callbacks take pointers to records that are not const, so the const is cast off here. An
// empty list makes a call with a count of 0.
template <class X>
int excel(int xlfn, X* result, std::initializer_list<const X*> args)
{
    std::vector<X*> pointers;
    for (const X* arg : args)
        pointers.push_back(const_cast<X*>(arg));
    return host_call(xlfn, result, static_cast<int>(pointers.size()), pointers.data());
}

// Releases what the host allocated inside a record that it filled in; the record itself stays the
// caller's. Use it once for each answer, after the last read of its contents.
template <class X>
void give_back(X& x)
{
    excel<X>(xlFree, nullptr, {&x});
}

// The add-in's path in width X. It is copied before xlFree, because the characters in name belong
// to the host.
template <class X>
XOPER<X> module_text()
{
    X name;
    excel<X>(xlGetName, &name, {});
    XOPER<X> copy(name);
    give_back(name);
    return copy;
}

// An ASCII text in width X.
template <class X>
XOPER<X> text(const char* ascii)
{
    // Each char becomes one character of the target width, which is right for ASCII only.
    std::basic_string<typename lumo::traits<X>::xchar> characters(ascii, ascii + std::strlen(ascii));
    return XOPER<X>(characters.c_str());
}

// An empty text becomes a default-constructed record instead of a text of length zero.
template <class X>
XOPER<X> optional_text(const char* ascii)
{
    return *ascii ? text<X>(ascii) : XOPER<X>();
}

// One row of a registration table. The type text has to agree with the C signature of the
// procedure it names, return type first, because the host builds the call from the letters alone.
struct Function {
    const char* procedure;
    const char* type_text;
    const char* function_text;
    const char* argument_text;
    const char* function_help;
    std::vector<const char*> argument_help;
    // 1 is a worksheet function and 2 a command, so only commands need to state it.
    double macro_type = 1;
};

// In "BBIJ" the first B is the double that probe_sum returns and BIJ are its three arguments. A
// change to a procedure's parameters needs the same change here, in the type text, the argument
// names and the argument help.
const Function narrow_functions[] = {
    {"probe_not", "AA", "PROBE.NOT", "Value", "Returns the logical opposite of Value.", {"is a logical value"}},
    {"probe_sum",
     "BBIJ",
     "PROBE.SUM",
     "Number, Short, Long",
     "Adds a double, a 16-bit and a 32-bit integer.",
     {"is a number", "is a 16-bit integer", "is a 32-bit integer"}},
    {"probe_weigh",
     "BJBJBB",
     "PROBE.WEIGH",
     "A, B, C, D, E",
     "Returns A + 2B + 3C + 4D + 5E, with integers and doubles mixed.",
     {"is a 32-bit integer", "is a number", "is a 32-bit integer", "is a number", "is a number"}},
    {"probe_join", "CCC", "PROBE.JOIN", "First, Second", "Joins two texts.", {"is a text", "is another text"}},
    {"probe_negate", "II", "PROBE.NEGATE", "Short", "Negates a 16-bit integer.", {"is a 16-bit integer"}},
    {"probe_twice", "JJ", "PROBE.TWICE", "Long", "Doubles a 32-bit integer.", {"is a 32-bit integer"}},
    {"probe_type", "JP", "PROBE.TYPE", "Value", "Returns the type code of Value.", {"is any value"}},
    {"probe_echo", "PP", "PROBE.ECHO", "Value", "Returns Value.", {"is any value"}},
    {"probe_ref", "RR", "PROBE.REF", "Value", "Returns Value, passed as a reference.", {"is any value"}},
    {"probe_null", "P", "PROBE.NULL", "", "Returns a null pointer.", {}},
    {"probe_grid", "P", "PROBE.GRID", "", "Returns the 2 x 2 array {a, b; c, d}.", {}},
    {"probe_name", "P", "PROBE.NAME", "", "Returns the add-in's path for Excel to free.", {}},
    {"probe_leak", "J", "PROBE.LEAK", "", "Keeps the add-in's path from Excel.", {}},
    {"probe_bad_free", "J", "PROBE.BADFREE", "", "Gives Excel memory Excel never handed out.", {}},
    {"probe_crash", "J", "PROBE.CRASH", "", "Reads through a null pointer.", {}},
    {"probe_wide", "J", "PROBE.WIDE", "", "Returns the length of the wide path, or -1 without the wide callback.", {}},
    {"probe_box", "JC", "PROBE.BOX", "Text", "Shows a message box.", {"is the message"}},
    {"probe_free", "PP", "PROBE.FREE", "Value", "Returns Value for xlAutoFree to give back.", {"is any value"}},
    {"probe_callback",
     "JJPP$",
     "PROBE.CALLBACK",
     "Function, First, Second",
     "Returns Excel4v's return code for the function number with the arguments given.",
     {"is a function number", "is the first argument, if any", "is the second argument, if any"}},
    {"probe_foreign",
     "JJPP$",
     "PROBE.FOREIGN",
     "Function, First, Second",
     "Returns Excel4v's return code for the function number with the arguments given, called from a thread of the "
     "add-in's own.",
     {"is a function number", "is the first argument, if any", "is the second argument, if any"}},
    {"probe_abort", "PP$", "PROBE.ABORT", "Retain", "Returns what xlAbort answers.", {"is its argument, if any"}},
    {"probe_missing", "J", "PROBE.MISSING", "", "Is registered but not exported.", {}},
    {"probe_command", "", "PROBE.COMMAND", "", "", {}, 2},
};

// A $ marks a function as thread-safe, so it may run on several threads at once. Functions that
// answer through a static variable therefore go without it, and the marked ones that return a
// record take a fresh one from free_log.
const Function wide_functions[] = {
    {"probe_w_type", "JQ$", "PROBE.WTYPE", "Value", "Returns the type code of Value.", {"is any value"}},
    {"probe_w_echo", "QQ", "PROBE.WECHO", "Value", "Returns Value.", {"is any value"}},
    {"probe_w_ref", "UU", "PROBE.WREF", "Value", "Returns Value, passed as a reference.", {"is any value"}},
    {"probe_w_join", "C%C%C%", "PROBE.WJOIN", "First, Second", "Joins two texts.", {"is a text", "is another text"}},
    {"probe_w_counted",
     "D%D%D%",
     "PROBE.WCOUNTED",
     "First, Second",
     "Joins two counted texts.",
     {"is a text", "is another text"}},
    {"probe_w_weigh",
     "BABIJ$",
     "PROBE.WWEIGH",
     "A, B, I, J",
     "Returns A + 2B + 3I + 4J of a logical value, a double, a 16-bit and a 32-bit integer.",
     {"is a logical value", "is a number", "is a 16-bit integer", "is a 32-bit integer"}},
    {"probe_w_free", "QQ$", "PROBE.WFREE", "Value", "Returns Value for xlAutoFree12 to give back.", {"is any value"}},
    {"probe_w_frees",
     "Q",
     "PROBE.FREES",
     "",
     "Returns {made, freed, strays, late} of the results for xlAutoFree and xlAutoFree12.",
     {}},
    {"probe_w_thread", "J$", "PROBE.WTHREAD", "", "Returns the calling thread's id.", {}},
    {"probe_w_callback",
     "JJQQ$",
     "PROBE.WCALLBACK",
     "Function, First, Second",
     "Returns the wide callback's return code for the function number with the arguments given.",
     {"is a function number", "is the first argument, if any", "is the second argument, if any"}},
    {"probe_w_keep", "JQ$", "PROBE.WKEEP", "Value", "Keeps what CONCATENATE answers for Value from Excel.", {"is a value"}},
    {"probe_w_foreign",
     "JJQQ$",
     "PROBE.WFOREIGN",
     "Function, First, Second",
     "Returns the wide callback's return code for the function number with the arguments given, called from a thread "
     "of the add-in's own.",
     {"is a function number", "is the first argument, if any", "is the second argument, if any"}},
    {"probe_w_abort", "QQ$", "PROBE.WABORT", "Retain", "Returns what xlAbort answers.", {"is its argument, if any"}},
    {"probe_w_poll",
     "QJJ$",
     "PROBE.WPOLL",
     "Milliseconds, Interval",
     "Asks xlAbort at once and then every Interval ms until it answers TRUE or Milliseconds have passed; returns "
     "{whether it answered TRUE, how many times it was asked}.",
     {"is the longest time to run", "is the time between two polls"}},
};

// Passes the arguments of xlfRegister by position: six for a command, and for a function four more
// and then one help text per argument. PROBE.SUM with its three arguments makes 6 + 4 + 3 = 13.
template <class X>
void register_function(const XOPER<X>& module, const Function& f)
{
    std::vector<XOPER<X>> args{module,
                               text<X>(f.procedure),
                               optional_text<X>(f.type_text),
                               text<X>(f.function_text),
                               optional_text<X>(f.argument_text),
                               XOPER<X>(f.macro_type)};
    if (f.macro_type == 1) {
        // The empty record keeps the place of the shortcut text, so that the help topic and the
        // function help land in their own positions.
        args.insert(args.end(), {text<X>("Probe"), XOPER<X>(), text<X>("probe.chm!7"), text<X>(f.function_help)});
        for (const char* help : f.argument_help)
            args.push_back(text<X>(help));
    }
    // Pointers are collected only once args is complete, because growing the vector can move its
    // elements.
    std::vector<X*> pointers;
    for (XOPER<X>& arg : args)
        pointers.push_back(&arg);
    X id;
    // Neither the id nor the return code is looked at, so a row that the host refuses does not
    // stop the rows after it.
    host_call(xlfRegister, &id, static_cast<int>(pointers.size()), pointers.data());
}

// The module's path is fetched once for the whole table, in the same width as the registrations.
template <class X, std::size_t N>
void register_functions(const Function (&functions)[N])
{
    XOPER<X> module = module_text<X>();
    for (const Function& f : functions)
        register_function(module, f);
}

// The results handed out for the host to give back through xlAutoFree or
// xlAutoFree12, each with the thread it was made on, and how they came back:
// made, freed (on the thread that made them), strays (given back twice, never
// made, or on another thread) and late (a thread called again while it still
// held one).
class FreeLog {
public:
    // A copy of the value marked xlbitDLLFree. A result this thread made
    // before and still holds means the host called again before giving it back.
    template <class X>
    X* hand_out(const X& value)
    {
        // The block's address is its key in outstanding_, so the host has to give back this very
        // pointer and not a copy of the record.
        auto* result = new XOPER<X>(value);
        result->xltype |= xlbitDLLFree;
        std::lock_guard lock(mutex_);
        // Adds one for each result the thread still holds, before the new one is entered. With
        // nothing given back, a second call adds 1 and a third adds 2, making late 3.
        for (const auto& [block, thread] : outstanding_) {
            if (thread == GetCurrentThreadId())
                ++late_;
        }
        outstanding_.emplace(result, GetCurrentThreadId());
        ++made_;
        return result;
    }

    template <class X>
    void give_back(X* value)
    {
        std::lock_guard lock(mutex_);
        auto held = outstanding_.find(value);
        // An unknown pointer is counted but not touched, as its block may already have been
        // deleted.
        if (held == outstanding_.end()) {
            ++strays_;
            return;
        }
        // A result that comes back on another thread counts as a stray, yet it is still erased and
        // deleted. Made therefore equals freed plus such strays plus the results still held.
        ++(held->second == GetCurrentThreadId() ? freed_ : strays_);
        outstanding_.erase(held);
        // Takes off the mark hand_out added, so the destructor meets the type the value was copied
        // with.
        value->xltype &= ~xlbitDLLFree;
        // The block was allocated as an XOPER<X>, and the map does not record its width. A narrow
        // result must therefore come back through xlAutoFree and a wide one through xlAutoFree12.
        delete static_cast<XOPER<X>*>(value);
    }

    OPER12 counts()
    {
        // The four counts are read under one lock, so they belong to the same moment.
        std::lock_guard lock(mutex_);
        OPER12 result(1, 4);
        int i = 0;
        for (int count : {made_, freed_, strays_, late_})
            result[i++] = OPER12(count);
        return result;
    }

private:
    // Guards all the fields below, since thread-safe functions hand out results at the same time.
    std::mutex mutex_;
    // From each block not yet given back to the id of the thread that made it.
    std::map<const void*, DWORD> outstanding_;
    int made_ = 0;
    int freed_ = 0;
    int strays_ = 0;
    int late_ = 0;
};

// Both widths share this one log, so its counts add narrow and wide results together.
FreeLog& free_log()
{
    static FreeLog log;
    return log;
}

// The return code of the host call with the arguments that were given; what
// the host answers is given back.
template <class X>
std::int32_t callback_code(std::int32_t xlfn, X* first, X* second)
{
    // A missing argument is dropped, not passed on. If only second was given, the host receives it
    // as the first and only argument.
    std::vector<X*> given;
    for (X* arg : {first, second}) {
        if (arg->xltype != xltypeMissing)
            given.push_back(arg);
    }
    X result;
    // The record gets a defined type in advance, because a host function may succeed without
    // writing an answer and give_back would then read it.
    result.xltype = xltypeNil;
    int code = host_call(xlfn, &result, static_cast<int>(given.size()), given.data());
    if (code == xlretSuccess)
        give_back(result);
    return code;
}

// The same, made from a thread that Excel did not create.
template <class X>
std::int32_t foreign_callback_code(std::int32_t xlfn, X* first, X* second)
{
    std::int32_t code = 0;
    // Joining at once keeps the captured references valid and makes sure code is set before it is
    // read. The xlFree inside callback_code is made from the new thread as well.
    std::thread([&] { code = callback_code(xlfn, first, second); }).join();
    return code;
}

// xlAbort's answer, with the argument when it is given; an error value names
// a failed call.
template <class X>
XOPER<X> abort_answer(X* retain)
{
    X result;
    result.xltype = xltypeNil;
    // Calling with no argument and calling with one are different requests to xlAbort, so a
    // missing retain is left out altogether.
    int code = retain->xltype == xltypeMissing ? excel<X>(xlAbort, &result, {}) : excel<X>(xlAbort, &result, {retain});
    if (code != xlretSuccess)
        return XOPER<X>(lumo::xlerr{xlerrNA});
    // The copy comes before give_back, since the answer may hold host memory.
    XOPER<X> answer(result);
    give_back(result);
    return answer;
}

}  // namespace

// The check matters: registering the wide table without the callback would call through a null
// pointer. The narrow functions are available either way.
PROBE_EXPORT int LUMO_STDCALL xlAutoOpen()
{
    register_functions<XLOPER>(narrow_functions);
    if (wide_callback())
        register_functions<XLOPER12>(wide_functions);
    return 1;
}

// Like the two entry points after it, this does no work and answers 1, because the host takes 0 as
// a failure.
PROBE_EXPORT int LUMO_STDCALL xlAutoClose()
{
    return 1;
}

PROBE_EXPORT int LUMO_STDCALL xlAutoAdd()
{
    return 1;
}

PROBE_EXPORT int LUMO_STDCALL xlAutoRemove()
{
    return 1;
}

// The host calls this after copying a narrow result marked xlbitDLLFree. It should do so on the
// thread that made the result, or the log counts a stray.
PROBE_EXPORT void LUMO_STDCALL xlAutoFree(XLOPER* value)
{
    free_log().give_back(value);
}

PROBE_EXPORT void LUMO_STDCALL xlAutoFree12(XLOPER12* value)
{
    free_log().give_back(value);
}

PROBE_EXPORT short LUMO_STDCALL probe_not(short value)
{
    return value ? 0 : 1;
}

PROBE_EXPORT double LUMO_STDCALL probe_sum(double number, short little, std::int32_t big)
{
    return number + little + big;
}

// Unequal weights show up arguments that arrive in the wrong place: 1, 2, 3, 4, 5 gives 1 + 4 + 9
// + 16 + 25 = 55. The fifth argument also travels on the stack on 64-bit Windows, where only four
// go in registers.
PROBE_EXPORT double LUMO_STDCALL probe_weigh(std::int32_t a, double b, std::int32_t c, double d, double e)
{
    return a + 2 * b + 3 * c + 4 * d + 5 * e;
}

PROBE_EXPORT const char* LUMO_STDCALL probe_join(const char* first, const char* second)
{
    // Static because the host reads the characters after the return; the pointer holds only until
    // the next call.
    static std::string joined;
    joined = std::string(first) + second;
    return joined.c_str();
}

PROBE_EXPORT short LUMO_STDCALL probe_negate(short value)
{
    // The negation is made as an int and cut back to 16 bits, so -32768 answers itself.
    return static_cast<short>(-value);
}

PROBE_EXPORT std::int32_t LUMO_STDCALL probe_twice(std::int32_t value)
{
    return 2 * value;
}

// An argument left out shows up as xltypeMissing, 128.
PROBE_EXPORT std::int32_t LUMO_STDCALL probe_type(const XLOPER* value)
{
    return value->xltype;
}

// The value is copied because the argument's record belongs to the caller. The result carries no
// free bit, so the host copies it and leaves the static alone.
PROBE_EXPORT const XLOPER* LUMO_STDCALL probe_echo(const XLOPER* value)
{
    static OPER result;
    result = OPER(*value);
    return &result;
}

PROBE_EXPORT const XLOPER* LUMO_STDCALL probe_ref(const XLOPER* value)
{
    return probe_echo(value);
}

// The host turns a null record pointer into #NUM!.
PROBE_EXPORT const XLOPER* LUMO_STDCALL probe_null()
{
    return nullptr;
}

PROBE_EXPORT const XLOPER* LUMO_STDCALL probe_grid()
{
    static OPER grid(2, 2);
    grid(0, 0) = "a";
    grid(0, 1) = "b";
    grid(1, 0) = "c";
    grid(1, 1) = "d";
    return &grid;
}

// Excel's own memory handed back to Excel, marked for Excel to free.
PROBE_EXPORT XLOPER* LUMO_STDCALL probe_name()
{
    static XLOPER name;
    excel<XLOPER>(xlGetName, &name, {});
    // With this bit the host frees the path after copying it, so calling give_back here as well
    // would free it twice.
    name.xltype |= xlbitXLFree;
    return &name;
}

// The path is left unfreed on purpose, so that the host has a leak to report. The answer is the
// return code, 0 when the call succeeded.
PROBE_EXPORT std::int32_t LUMO_STDCALL probe_leak()
{
    XLOPER name;
    return excel<XLOPER>(xlGetName, &name, {});
}

// The text belongs to the add-in, so the answer shows what the host says to an xlFree of memory
// that is not its own.
PROBE_EXPORT std::int32_t LUMO_STDCALL probe_bad_free()
{
    OPER own("never Excel's");
    return excel<XLOPER>(xlFree, nullptr, {&own});
}

PROBE_EXPORT std::int32_t LUMO_STDCALL probe_crash()
{
    // The pointer itself is volatile, so the compiler has to load it and cannot drop the read as
    // undefined.
    int* volatile nowhere = nullptr;
    return *nowhere;
}

PROBE_EXPORT std::int32_t LUMO_STDCALL probe_wide()
{
    if (!wide_callback())
        return -1;
    XLOPER12 name;
    if (excel<XLOPER12>(xlGetName, &name, {}) != xlretSuccess)
        return -2;
    // A wide text begins with its length, which has to be read before the name is given back. The
    // answers -1 and -2 cannot be mistaken for a length.
    std::int32_t length = name.val.str[0];
    give_back(name);
    return length;
}

// The call goes through the module's import table, where the host can put its own answer. OK
// answers 1 and Cancel 2.
PROBE_EXPORT std::int32_t LUMO_STDCALL probe_box(const char* text)
{
    return MessageBoxA(nullptr, text, "Probe", MB_OKCANCEL);
}

PROBE_EXPORT XLOPER* LUMO_STDCALL probe_free(const XLOPER* value)
{
    return free_log().hand_out(*value);
}

PROBE_EXPORT std::int32_t LUMO_STDCALL probe_callback(std::int32_t xlfn, XLOPER* first, XLOPER* second)
{
    return callback_code(xlfn, first, second);
}

PROBE_EXPORT std::int32_t LUMO_STDCALL probe_foreign(std::int32_t xlfn, XLOPER* first, XLOPER* second)
{
    return foreign_callback_code(xlfn, first, second);
}

PROBE_EXPORT XLOPER* LUMO_STDCALL probe_abort(XLOPER* retain)
{
    // X is named because the answer is an XOPER; deduction would take that type for X and wrap it
    // a second time.
    return free_log().hand_out<XLOPER>(abort_answer(retain));
}

// A dialog with one check box; its answer is shown in an alert.
PROBE_EXPORT int LUMO_STDCALL probe_command()
{
    // The columns are item type, x, y, width, height, text and initial value or result. Row 0
    // describes the dialog, row 1 is a check box (13) that starts checked, and row 2 is the OK
    // button (1).
    OPER table(3, 7);
    table(0, 1) = 10.0;
    table(0, 2) = 10.0;
    table(0, 3) = 200.0;
    table(0, 4) = 80.0;
    table(0, 5) = "Probe";
    table(1, 0) = 13.0;
    table(1, 5) = "Check";
    table(1, 6) = 1.0;
    table(2, 0) = 1.0;
    table(2, 5) = "OK";
    XLOPER answer;
    excel<XLOPER>(xlfDialogBox, &answer, {&table});
    std::string text = "Cancel";
    // OK answers an array in the shape of the table with the results in its last column; Cancel
    // answers FALSE, which leaves the text as it is.
    if (answer.xltype == xltypeMulti) {
        // This is a view of the answer and no copy, so the text must be built before give_back
        // below.
        const OPER& result = static_cast<const OPER&>(answer);
        text = "OK row " + std::to_string(static_cast<int>(static_cast<double>(result(0, 6)))) + " check " +
               (static_cast<double>(result(1, 6)) != 0 ? "TRUE" : "FALSE");
    }
    give_back(answer);
    OPER alert(text.c_str());
    excel<XLOPER>(xlcAlert, nullptr, {&alert});
    return 1;
}

PROBE_EXPORT std::int32_t LUMO_STDCALL probe_w_type(const XLOPER12* value)
{
    return static_cast<std::int32_t>(value->xltype);
}

PROBE_EXPORT const XLOPER12* LUMO_STDCALL probe_w_echo(const XLOPER12* value)
{
    static OPER12 result;
    result = OPER12(*value);
    return &result;
}

PROBE_EXPORT const XLOPER12* LUMO_STDCALL probe_w_ref(const XLOPER12* value)
{
    return probe_w_echo(value);
}

PROBE_EXPORT const XCHAR* LUMO_STDCALL probe_w_join(const XCHAR* first, const XCHAR* second)
{
    static std::u16string joined;
    joined = std::u16string(first) + second;
    return joined.c_str();
}

// The count is the joined length, which the host refuses past 32,767.
PROBE_EXPORT const XCHAR* LUMO_STDCALL probe_w_counted(const XCHAR* first, const XCHAR* second)
{
    static std::u16string joined;
    // The count in front gives the length, so null characters inside a text survive.
    std::u16string_view a(first + 1, first[0]);
    std::u16string_view b(second + 1, second[0]);
    // "ab" and "c" give 3, a, b, c. Two texts of 32,767 characters add up to 65,534, which still
    // fits the 16-bit count.
    joined.assign(1, static_cast<XCHAR>(a.size() + b.size()));
    joined.append(a).append(b);
    return joined.c_str();
}

PROBE_EXPORT double LUMO_STDCALL probe_w_weigh(short a, double b, short i, std::int32_t j)
{
    // 4.0 makes the last product a double, so a large j cannot overflow. TRUE, 2, 3, 4 gives 1 + 4
    // + 9 + 16 = 30.
    return a + 2 * b + 3 * i + 4.0 * j;
}

PROBE_EXPORT XLOPER12* LUMO_STDCALL probe_w_free(const XLOPER12* value)
{
    return free_log().hand_out(*value);
}

// Answers through a static and not through hand_out, so that asking for the counts does not change
// them.
PROBE_EXPORT const XLOPER12* LUMO_STDCALL probe_w_frees()
{
    static OPER12 counts;
    counts = free_log().counts();
    return &counts;
}

PROBE_EXPORT std::int32_t LUMO_STDCALL probe_w_thread()
{
    return static_cast<std::int32_t>(GetCurrentThreadId());
}

PROBE_EXPORT std::int32_t LUMO_STDCALL probe_w_callback(std::int32_t xlfn, XLOPER12* first, XLOPER12* second)
{
    return callback_code(xlfn, first, second);
}

// The text in kept is deliberately not given back, which leaves the host a leak to find; only the
// return code is answered.
PROBE_EXPORT std::int32_t LUMO_STDCALL probe_w_keep(const XLOPER12* value)
{
    XLOPER12 kept;
    return excel<XLOPER12>(xlfConcatenate, &kept, {value});
}

PROBE_EXPORT std::int32_t LUMO_STDCALL probe_w_foreign(std::int32_t xlfn, XLOPER12* first, XLOPER12* second)
{
    return foreign_callback_code(xlfn, first, second);
}

PROBE_EXPORT XLOPER12* LUMO_STDCALL probe_w_abort(XLOPER12* retain)
{
    return free_log().hand_out<XLOPER12>(abort_answer(retain));
}

// The deadline is checked after each question, so even 0 ms asks once. With 100 ms and an interval
// of 30, exact sleeps would put the questions at 0, 30, 60, 90 and 120 ms, five in all, the last
// one past the deadline.
PROBE_EXPORT XLOPER12* LUMO_STDCALL probe_w_poll(std::int32_t milliseconds, std::int32_t interval)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    int polls = 0;
    bool pending = false;
    for (;;) {
        ++polls;
        XLOPER12 answer;
        answer.xltype = xltypeNil;
        // The type is checked before xbool is read, since a failed call leaves the answer nil. A
        // Boolean holds no host memory, so nothing is given back.
        pending = excel<XLOPER12>(xlAbort, &answer, {}) == xlretSuccess && answer.xltype == xltypeBool &&
                  answer.val.xbool;
        if (pending || std::chrono::steady_clock::now() >= end)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(interval));
    }
    OPER12 result(1, 2);
    result[0] = OPER12(pending);
    result[1] = OPER12(polls);
    // The function is marked thread-safe, so each call hands out a record of its own, which the
    // host returns through xlAutoFree12.
    return free_log().hand_out<XLOPER12>(result);
}
