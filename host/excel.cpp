/*
 * Answers the C API calls of an add-in in both widths, with the templates' X as either XLOPER or
 * XLOPER12. Excel::call turns exceptions into a return code around respond, which checks the
 * count, takes the lock, records the arguments, lets the kind of thread decide whether the
 * function may act, and then records and hands out the answer. The function answer looks in the
 * script first and only then runs the function's own code. The script, records, registrations and
 * allocations of the one Excel object are shared by the calling threads and guarded by its mutex.
 * mark_main_thread has to run before the main thread's calls can be recognised.
 */
#include "host/excel.h"

#include <cstdio>
#include <exception>
#include <optional>
#include <span>
#include <stdexcept>

#include "host/evaluate.h"
#include "host/formula.h"
#include "host/marshal.h"
#include "host/system.h"
#include "host/value_text.h"

namespace host {

namespace {

// A view of the caller's own pointer array: it owns nothing and is good only while the call lasts.
template <class X>
using Arguments = std::span<X* const>;

// The return code and the value travel apart: respond hands the value out only when the code is
// xlretSuccess.
template <class X>
struct Answer {
    int code = xlretSuccess;
    XOPER<X> value;
};

// Also used for error values such as #VALUE!, where the call itself succeeded and the error is its
// result.
template <class X>
Answer<X> answered(XOPER<X> value)
{
    return {xlretSuccess, std::move(value)};
}

// For calls that fail as calls, such as a wrong argument count; the empty value is recorded but
// does not reach the caller.
template <class X>
Answer<X> failed(int code)
{
    return {code, XOPER<X>()};
}

void echo_line(const std::string& line)
{
    // Flushed at once, so that the line is out before the add-in's code runs on.
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

// The UTF-8 text of an optional argument: empty when it is left out or not a text.
template <class X>
std::string text_argument(Arguments<X> args, std::size_t i)
{
    // The bound is checked here, so callers can ask for an optional position without looking at
    // the count first.
    if (i >= args.size())
        return {};
    return value_text(*args[i]).value_or(std::string());
}

// The caller's address is what identifies the module, so it has to be passed down unchanged from
// Excel::call.
template <class X>
XOPER<X> module_name(const void* caller)
{
    return text_value<X>(system::module_path16(system::module_of(caller)));
}

// The macro type argument's number; 1 (a worksheet function) for any other value.
template <class X>
double macro_type(const X& value)
{
    if (value.xltype == xltypeNum)
        return value.val.num;
    if (value.xltype == xltypeInt)
        return value.val.w;
    return 1;
}

// Records every argument; answers the register id when the module exports the
// procedure under exactly that text.
template <class X>
XOPER<X> register_procedure(Registrations& registrations, Arguments<X> args, std::size_t call)
{
    // Only the module and procedure texts are required; the later arguments fall back to an empty
    // text or, for the macro type, to 1.
    if (args.size() < 2 || args[0]->xltype != xltypeStr || args[1]->xltype != xltypeStr)
        return error<X>(xlerrValue);
    Registration r;
    r.wide = std::is_same_v<X, XLOPER12>;
    // The index of this call in the records, which ties the registration to the arguments it was
    // made with.
    r.call = call;
    r.module = text_argument(args, 0);
    r.procedure = text_argument(args, 1);
    r.type_text = text_argument(args, 2);
    // Thread safety is read from the type text alone: a '$' among its marks declares it.
    r.thread_safe = split_marks(r.type_text).marks.find('$') != std::string_view::npos;
    r.function_text = text_argument(args, 3);
    r.argument_text = text_argument(args, 4);
    r.macro_type = args.size() > 5 ? macro_type(*args[5]) : 1;
    r.category = text_argument(args, 6);
    // Index 7, the shortcut text in Excel's argument order, is not copied into the registration;
    // the recorded call still has it.
    r.help_topic = text_argument(args, 8);
    r.function_help = text_argument(args, 9);
    // From index 10 on, each argument is the help of one parameter: a call with 12 arguments gives
    // two help texts.
    for (std::size_t i = 10; i < args.size(); ++i)
        r.argument_help.push_back(text_argument(args, i));
    system::module_handle module = system::loaded_module(r.module);
    // An absent module gives a null address too, so both cases end in the same #VALUE! below and
    // no registration is added.
    r.address = module ? system::find_procedure(module, r.procedure) : nullptr;
    if (!r.address)
        return error<X>(xlerrValue);
    // The width of the registering call picks the name of the freeing procedure, matching the
    // width stored in r.wide.
    r.auto_free = system::find_procedure(module, std::is_same_v<X, XLOPER> ? "xlAutoFree" : "xlAutoFree12");
    return XOPER<X>(registrations.add(std::move(r)));
}

// Looks up by module and procedure only; further arguments are ignored. A registration that is no
// longer active answers #VALUE!, just like an unknown one.
template <class X>
XOPER<X> register_id(const Registrations& registrations, Arguments<X> args)
{
    if (args.size() < 2)
        return error<X>(xlerrValue);
    Entry known = registrations.find(text_argument(args, 0), text_argument(args, 1));
    if (!known || !known->active)
        return error<X>(xlerrValue);
    return XOPER<X>(known->id);
}

// Reads args[0] unchecked: answer calls it only when there is exactly one argument.
template <class X>
XOPER<X> unregister(Registrations& registrations, Arguments<X> args)
{
    if (args[0]->xltype != xltypeNum)
        return error<X>(xlerrValue);
    return XOPER<X>(registrations.unregister(args[0]->val.num));
}

// The texts of the arguments joined; the first error among them is the answer.
template <class X>
XOPER<X> concatenate(Arguments<X> args)
{
    // The loop stops at the first argument it cannot join, so a value without a text that stands
    // before an error gives #VALUE!, not that error.
    std::u16string text;
    for (X* arg : args) {
        if (arg->xltype == xltypeErr)
            return error<X>(arg->val.err);
        auto part = value_text16(*arg);
        if (!part)
            return error<X>(xlerrValue);
        text += *part;
    }
    return text_value<X>(text);
}

// TEXT(value, "@"): the text of the value. Other formats are not known here.
template <class X>
XOPER<X> text_of(Arguments<X> args)
{
    // An error value is passed on before the format is looked at, so it wins over an unknown
    // format.
    if (args[0]->xltype == xltypeErr)
        return error<X>(args[0]->val.err);
    auto text = value_text16(*args[0]);
    if (text_argument(args, 1) != "@" || !text)
        return error<X>(xlerrValue);
    return text_value<X>(*text);
}

// Matches only the floating-point type; an item code stored as an integer is not recognised.
template <class X>
bool is_number(const X& x, double number)
{
    return x.xltype == xltypeNum && x.val.num == number;
}

constexpr double ok_button = 1;
constexpr double ok_button_not_default = 3;
constexpr double check_box = 13;
// Counted from 0, so the seventh column; dialog refuses narrower tables before run_dialog indexes
// it.
constexpr std::size_t value_column = 6;

// Cancel answers FALSE; OK answers the table with the chosen row (the first
// OK button) in row 0 of the value column and each check box's state in its row.
template <class X>
XOPER<X> run_dialog(const DialogAnswer& answer, const X& table)
{
    if (!answer.ok)
        return XOPER<X>(false);
    // Works on a copy, since the answer is the whole table with some values replaced. Row 0
    // describes the dialog itself, so items start at row 1. With a check box in row 2 and an OK
    // button in row 3, row 0 receives 3 and row 2 receives the box's state.
    XOPER<X> result(table);
    std::size_t checks = 0;
    bool chosen = false;
    for (std::size_t row = 1; row < result.rows(); ++row) {
        const XOPER<X>& code = result(row, 0);
        if (!chosen && (is_number(code, ok_button) || is_number(code, ok_button_not_default))) {
            result(0, value_column) = XOPER<X>(static_cast<double>(row));
            chosen = true;
        }
        if (is_number(code, check_box)) {
            // Scripted states are used up in table order. With one state for two check boxes, the
            // first takes it and the second keeps its initial value, nonzero meaning checked.
            bool state = checks < answer.checks.size() ? answer.checks[checks]
                                                       : static_cast<double>(result(row, value_column)) != 0;
            result(row, value_column) = XOPER<X>(state);
            ++checks;
        }
    }
    return result;
}

std::string dialog_title(const OPER& table)
{
    return value_text(table(0, 5)).value_or(std::string());
}

// xlAbort: whether a break is pending; an argument FALSE (or 0) clears it.
template <class X>
Answer<X> abort_poll(Escape& escape, Arguments<X> args)
{
    if (args.size() > 1)
        return failed<X>(xlretInvCount);
    bool clear = false;
    if (!args.empty()) {
        const X& retain = *args[0];
        // Only an explicit FALSE or 0 clears the break; without an argument, or with any other
        // value, it stays pending.
        clear = (retain.xltype == xltypeBool && !retain.val.xbool) ||
                (retain.xltype == xltypeNum && retain.val.num == 0) ||
                (retain.xltype == xltypeInt && retain.val.w == 0);
    }
    return answered(XOPER<X>(escape.poll(clear)));
}

// Excel answers only the threads it made; an add-in that calls it from one of
// its own is told so at once, on stderr, whether or not echo is on.
template <class X>
Answer<X> from_foreign_thread(Records& records, int xlfn)
{
    // Runs under the lock held by respond, which keeps the count exact when several threads call
    // in.
    ++records.foreign_callbacks;
    const char* width = std::is_same_v<X, XLOPER12> ? " (wide)" : "";
    echo_line("[stand-in] a callback from a thread Excel did not create: " + function_name(xlfn) + width +
              ", answered xlretFailed");
    return failed<X>(xlretFailed);
}

// Fills the list that matches the width and leaves the other one empty. The returned reference
// ends its use when the list of calls grows, so respond keeps an index instead.
template <class X>
Call& record(Records& records, int xlfn, Arguments<X> args)
{
    Call& call = records.calls.emplace_back();
    call.xlfn = xlfn;
    call.wide = std::is_same_v<X, XLOPER12>;
    for (X* arg : args) {
        if constexpr (std::is_same_v<X, XLOPER>)
            call.args.emplace_back(*arg);
        else
            call.args12.emplace_back(*arg);
    }
    return call;
}

template <class X>
void record_answer(Call& call, const Answer<X>& answer)
{
    call.code = answer.code;
    if constexpr (std::is_same_v<X, XLOPER>)
        call.result = answer.value;
    else
        call.result12 = answer.value;
}

// Names the button numbers that MessageBoxA returns, for the echo line only.
const char* answer_name(int answer)
{
    switch (answer) {
    case 1:
        return "OK";
    case 2:
        return "Cancel";
    default:
        return "another button";
    }
}

template <class X>
Answer<X> alert(Excel& excel, Arguments<X> args)
{
    if (args.empty())
        return failed<X>(xlretInvCount);
    // An error value is recorded by its error text; other values go through text_argument, which
    // gives an empty text where there is none.
    excel.records.alerts.push_back(args[0]->xltype == xltypeErr ? error_text(args[0]->val.err) : text_argument(args, 0));
    if (excel.echo)
        echo_line("[xlcAlert] " + excel.records.alerts.back());
    return answered(XOPER<X>(true));
}

template <class X>
Answer<X> dialog(Excel& excel, Arguments<X> args)
{
    if (args.size() != 1)
        return failed<X>(xlretInvCount);
    // Checked before a scripted answer is taken, so a refused table leaves the queue as it was.
    if (args[0]->xltype != xltypeMulti || columns(*args[0]) <= value_column)
        return answered(error<X>(xlerrValue));
    // With no scripted answer left, the default stands: ok is false, which means Cancel.
    DialogAnswer scripted;
    if (!excel.script.dialog_answers.empty()) {
        scripted = excel.script.dialog_answers.front();
        excel.script.dialog_answers.pop_front();
    }
    // Recorded in the narrow form for both widths, and as it came in, before the answer's values
    // are written to the copy.
    excel.records.dialogs.push_back(in_width<XLOPER>(*args[0]));
    if (excel.echo)
        echo_line("[xlfDialogBox] " + dialog_title(excel.records.dialogs.back()) + ", answered " +
                  (scripted.ok ? "OK" : "Cancel"));
    return answered(run_dialog(scripted, *args[0]));
}

// Lets a held lock go for its lifetime.
class Unlocked {
public:
    // The lock must be held on entry. The destructor takes it again, also when an exception
    // passes, so respond's remaining steps run under it.
    explicit Unlocked(std::unique_lock<std::mutex>& lock) : lock_(lock) { lock_.unlock(); }
    ~Unlocked() { lock_.lock(); }
    Unlocked(const Unlocked&) = delete;
    Unlocked& operator=(const Unlocked&) = delete;

private:
    std::unique_lock<std::mutex>& lock_;
};

std::optional<formula::Node> parsed(const std::string& text)
{
    try {
        // Only the parser's own complaint becomes an empty result; other exceptions go on to
        // Excel::call.
        return formula::parse(text);
    }
    catch (const std::invalid_argument&) {
        return std::nullopt;
    }
}

// EVALUATE: the formula's text calculated as a cell's formula. A formula that
// does not parse is #VALUE!, as in Excel. The functions it calls may call
// back, so the lock is let go meanwhile.
template <class X>
Answer<X> evaluate_formula(Excel& excel, std::unique_lock<std::mutex>& lock, Arguments<X> args)
{
    if (args.size() != 1)
        return failed<X>(xlretInvCount);
    std::optional<formula::Node> formula = args[0]->xltype == xltypeStr ? parsed(text_argument(args, 0)) : std::nullopt;
    if (!formula)
        return answered(error<X>(xlerrValue));
    const Workbook workbook{excel.registrations, excel.allocations, {}, nullptr, nullptr, nullptr};
    // The mutex is not recursive: a function that called back while it was held would block on its
    // own thread. The result is computed and converted before this object's destructor locks
    // again.
    const Unlocked unlocked(lock);
    return answered(in_width<X>(evaluate(*formula, workbook)));
}

// The scripted return code or value for the function number, or its own answer.
template <class X>
Answer<X> answer(Excel& excel, std::unique_lock<std::mutex>& lock, const void* caller, int xlfn, Arguments<X> args,
                 std::size_t call)
{
    // A scripted code wins over a scripted value, and either one skips the function's own work: a
    // scripted xlfRegister, for example, adds no registration.
    if (auto code = excel.script.return_codes.find(xlfn); code != excel.script.return_codes.end())
        return failed<X>(code->second);
    if (auto value = excel.script.answers.find(xlfn); value != excel.script.answers.end())
        return answered(in_width<X>(value->second));
    std::size_t count = args.size();
    switch (xlfn) {
    case xlGetName:
        return answered(module_name<X>(caller));
    case xlfRegister:
        return answered(register_procedure(excel.registrations, args, call));
    case xlfRegisterId:
        return answered(register_id(excel.registrations, args));
    case xlfUnregister:
        return count == 1 ? answered(unregister(excel.registrations, args)) : failed<X>(xlretInvCount);
    case xlfConcatenate:
        return count > 0 ? answered(concatenate(args)) : failed<X>(xlretInvCount);
    case xlfText:
        return count == 2 ? answered(text_of(args)) : failed<X>(xlretInvCount);
    case xlcAlert:
        return alert(excel, args);
    case xlfDialogBox:
        return dialog(excel, args);
    case xlFree:
        for (X* arg : args)
            excel.allocations.free(*arg);
        // Success with an empty value, which respond does not hand out for xlFree.
        return {};
    case xlAbort:
        return abort_poll(excel.escape, args);
    case xlfEvaluate:
        return evaluate_formula(excel, lock, args);
    default:
        return failed<X>(xlretInvXlfn);
    }
}

}  // namespace

template <class X>
int Excel::respond(const void* caller, int xlfn, int count, X** opers, X* result)
{
    // Calls refused here or for a null array return before the lock is taken and leave no record.
    if (count < 0 || count > static_cast<int>(lumo::limits<X>::maxargs))
        return xlretInvCount;
    if (count > 0 && !opers)
        return xlretInvXloper;
    Arguments<X> args(opers, static_cast<std::size_t>(count));
    std::unique_lock lock(mutex_);
    // Kept as an index because the list can grow while xlfEvaluate lets the lock go. If this call
    // is number 5 and a function calls back, that call becomes number 6, and the answer below
    // still goes to 5.
    std::size_t index = records.calls.size();
    record(records, xlfn, args);
    Answer<X> given;
    // Foreign threads are ruled out first; on_excel_thread is true for workers, whose narrower set
    // of functions is checked next.
    if (!on_excel_thread())
        given = from_foreign_thread<X>(records, xlfn);
    else if (on_worker_thread() && !thread_safe_function(xlfn))
        given = failed<X>(xlretNotThreadSafe);
    else
        given = answer(*this, lock, caller, xlfn, args, index);
    // Has to come before the hand-out, which moves the value away.
    record_answer(records.calls[index], given);
    // A null result is allowed: the answer is then recorded and dropped.
    if (given.code == xlretSuccess && result && xlfn != xlFree)
        allocations.hand_out(std::move(given.value), *result, function_name(xlfn));
    return given.code;
}

// Keeps standard exceptions from crossing into the add-in, which expects a return code. By the
// time the handler runs, unwinding has released the lock.
template <class X>
int Excel::call(const void* caller, int xlfn, int count, X** opers, X* result)
{
    try {
        return respond(caller, xlfn, count, opers, result);
    }
    catch (const std::exception& e) {
        const char* width = std::is_same_v<X, XLOPER12> ? " (wide)" : "";
        echo_line(std::string("[stand-in] ") + function_name(xlfn) + width + " failed: " + e.what());
        return xlretFailed;
    }
}

// The header only declares the template, so other sources link against these two instances.
template int Excel::call(const void*, int, int, XLOPER**, XLOPER*);
template int Excel::call(const void*, int, int, XLOPER12**, XLOPER12*);

int Excel::message_box(const char* text, const char* caption, unsigned style)
{
    std::lock_guard lock(mutex_);
    // The default answers only when the queue is empty; queued answers are used once each, in
    // order.
    int answer = script.default_message_box_answer;
    if (!script.message_box_answers.empty()) {
        answer = script.message_box_answers.front();
        script.message_box_answers.pop_front();
    }
    // A null text or caption is recorded as an empty one.
    auto unicode = [](const char* narrow_text) { return narrow_text ? utf8(widen(narrow_text)) : std::string(); };
    records.message_boxes.push_back({unicode(text), unicode(caption), style, answer});
    if (echo) {
        // Enough for the largest 32-bit style: "0x", eight digits and the closing zero take 11
        // characters.
        char style_text[16];
        std::snprintf(style_text, sizeof style_text, "0x%X", style);
        const Box& box = records.message_boxes.back();
        echo_line("[MessageBoxA] " + box.caption + " (style " + style_text + "), answered " + answer_name(answer) +
                  ": " + box.text);
    }
    return answer;
}

// Leaves echo and the mark of the main thread as they are. It takes the lock itself, so it must
// not be called while hold()'s lock is held by the same thread.
void Excel::reset()
{
    std::lock_guard lock(mutex_);
    script = Script{};
    records = Records{};
    registrations.clear();
    allocations.clear();
    escape.reset();
}

Excel& excel()
{
    // Built on the first call; the language makes that initialisation happen once even when
    // threads race to it.
    static Excel stand_in;
    return stand_in;
}

namespace {

// One flag per thread, so it needs no lock.
thread_local bool worker = false;
unsigned long main_thread = 0;

}  // namespace

// Marks the thread it is constructed on, so it has to be destroyed on that same thread, and only
// one should live there at a time: the destructor simply clears the flag.
WorkerThread::WorkerThread()
{
    worker = true;
}

WorkerThread::~WorkerThread()
{
    worker = false;
}

bool on_worker_thread()
{
    return worker;
}

void mark_main_thread()
{
    main_thread = system::current_thread_id();
}

bool on_excel_thread()
{
    return worker || system::current_thread_id() == main_thread;
}

bool thread_safe_function(int xlfn)
{
    // Command numbers carry this bit: xlcAlert is 118 with 0x8000 added, 32886, and is therefore
    // refused on a worker.
    constexpr int command_bit = 0x8000;
    switch (xlfn) {
    case xlfRegister:
    case xlfRegisterId:
    case xlfUnregister:
    case xlfDialogBox:
    case xlfEvaluate:
    case xlGetName:
        return false;
    default:
        return (xlfn & command_bit) == 0;
    }
}

std::string function_name(int xlfn)
{
    switch (xlfn) {
    case xlfText:
        return "xlfText";
    case xlfRegister:
        return "xlfRegister";
    case xlfDialogBox:
        return "xlfDialogBox";
    case xlfUnregister:
        return "xlfUnregister";
    case xlfRegisterId:
        return "xlfRegisterId";
    case xlfEvaluate:
        return "xlfEvaluate";
    case xlfConcatenate:
        return "xlfConcatenate";
    case xlFree:
        return "xlFree";
    case xlAbort:
        return "xlAbort";
    case xlGetName:
        return "xlGetName";
    case xlcAlert:
        return "xlcAlert";
    default:
        // Keeps unlisted numbers readable in echo lines: 200 gives "function 200".
        return "function " + std::to_string(xlfn);
    }
}

}  // namespace host
