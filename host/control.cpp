// The control interface's C functions. Nothing thrown inside crosses into the
// calling program: a failure becomes the answer 0 or null and xlhost_error().
#include "host/control.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>

#include "host/batch.h"
#include "host/dynamic_call.h"
#include "host/evaluate.h"
#include "host/excel.h"
#include "host/formula.h"
#include "host/listing.h"
#include "host/message_box.h"
#include "host/system.h"
#include "host/value_text.h"

namespace {

// What the C functions keep between calls. The pointers they answer for values, batch output,
// wizard text, leaks and the error lead into these members, so a result outlives the call that
// made it and lasts until the same member is next assigned. Callers copy what they need for
// longer.
struct Control {
    // At most one add-in is loaded at a time; null means none.
    host::system::module_handle addin = nullptr;
    // Set by a failure and not cleared by a later success, so it tells something only right after
    // an answer of 0 or null.
    std::string error;
    // One value for each width, so evaluating in one leaves the last result of the other in place.
    OPER12 evaluated12;
    OPER evaluated;
    std::string batch_output;
    std::string wizard;
    std::string leaks;
};

Control& control()
{
    static Control state;
    return state;
}

host::Excel& excel()
{
    // The qualification is needed: a plain excel() would find this function itself and recurse
    // without end.
    return host::excel();
}

// Runs f; a failure is kept for xlhost_error() and answered with fallback.
template <class F, class R = std::invoke_result_t<F>>
R guarded(F f, R fallback)
{
    // R is deduced from fallback, so the callers cast their null to the exact pointer type; a bare
    // nullptr would make the answer a nullptr_t.
    try {
        return f();
    }
    catch (const std::exception& e) {
        // The text is copied because the exception, and what() with it, ends with the handler.
        control().error = e.what();
    }
    catch (...) {
        control().error = "unknown failure";
    }
    return fallback;
}

int procedure_answer(void* procedure)
{
    return static_cast<int>(host::call_returning_integer(procedure, {}));
}

// The element at a position the caller gives, or null past the end.
template <class T>
const T* item(const std::vector<T>& items, int i)
{
    // The pointer leads into the vector itself, so it holds only until the vector changes. With
    // three items, positions 0 to 2 give an element, and -1 and 3 give null.
    return i >= 0 && static_cast<std::size_t>(i) < items.size() ? &items[static_cast<std::size_t>(i)] : nullptr;
}

// Call under Excel::hold().
const host::Call* recorded_call(int call)
{
    return item(excel().records.calls, call);
}

host::Workbook workbook()
{
    // A single formula has no subject cell, no functions resolved beforehand and no timing, unlike
    // the calculations of a batch; only the escape is shared with them.
    return {excel().registrations, excel().allocations, {}, nullptr, nullptr, &excel().escape};
}

// An empty time becomes -1, which a C caller can tell from a measured duration.
double seconds_or_none(const std::optional<host::Escape::clock::duration>& time)
{
    return time ? std::chrono::duration<double>(*time).count() : -1;
}

// Lets exceptions through, so it is called inside guarded().
OPER12 evaluated(const char* formula)
{
    return host::evaluate(host::formula::parse(formula), workbook());
}

}  // namespace

void xlhost_reset(void)
{
    excel().reset();
}

void xlhost_echo(int on)
{
    // Held until the closing brace. Functions here that touch records, script or echo take this
    // first; registrations, allocations and escape are used without it.
    auto held = excel().hold();
    excel().echo = on != 0;
}

int xlhost_load(const char* path)
{
    return guarded(
        [&] {
            // The old add-in goes before the new one is tried, so after a failed load none is
            // loaded. Neither loading nor unloading calls xlAutoOpen or xlAutoClose here; a caller
            // does that through xlhost_entry().
            xlhost_unload();
            host::system::module_handle module = host::system::load_module(path);
            if (!module)
                throw std::runtime_error(std::string("cannot load ") + path + ": " + host::system::last_error());
            host::redirect_message_boxes(module);
            control().addin = module;
            return 1;
        },
        0);
}

// Its procedures go with the module, so its registrations end.
void xlhost_unload(void)
{
    // Makes unloading with nothing loaded harmless, so xlhost_load() need not ask first.
    if (!control().addin)
        return;
    // Has to precede free_module(), since the path is looked up from a handle that must still be
    // valid.
    excel().registrations.unload(host::system::module_path(control().addin));
    // The handle is cleared as it is passed on, so a second unload finds null and does nothing.
    host::system::free_module(std::exchange(control().addin, nullptr));
}

int xlhost_entry(const char* name, int* answer)
{
    // The 1 says that the entry point was found and called, not that it succeeded: what it
    // returned is in *answer, which is left untouched on failure.
    return guarded(
        [&] {
            if (!control().addin)
                throw std::runtime_error("no add-in is loaded");
            void* procedure = host::system::find_procedure(control().addin, name);
            if (!procedure)
                throw std::runtime_error(std::string("the add-in exports no ") + name);
            *answer = procedure_answer(procedure);
            return 1;
        },
        0);
}

const XLOPER12* xlhost_evaluate12(const char* formula)
{
    return guarded(
        [&]() -> const XLOPER12* {
            // Assigned only once the evaluation has succeeded, so a failure keeps the previous
            // value.
            control().evaluated12 = evaluated(formula);
            return &control().evaluated12;
        },
        static_cast<const XLOPER12*>(nullptr));
}

const XLOPER* xlhost_evaluate(const char* formula)
{
    return guarded(
        [&]() -> const XLOPER* {
            // The formula is calculated in the wide form here too, and only its result is
            // converted.
            control().evaluated = host::in_width<XLOPER>(evaluated(formula));
            return &control().evaluated;
        },
        static_cast<const XLOPER*>(nullptr));
}

int xlhost_run(const char* command, int* answer)
{
    return guarded(
        [&] {
            host::Entry registered = excel().registrations.function(command, 2);
            if (!registered)
                throw std::runtime_error(std::string("no command ") + command + " is registered");
            *answer = procedure_answer(registered->address);
            return 1;
        },
        0);
}

const char* xlhost_batch(const char* formula, const char* path, int workers, int* length, double* in_addin,
                         int* calculations, int* not_calculated)
{
    return guarded(
        [&]() -> const char* {
            // Must come before the cast to unsigned below, where -1 would turn into 4294967295
            // workers. Zero means the calling thread.
            if (workers < 0)
                throw std::invalid_argument("a batch runs on 0 or more worker threads, not " + std::to_string(workers));
            host::formula::Node parsed = host::formula::parse(formula);
            std::optional<std::string> input = host::system::read_file(path);
            // Tests whether the file could be read, not whether it holds anything: an empty file
            // is a valid batch, with no calculations for A1 and one for A:A.
            if (!input)
                throw std::runtime_error(std::string("cannot read ") + path);
            host::BatchRun run = host::run_batch(parsed, *input, excel().registrations, excel().allocations,
                                                 excel().escape, static_cast<unsigned>(workers));
            // Moved out of run, which ends with this call, so that the pointer answered stays
            // valid. The length is in bytes without the final null. The time is -1 for a formula
            // calculated line by line, and a break after 4 of 10 lines leaves 6 not calculated.
            control().batch_output = std::move(run.output);
            *length = static_cast<int>(control().batch_output.size());
            *in_addin = seconds_or_none(run.in_addin);
            *calculations = static_cast<int>(run.calculations);
            *not_calculated = static_cast<int>(run.calculations - run.calculated);
            return control().batch_output.c_str();
        },
        static_cast<const char*>(nullptr));
}

const char* xlhost_function_wizard(void)
{
    control().wizard = host::function_wizard(excel().registrations);
    return control().wizard.c_str();
}

const char* xlhost_error(void)
{
    return control().error.c_str();
}

int xlhost_call_count(void)
{
    auto held = excel().hold();
    return static_cast<int>(excel().records.calls.size());
}

void xlhost_call_info(int call, int* xlfn, int* wide, int* code, int* count)
{
    auto held = excel().hold();
    // A position outside the list gives zeros throughout. For a recorded call the count comes from
    // the list of the call's own width, so the wide flag tells which of the two argument functions
    // to ask.
    const host::Call* c = recorded_call(call);
    *xlfn = c ? c->xlfn : 0;
    *wide = c && c->wide ? 1 : 0;
    *code = c ? c->code : 0;
    *count = c ? static_cast<int>(c->wide ? c->args12.size() : c->args.size()) : 0;
}

const XLOPER* xlhost_call_argument(int call, int argument)
{
    auto held = excel().hold();
    const host::Call* c = recorded_call(call);
    // The pointer leads into the record, and the hold ends on return, so it is to be used before
    // the records change.
    return c ? item(c->args, argument) : nullptr;
}

const XLOPER12* xlhost_call_argument12(int call, int argument)
{
    auto held = excel().hold();
    const host::Call* c = recorded_call(call);
    return c ? item(c->args12, argument) : nullptr;
}

const XLOPER* xlhost_call_result(int call)
{
    auto held = excel().hold();
    const host::Call* c = recorded_call(call);
    // A call has its result in one width only; asking for the other gives null, not a member that
    // was never the answer.
    return c && !c->wide ? &c->result : nullptr;
}

const XLOPER12* xlhost_call_result12(int call)
{
    auto held = excel().hold();
    const host::Call* c = recorded_call(call);
    return c && c->wide ? &c->result12 : nullptr;
}

int xlhost_registration_count(void)
{
    return static_cast<int>(excel().registrations.all().size());
}

void xlhost_registration_info(int registration, double* id, int* active, int* thread_safe, int* call)
{
    // A copy of the list, which r points into; only numbers leave this function, so nothing refers
    // to it afterwards. The call is -1 for an unknown registration because 0 is a valid position.
    std::vector<host::Entry> all = excel().registrations.all();
    const host::Entry* r = item(all, registration);
    *id = r ? (*r)->id : 0;
    *active = r && (*r)->active ? 1 : 0;
    *thread_safe = r && (*r)->thread_safe ? 1 : 0;
    *call = r ? static_cast<int>((*r)->call) : -1;
}

int xlhost_alert_count(void)
{
    auto held = excel().hold();
    return static_cast<int>(excel().records.alerts.size());
}

const char* xlhost_alert(int alert)
{
    auto held = excel().hold();
    const std::string* text = item(excel().records.alerts, alert);
    return text ? text->c_str() : nullptr;
}

int xlhost_message_box_count(void)
{
    auto held = excel().hold();
    return static_cast<int>(excel().records.message_boxes.size());
}

void xlhost_message_box(int box, const char** text, const char** caption, unsigned* style, int* answer)
{
    auto held = excel().hold();
    const host::Box* b = item(excel().records.message_boxes, box);
    *text = b ? b->text.c_str() : nullptr;
    *caption = b ? b->caption.c_str() : nullptr;
    *style = b ? b->style : 0;
    *answer = b ? b->answer : 0;
}

int xlhost_dialog_count(void)
{
    auto held = excel().hold();
    return static_cast<int>(excel().records.dialogs.size());
}

const XLOPER* xlhost_dialog(int dialog)
{
    auto held = excel().hold();
    return item(excel().records.dialogs, dialog);
}

const char* xlhost_leaks(void)
{
    // The lines are appended, so the last report has to go first. An empty text means that there
    // was nothing to report.
    control().leaks.clear();
    for (const std::string& line : excel().allocations.report())
        control().leaks += line + "\n";
    return control().leaks.c_str();
}

void xlhost_set_version(int version)
{
    auto held = excel().hold();
    excel().script.version = version;
}

void xlhost_add_built_in(const char* name)
{
    excel().registrations.add_built_in(name);
}

void xlhost_set_return_code(int xlfn, int code)
{
    auto held = excel().hold();
    // Success is not stored but removes the entry: after 149=32, setting 149 to xlretSuccess ends
    // the forced failure.
    if (code == xlretSuccess)
        excel().script.return_codes.erase(xlfn);
    else
        excel().script.return_codes[xlfn] = code;
}

void xlhost_set_answer(int xlfn, const XLOPER* value)
{
    auto held = excel().hold();
    // Null withdraws the answer set for this function number.
    if (value)
        excel().script.answers[xlfn] = OPER(*value);
    else
        excel().script.answers.erase(xlfn);
}

void xlhost_press_escape_after(double seconds)
{
    // The cast is spelled out because fractional seconds do not convert implicitly to whole clock
    // ticks; what is less than a tick is cut off.
    excel().escape.press_after(
        std::chrono::duration_cast<host::Escape::clock::duration>(std::chrono::duration<double>(seconds)));
}

void xlhost_press_escape_at_poll(int poll)
{
    // Polls count from 1, so 0 and negative numbers mean the first; this also keeps a negative
    // number from wrapping in the cast.
    excel().escape.press_at_poll(static_cast<std::size_t>(std::max(poll, 1)));
}

void xlhost_press_escape(void)
{
    excel().escape.press();
}

void xlhost_escape_report(int* pressed, int* pending, double* after_first_call, double* time_to_return, int* polls,
                          int* polls_pending)
{
    // Taken once, so that the six answers describe the same moment. A time that is not known is
    // given as -1.
    host::Escape::Report report = excel().escape.report();
    *pressed = report.pressed ? 1 : 0;
    *pending = report.pending ? 1 : 0;
    *after_first_call = seconds_or_none(report.pressed_after_first_call);
    *time_to_return = seconds_or_none(report.time_to_return);
    *polls = static_cast<int>(report.polls);
    *polls_pending = static_cast<int>(report.polls_pending);
}

int xlhost_foreign_callback_count(void)
{
    auto held = excel().hold();
    return static_cast<int>(excel().records.foreign_callbacks);
}

void xlhost_answer_message_box(int answer)
{
    auto held = excel().hold();
    excel().script.message_box_answers.push_back(answer);
}

void xlhost_set_default_message_box_answer(int answer)
{
    auto held = excel().hold();
    excel().script.default_message_box_answer = answer;
}

void xlhost_answer_dialog(int ok, int count, const int* checks)
{
    host::DialogAnswer answer{ok != 0, {}};
    // The caller's array must hold count states, and count must not be negative; with 0 the
    // pointer may be null. Each state is reduced to checked or not, so 2 counts as checked.
    for (int state : std::span(checks, static_cast<std::size_t>(count)))
        answer.checks.push_back(state != 0);
    auto held = excel().hold();
    excel().script.dialog_answers.push_back(std::move(answer));
}

int xlhost_wide_call(const void* caller, int xlfn, int count, XLOPER12** opers, XLOPER12* result)
{
    // The answer is that of Excel::call itself, not the 1 or 0 of the guarded functions, and
    // xlhost_error() is not set here.
    return excel().call(caller, xlfn, count, opers, result);
}
