// The one call into Excel that an interruption makes, apart from the rest so that what matches without Excel
// (the step budget's benchmarks) links without it.
#include "lumo/interruption.h"
#include "lumo/traits.h"

namespace lumo {

namespace {

template <class X>
bool break_pending_in() noexcept
{
    X result;
    result.xltype = xltypeNil;
    return traits<X>::Excel(xlAbort, &result, {}) == xlretSuccess && result.xltype == xltypeBool && result.val.xbool;
}

}  // namespace

// The wide callback where there is one, since a calculation thread calls Excel through it.
bool excel_break_pending() noexcept
{
    return has_wide_callback() ? break_pending_in<XLOPER12>() : break_pending_in<XLOPER>();
}

}  // namespace lumo
