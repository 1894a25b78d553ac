// fallback.xll: an add-in on the framework for the tests that drive it through
// the stand-in. FALLBACK.TEST, in both widths, is registered only where Excel
// has no function of its own by that name; FALLBACK.ALWAYS everywhere.
#include "lumo/register.h"

namespace {

double next(double number)
{
    return number + 1;
}

template <class X>
lumo::XArgs<X> fallback_test(const char* procedure)
{
    return lumo::XArgs<X>("B", procedure, "FALLBACK.TEST")
        .AddArg("B", "Number", "is a number")
        .OnlyWhereExcelLacks("=FALLBACK.TEST(1)")
        .Category("Fallback")
        .FunctionHelp("Returns the number plus 1, where Excel lacks a function of its own by this name.")
        .Documentation("Returns the number plus 1. Registered only where Excel lacks FALLBACK.TEST.", "");
}

AddIn narrow_test(fallback_test<XLOPER>("fallback_test"));
AddIn12 wide_test(fallback_test<XLOPER12>("fallback_test12"));
AddIn always(lumo::XArgs<XLOPER>("B", "fallback_always", "FALLBACK.ALWAYS")
                 .AddArg("B", "Number", "is a number")
                 .Category("Fallback")
                 .FunctionHelp("Returns the number plus 1, in every Excel."));

}  // namespace

extern "C" double LUMO_STDCALL fallback_test(double number)
{
    return next(number);
}

extern "C" double LUMO_STDCALL fallback_test12(double number)
{
    return next(number);
}

extern "C" double LUMO_STDCALL fallback_always(double number)
{
    return next(number);
}
