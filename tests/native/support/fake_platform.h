// A stand-in for Excel, the message box and the registry behind lumo/platform.h,
// for the native test programs. Every test starts from reset().
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "lumo/oper.h"

namespace fake {

struct Call {
    int xlfn;
    std::vector<OPER> args;  // deep copies of the narrow arguments
};

struct Box {
    std::string text;
    std::string caption;
    unsigned style;
};

struct RegistryValue {
    std::uint32_t type;
    std::vector<unsigned char> data;
};

struct Platform {
    // Narrow calls: answer fills the result and gives the return code. By
    // default every call succeeds with an empty result.
    std::function<int(int xlfn, XLOPER* result, int count, XLOPER** opers)> answer;
    std::vector<Call> calls;
    int version = 0x0C00;
    // Wide calls: with no callback the host has no MdCallBack12.
    MdCallBack12Proc callback12 = nullptr;
    int lookups12 = 0;
    // Message boxes: the scripted answers are used in turn, then answer_box.
    std::vector<Box> boxes;
    int answer_box = 1;
    // The most message boxes ever open at once.
    int most_boxes_open = 0;
    // The registry, by "subkey\\value"; create_key_status fails key creation.
    std::map<std::string, RegistryValue> registry;
    long create_key_status = 0;
};

Platform& platform();
void reset();

// A counted string that the fake hands out as if Excel had allocated it; xlFree
// gives it back. outstanding() counts what was never given back.
char* excel_string(const std::string& text);
// The same for an array, given as a copy of a value (numbers, texts, empties).
XLOPER excel_array(const OPER& value);
int outstanding();

}  // namespace fake
