// probe.xll: a small add-in for the stand-in's own tests, written straight
// against the C API. One function per type letter, and functions that
// misbehave on purpose: a leak, an xlFree of memory Excel never handed out, a
// crash. Its xlAutoOpen also registers a procedure that it does not export.
#include <windows.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "lumo/oper.h"

#define PROBE_EXPORT extern "C" __declspec(dllexport)

namespace {

int excel(int xlfn, XLOPER* result, std::initializer_list<const XLOPER*> args)
{
    std::vector<XLOPER*> pointers;
    for (const XLOPER* arg : args)
        pointers.push_back(const_cast<XLOPER*>(arg));
    return Excel4v(xlfn, result, static_cast<int>(pointers.size()), pointers.data());
}

void give_back(XLOPER& x)
{
    excel(xlFree, nullptr, {&x});
}

OPER module_text()
{
    XLOPER name;
    excel(xlGetName, &name, {});
    OPER copy(name);
    give_back(name);
    return copy;
}

struct Function {
    const char* procedure;
    const char* type_text;
    const char* function_text;
    const char* argument_text;
    const char* function_help;
    std::vector<const char*> argument_help;
    double macro_type = 1;
};

const Function functions[] = {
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
    {"probe_missing", "J", "PROBE.MISSING", "", "Is registered but not exported.", {}},
    {"probe_command", "", "PROBE.COMMAND", "", "", {}, 2},
};

OPER optional_text(const char* text)
{
    return *text ? OPER(text) : OPER();
}

void register_function(const OPER& module, const Function& f)
{
    std::vector<OPER> args{module,
                           OPER(f.procedure),
                           optional_text(f.type_text),
                           OPER(f.function_text),
                           optional_text(f.argument_text),
                           OPER(f.macro_type)};
    if (f.macro_type == 1) {
        args.insert(args.end(), {OPER("Probe"), OPER(), OPER("probe.chm!7"), OPER(f.function_help)});
        for (const char* help : f.argument_help)
            args.emplace_back(help);
    }
    std::vector<XLOPER*> pointers;
    for (OPER& arg : args)
        pointers.push_back(&arg);
    XLOPER id;
    Excel4v(xlfRegister, &id, static_cast<int>(pointers.size()), pointers.data());
}

}  // namespace

PROBE_EXPORT int LUMO_STDCALL xlAutoOpen()
{
    OPER module = module_text();
    for (const Function& f : functions)
        register_function(module, f);
    return 1;
}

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

PROBE_EXPORT short LUMO_STDCALL probe_not(short value)
{
    return value ? 0 : 1;
}

PROBE_EXPORT double LUMO_STDCALL probe_sum(double number, short little, std::int32_t big)
{
    return number + little + big;
}

PROBE_EXPORT double LUMO_STDCALL probe_weigh(std::int32_t a, double b, std::int32_t c, double d, double e)
{
    return a + 2 * b + 3 * c + 4 * d + 5 * e;
}

PROBE_EXPORT const char* LUMO_STDCALL probe_join(const char* first, const char* second)
{
    static std::string joined;
    joined = std::string(first) + second;
    return joined.c_str();
}

PROBE_EXPORT short LUMO_STDCALL probe_negate(short value)
{
    return static_cast<short>(-value);
}

PROBE_EXPORT std::int32_t LUMO_STDCALL probe_twice(std::int32_t value)
{
    return 2 * value;
}

PROBE_EXPORT std::int32_t LUMO_STDCALL probe_type(const XLOPER* value)
{
    return value->xltype;
}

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
    excel(xlGetName, &name, {});
    name.xltype |= xlbitXLFree;
    return &name;
}

PROBE_EXPORT std::int32_t LUMO_STDCALL probe_leak()
{
    XLOPER name;
    return excel(xlGetName, &name, {});
}

PROBE_EXPORT std::int32_t LUMO_STDCALL probe_bad_free()
{
    OPER own("never Excel's");
    return excel(xlFree, nullptr, {&own});
}

PROBE_EXPORT std::int32_t LUMO_STDCALL probe_crash()
{
    int* volatile nowhere = nullptr;
    return *nowhere;
}

PROBE_EXPORT std::int32_t LUMO_STDCALL probe_wide()
{
    auto callback =
        reinterpret_cast<MdCallBack12Proc>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(nullptr), "MdCallBack12")));
    if (!callback)
        return -1;
    XLOPER12 name;
    if (callback(xlGetName, 0, nullptr, &name) != xlretSuccess)
        return -2;
    std::int32_t length = name.val.str[0];
    XLOPER12* pointer = &name;
    callback(xlFree, 1, &pointer, nullptr);
    return length;
}

PROBE_EXPORT std::int32_t LUMO_STDCALL probe_box(const char* text)
{
    return MessageBoxA(nullptr, text, "Probe", MB_OKCANCEL);
}

// A dialog with one check box; its answer is shown in an alert.
PROBE_EXPORT int LUMO_STDCALL probe_command()
{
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
    excel(xlfDialogBox, &answer, {&table});
    std::string text = "Cancel";
    if (answer.xltype == xltypeMulti) {
        const OPER& result = static_cast<const OPER&>(answer);
        text = "OK row " + std::to_string(static_cast<int>(static_cast<double>(result(0, 6)))) + " check " +
               (static_cast<double>(result(1, 6)) != 0 ? "TRUE" : "FALSE");
    }
    give_back(answer);
    OPER alert(text.c_str());
    excel(xlcAlert, nullptr, {&alert});
    return 1;
}
