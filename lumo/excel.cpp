/*
 * Turns a failed call into Excel into an exception: any return code but success becomes a runtime
 * error with a fixed text. It also exports the host's version query.
 */
#include "lumo/excel.h"

#include <stdexcept>

#include "lumo/platform.h"

namespace lumo {

namespace {

const char* xlret_message(int code)
{
    switch (code) {
    case xlretAbort:
        return "Excel returned macro halted.";
    case xlretInvXlfn:
        return "Excel returned invalid function number.";
    case xlretInvCount:
        return "Excel returned invalid number of arguments.";
    case xlretInvXloper:
        return "Excel returned invalid OPER structure.";
    case xlretStackOvfl:
        return "Excel returned stack overflow.";
    case xlretFailed:
        return "Excel returned command failed.";
    case xlretUncalced:
        return "Excel returned uncalced cell.";
    case xlretNotThreadSafe:
        return "Excel returned not allowed during multi-threaded calc.";
    case xlretInvAsynchronousContext:
        return "Excel returned invalid asynchronous function handle.";
    case xlretNotClusterSafe:
        return "Excel returned not supported on cluster.";
    // The cases compare whole values, so a code that combines bits, such as xlretAbort with
    // xlretFailed (1 + 32 = 33), gets this text too.
    default:
        return "Excel returned an unknown error! This should never happen.";
    }
}

}  // namespace

void check_xlret(int code)
{
    // In call() this throws before owned is set, so the result holder does not hand xlFree the
    // record of a failed call.
    if (code != xlretSuccess)
        throw std::runtime_error(xlret_message(code));
}

}  // namespace lumo

// The host's version query, exported for the add-in's users as "_XLCallVer@0".
extern "C" int LUMO_STDCALL lumo_XLCallVer()
{
    return lumo::platform::xlcallver();
}
