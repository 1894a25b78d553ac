// The command line of xlhost.exe: the add-in, what to do with it, in order,
// how the stand-in answers on the user's behalf, and on how many threads it
// calculates.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace host {

struct Action {
    enum Kind { formula, list, run, batch } kind;
    std::string text;  // the formula or the command text
    std::string file;  // batch input
};

struct DialogScript {
    bool ok = false;
    std::vector<int> checks;  // the check boxes' states, nonzero for checked
};

struct Options {
    std::string addin;
    std::vector<Action> actions;
    std::vector<int> message_box_answers;
    std::vector<DialogScript> dialog_answers;
    std::optional<int> version;
    std::vector<std::pair<int, int>> return_codes;  // function number, return code
    std::vector<std::string> built_ins;             // the functions Excel has built in, by name
    unsigned workers = 0;                           // batch runs' worker threads; 0 for the main thread
    bool leaks = false;
    bool quiet = false;
    bool timing = false;  // how long each batch run took, on stderr
    // When Esc is pressed: milliseconds after the first call of a worksheet
    // function begins, or at the xlAbort call of that number (from 1).
    std::optional<int> escape_after;
    std::optional<int> escape_at_poll;
};

// The arguments in UTF-8; throws std::invalid_argument for a command line
// that does not fit usage().
Options parse_command_line(const std::vector<std::string>& args);

std::string usage();

}  // namespace host
