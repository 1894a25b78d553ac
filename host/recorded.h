// What the stand-in records of a call and of a message box. XLCALL32.dll
// keeps these records and the control interface hands out copies of them.
#pragma once

#include <string>
#include <vector>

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

}  // namespace host
