// The stand-in Excel: answers the C API calls of both widths, records them,
// and follows the scripted answers that tests and the command line set.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "host/allocations.h"
#include "host/registrations.h"
#include "lumo/oper.h"

namespace host {

// One call into the stand-in, with deep copies of its arguments and its answer
// in the call's own width.
struct Call {
    int xlfn = 0;
    bool wide = false;
    int code = xlretSuccess;
    std::vector<OPER> args;
    OPER result;
    std::vector<OPER12> args12;
    OPER12 result12;
};

// A message box the add-in showed, and the answer it got.
struct Box {
    std::string text;
    std::string caption;
    unsigned style = 0;
    int answer = 0;
};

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

struct Records {
    std::vector<Call> calls;
    std::vector<std::string> alerts;
    std::vector<Box> message_boxes;
    std::vector<OPER> dialogs;
};

class Excel {
public:
    // The C API call, from code in the caller module; the answer's memory is
    // tracked until the caller gives it back with xlFree.
    int call(const void* caller, int xlfn, int count, XLOPER** opers, XLOPER* result);
    int call(const void* caller, int xlfn, int count, XLOPER12** opers, XLOPER12* result);

    // The add-in's MessageBoxA: recorded and answered as scripted.
    int message_box(const char* text, const char* caption, unsigned style);

    // Forgets every record, registration, script and tracked block.
    void reset();

    // Prints each alert, message box and dialog on the standard error stream as it happens.
    bool echo = false;

    Script script;
    Records records;
    Registrations registrations;
    Allocations allocations;

private:
    template <class X>
    int respond(const void* caller, int xlfn, int count, X** opers, X* result);
};

Excel& excel();

// "xlfRegister" for 149 and the other function numbers the stand-in knows.
std::string function_name(int xlfn);

}  // namespace host
