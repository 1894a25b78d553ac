#include "lumo/returned.h"

#include <new>

namespace lumo {

namespace {

const XLOPER12 out_of_memory = [] {
    XLOPER12 x{};
    x.xltype = xltypeErr;
    x.val.err = xlerrNum;
    return x;
}();

}  // namespace

XLOPER12* returned(OPER12&& value) noexcept
{
    auto* block = new (std::nothrow) OPER12(std::move(value));
    if (!block)
        return const_cast<XLOPER12*>(&out_of_memory);
    block->xltype |= xlbitDLLFree;
    return block;
}

}  // namespace lumo

extern "C" void LUMO_STDCALL xlAutoFree12(XLOPER12* value)
{
    if (!value || !(value->xltype & xlbitDLLFree))
        return;
    value->xltype &= ~xlbitDLLFree;
    delete static_cast<OPER12*>(value);
}
