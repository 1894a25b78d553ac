/*
 * Turns the program's arguments into one Options value and runs nothing itself. parse_command_line
 * goes through the arguments once from left to right and hands each option's text to a small
 * converter, which returns a typed value or throws std::invalid_argument with a message naming the
 * option. Actions are kept in the order given. Checks that need the whole line, such as a worker
 * count without a batch, wait until the loop is over, so options may stand before or after what
 * they apply to.
 */
#include "host/command_line.h"

#include <stdexcept>

namespace host {

namespace {

// Base 0 lets the prefix choose the notation: "0x0C00" gives 3072, "32" gives 32, and a leading
// zero means octal, so "010" gives 8.
int number(const std::string& text, const std::string& option)
{
    // stoi throws invalid_argument when there are no digits and out_of_range when the value does
    // not fit an int. Both derive from logic_error, so both end in the one message below.
    try {
        std::size_t used = 0;
        int n = std::stoi(text, &used, 0);
        // stoi stops at the first character it cannot use: for "12ab" used is 2 and the size 4, so
        // the text falls through to the throw instead of passing as 12.
        if (used == text.size())
            return n;
    }
    catch (const std::logic_error&) {
    }
    throw std::invalid_argument(option + ": not a number: " + text);
}

// The two words stand for the Windows answers IDOK (1) and IDCANCEL (2); another button is given
// by its number, such as 6 for IDYES.
int message_box_answer(const std::string& text)
{
    if (text == "ok")
        return 1;
    if (text == "cancel")
        return 2;
    return number(text, "--message-box");
}

// "cancel", "ok" or "ok:" with the check boxes' states, such as ok:1,0,1.
DialogScript dialog_answer(const std::string& text)
{
    if (text == "cancel")
        return {false, {}};
    if (text == "ok")
        return {true, {}};
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    if (text.rfind("ok:", 0) != 0)
        throw std::invalid_argument("--dialog: expected cancel, ok or ok:STATES, found " + text);
    DialogScript script{true, {}};
    std::string states = text.substr(3);
    std::size_t start = 0;
    // For "ok:1,0,1" states is "1,0,1": the commas at 1 and 3 yield 1 and 0, and start ends at 4.
    for (std::size_t comma; (comma = states.find(',', start)) != std::string::npos; start = comma + 1)
        script.checks.push_back(number(states.substr(start, comma - start), "--dialog"));
    // The last state has no comma after it, so the loop leaves it for here. After a bare "ok:" or
    // a trailing comma the rest is empty, which number() refuses.
    script.checks.push_back(number(states.substr(start), "--dialog"));
    return script;
}

// Excel calculates on up to 1024 threads.
constexpr int most_workers = 1024;

// Zero is refused because Options keeps 0 for the main thread, the state without this option. The
// lower bound also means that the cast never sees a negative number.
unsigned workers(const std::string& text)
{
    int n = number(text, "--threads");
    if (n < 1 || n > most_workers)
        throw std::invalid_argument("--threads: expected 1 to " + std::to_string(most_workers) + " threads, found " +
                                    text);
    return static_cast<unsigned>(n);
}

// The last parameter only completes the message, as in "--escape-at-poll: expected 1 or more
// polls, found 0".
int at_least(int least, const std::string& text, const std::string& option, const char* what)
{
    int n = number(text, option);
    if (n < least)
        throw std::invalid_argument(option + ": expected " + std::to_string(least) + " or more " + what + ", found " +
                                    text);
    return n;
}

bool has_batch(const std::vector<Action>& actions)
{
    for (const Action& action : actions) {
        if (action.kind == Action::batch)
            return true;
    }
    return false;
}

// Splits at the first equals sign, so "149=32" gives {149, 32}. An empty side, as in "=32", fails
// in number(). The braces evaluate from left to right, so a bad function number is reported before
// a bad code.
std::pair<int, int> return_code(const std::string& text)
{
    std::size_t equals = text.find('=');
    if (equals == std::string::npos)
        throw std::invalid_argument("--fail: expected FUNCTION=CODE, found " + text);
    return {number(text.substr(0, equals), "--fail"), number(text.substr(equals + 1), "--fail")};
}

// NAME[,NAME...], each name one or more characters.
std::vector<std::string> built_in_names(const std::string& text)
{
    std::vector<std::string> names;
    std::size_t start = 0;
    // "A,B" adds A here and B after the loop, so the list has at least one entry even for an empty
    // text.
    for (std::size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1)
        names.push_back(text.substr(start, comma - start));
    names.push_back(text.substr(start));
    // Empty names come from an empty text, a doubled comma or a comma at either end; one of them
    // refuses the whole option.
    for (const std::string& name : names) {
        if (name.empty())
            throw std::invalid_argument("--built-in: expected NAME[,NAME...], found " + text);
    }
    return names;
}

}  // namespace

// An option with a single value overwrites what an earlier use of it set, while the repeatable
// ones append to their lists.
Options parse_command_line(const std::vector<std::string>& args)
{
    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // Bound before value() moves i on, so arg still names the option, not its value, in the
        // messages.
        const std::string& arg = args[i];
        // Takes the next argument whatever it looks like, so a value may itself begin with two
        // hyphens. Moving i here makes the loop's own step continue after the value.
        auto value = [&]() -> const std::string& {
            if (i + 1 == args.size())
                throw std::invalid_argument(arg + " needs a value");
            return args[++i];
        };
        if (arg == "--list")
            options.actions.push_back({Action::list, {}, {}});
        else if (arg == "--run")
            options.actions.push_back({Action::run, value(), {}});
        else if (arg == "--batch") {
            // FILE comes before FORMULA on the command line, but Action holds the formula text
            // before the file. Reading the file name first keeps the two calls of value() in
            // command line order.
            std::string file = value();
            options.actions.push_back({Action::batch, value(), file});
        }
        else if (arg == "--message-box")
            options.message_box_answers.push_back(message_box_answer(value()));
        else if (arg == "--dialog")
            options.dialog_answers.push_back(dialog_answer(value()));
        else if (arg == "--version")
            options.version = number(value(), arg);
        else if (arg == "--fail")
            options.return_codes.push_back(return_code(value()));
        else if (arg == "--built-in") {
            std::vector<std::string> names = built_in_names(value());
            options.built_ins.insert(options.built_ins.end(), names.begin(), names.end());
        }
        else if (arg == "--threads")
            options.workers = workers(value());
        else if (arg == "--leaks")
            options.leaks = true;
        else if (arg == "--quiet")
            options.quiet = true;
        else if (arg == "--timing")
            options.timing = true;
        else if (arg == "--escape-after")
            options.escape_after = at_least(0, value(), arg, "milliseconds");
        else if (arg == "--escape-at-poll")
            options.escape_at_poll = at_least(1, value(), arg, "polls");
        else if (arg.rfind("--", 0) == 0)
            throw std::invalid_argument("unknown option " + arg);
        else if (options.addin.empty())
            options.addin = arg;
        else
            options.actions.push_back({Action::formula, arg, {}});
    }
    if (options.addin.empty())
        throw std::invalid_argument("no add-in given");
    // Above 0 only if --threads was given.
    if (options.workers > 0 && !has_batch(options.actions))
        throw std::invalid_argument("--threads applies to --batch, and there is none");
    return options;
}

// The text is written by hand beside the parser: a new option, or a change of most_workers, has to
// be repeated here.
std::string usage()
{
    return "usage: xlhost.exe [options] ADDIN [ACTION...]\n"
           "Loads the add-in, calls xlAutoOpen and xlAutoAdd, runs the actions in order,\n"
           "then calls xlAutoRemove and xlAutoClose and unloads it.\n"
           "actions:\n"
           "  FORMULA                evaluate a formula and print its value, an array's\n"
           "                         rows on lines and its columns separated by tabs\n"
           "  --list                 print the registered functions as Excel's function\n"
           "                         wizard shows them, then the registered commands\n"
           "  --run COMMAND          run a registered command, such as ALERT.FILTER, and\n"
           "                         print its answer\n"
           "  --batch FILE FORMULA   evaluate the formula for every line of FILE, the line\n"
           "                         standing for cell A1; one result per line. A formula\n"
           "                         with column A:A instead is evaluated once, A:A\n"
           "                         standing for all lines as one array; one line per row\n"
           "Formulas, texts, files and output are UTF-8.\n"
           "options:\n"
           "  --message-box ANSWER   answer the next message box: ok, cancel or a number\n"
           "                         (repeatable, in turn; later boxes are answered ok)\n"
           "  --dialog ANSWER        answer the next dialog: cancel, ok, or ok:STATES with\n"
           "                         the check boxes' states, such as ok:1,0,1 (repeatable;\n"
           "                         later dialogs are cancelled)\n"
           "  --version N            answer XLCallVer with N, such as 0x0B00 (default 0x0C00)\n"
           "  --fail FUNCTION=CODE   make a function number answer a return code, such as\n"
           "                         149=32 for xlfRegister answering xlretFailed\n"
           "  --built-in NAME[,NAME...]\n"
           "                         Excel has these functions built in: a call of one\n"
           "                         answers \"NAME (built in)\", whatever an add-in\n"
           "                         registers by that name (repeatable)\n"
           "  --threads N            calculate batch runs on N worker threads (1 to 1024)\n"
           "                         when all of the formula's functions are thread-safe;\n"
           "                         the results stay in input order\n"
           "  --leaks                print what was not given back with xlFree, or was freed\n"
           "                         without being handed out; exit 1 if anything was\n"
           "  --quiet                do not echo alerts, message boxes and dialogs on stderr\n"
           "  --timing               print how long each batch run took on stderr\n"
           "  --escape-after MS      press Esc MS milliseconds after the first call of a\n"
           "                         worksheet function begins: a break is pending from\n"
           "                         then on, xlAbort answers TRUE and batches stop\n"
           "  --escape-at-poll N     press Esc at the add-in's N-th xlAbort call\n"
           "                         (either prints the time from the press to the return\n"
           "                         of the call running then, and the xlAbort calls)\n"
           "exit status: 0 done, 1 the add-in reported a failure (an entry point or command\n"
           "answered 0) or leaked, 2 bad command line, formula or add-in, 3 the add-in crashed\n";
}

}  // namespace host
