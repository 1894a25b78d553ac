// xlhost.exe: the stand-in Excel on the command line. It loads an add-in as
// the add-in manager does, evaluates formulas, lists the registered functions,
// runs commands and batch runs, and answers dialogs and message boxes as told.
#include <fcntl.h>
#include <io.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "host/command_line.h"
#include "host/control.h"
#include "host/crash.h"
#include "host/system.h"
#include "host/value_text.h"

namespace {

constexpr int status_done = 0;
constexpr int status_failure = 1;
constexpr int status_usage = 2;

void script(const host::Options& options)
{
    xlhost::echo(!options.quiet);
    for (int answer : options.message_box_answers)
        xlhost::answer_message_box(answer);
    for (const host::DialogScript& dialog : options.dialog_answers) {
        if (dialog.ok)
            xlhost::answer_dialog_ok(dialog.checks);
        else
            xlhost::answer_dialog_cancel();
    }
    if (options.version)
        xlhost::set_version(*options.version);
    for (auto [xlfn, code] : options.return_codes)
        xlhost::set_return_code(xlfn, code);
    for (const std::string& name : options.built_ins)
        xlhost::add_built_in(name);
    if (options.escape_after)
        xlhost::press_escape_after(std::chrono::milliseconds(*options.escape_after));
    if (options.escape_at_poll)
        xlhost::press_escape_at_poll(*options.escape_at_poll);
}

// Texts are UTF-8 and may hold a null character.
void write(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
}

void print(const std::string& text)
{
    write(text + '\n');
}

// Calls an entry point; an answer of 0 is a failure the add-in reported.
bool entry(const char* name)
{
    if (xlhost::entry(name) != 0)
        return true;
    std::fprintf(stderr, "xlhost: %s answered 0\n", name);
    return false;
}

// A batch run's output, and with timing how long it took from reading the
// file to the last result's text, start-up and output left out; for a batch
// over column A:A also how long of that the add-in's call took. A batch that
// Esc stopped says how much it left.
std::string batch(const host::Action& action, unsigned workers, bool timing)
{
    const auto start = std::chrono::steady_clock::now();
    xlhost::BatchRun run = xlhost::batch_run(action.text, action.file, static_cast<int>(workers));
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (timing && run.in_addin)
        std::fprintf(stderr, "xlhost: batch of %s took %.4f s (the add-in's call %.4f s)\n", action.file.c_str(),
                     took.count(), *run.in_addin);
    else if (timing)
        std::fprintf(stderr, "xlhost: batch of %s took %.4f s\n", action.file.c_str(), took.count());
    if (run.not_calculated > 0)
        std::fprintf(stderr, "xlhost: Esc stopped the batch of %s: %d of %d calculations not made\n",
                     action.file.c_str(), run.not_calculated, run.calculations);
    return std::move(run.output);
}

// When Esc was pressed, how long the calls running then took to return, and
// how often the add-in asked whether it had been.
void report_escape()
{
    xlhost::EscapeReport escape = xlhost::escape_report();
    std::string text = "xlhost: Esc ";
    char figure[64];
    if (!escape.pressed) {
        text += "not pressed";
    }
    else {
        if (escape.after_first_call) {
            std::snprintf(figure, sizeof figure, "pressed %.4f s after the first call began", *escape.after_first_call);
            text += figure;
        }
        else {
            text += "pressed before any call";
        }
        if (escape.time_to_return) {
            std::snprintf(figure, sizeof figure, "; the call running then returned %.4f s later",
                          *escape.time_to_return);
            text += figure;
        }
        else {
            text += "; no call was running then";
        }
    }
    std::snprintf(figure, sizeof figure, "; xlAbort calls: %d (%d with the break pending)\n", escape.polls,
                  escape.polls_pending);
    std::fputs((text + figure).c_str(), stderr);
}

bool perform(const host::Action& action, unsigned workers, bool timing)
{
    switch (action.kind) {
    case host::Action::formula:
        print(host::cell_text(xlhost::evaluate12(action.text)));
        return true;
    case host::Action::list:
        std::fputs(xlhost::function_wizard().c_str(), stdout);
        return true;
    case host::Action::run: {
        int answer = xlhost::run(action.text);
        print(std::to_string(answer));
        if (answer == 0)
            std::fprintf(stderr, "xlhost: %s answered 0\n", action.text.c_str());
        return answer != 0;
    }
    case host::Action::batch:
        write(batch(action, workers, timing));
        return true;
    }
    return false;
}

// Leaks, and callbacks from threads Excel did not create, which a careful
// add-in never makes either.
bool report_leaks()
{
    std::vector<std::string> leaks = xlhost::leaks();
    for (const std::string& leak : leaks)
        std::fprintf(stderr, "xlhost: leak: %s\n", leak.c_str());
    const int foreign = xlhost::foreign_callbacks();
    if (foreign > 0)
        std::fprintf(stderr, "xlhost: %d callback%s from a thread Excel did not create, answered xlretFailed\n",
                     foreign, foreign == 1 ? "" : "s");
    return leaks.empty() && foreign == 0;
}

int session(const host::Options& options)
{
    script(options);
    xlhost::load(options.addin);
    bool ok = entry("xlAutoOpen");
    ok = entry("xlAutoAdd") && ok;
    for (const host::Action& action : options.actions)
        ok = perform(action, options.workers, options.timing) && ok;
    if (options.escape_after || options.escape_at_poll)
        report_escape();
    ok = entry("xlAutoRemove") && ok;
    ok = entry("xlAutoClose") && ok;
    xlhost::unload();
    std::fflush(stdout);
    if (options.leaks)
        ok = report_leaks() && ok;
    return ok ? status_done : status_failure;
}

}  // namespace

int main()
{
    host::report_crashes();
    // Lines end in a line feed alone, as the scripts that read them expect.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    host::Options options;
    try {
        options = host::parse_command_line(host::system::command_line_arguments());
    }
    catch (const std::exception& e) {
        std::fprintf(stderr, "xlhost: %s\n%s", e.what(), host::usage().c_str());
        return status_usage;
    }
    try {
        return session(options);
    }
    catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "xlhost: %s\n", e.what());
        return status_usage;
    }
}
