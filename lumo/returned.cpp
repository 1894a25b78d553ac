#include "lumo/returned.h"

#include <new>

namespace lumo {

namespace {

constexpr XLOPER12 logical(bool b)
{
    XLOPER12 x{};
    x.xltype = xltypeBool;
    x.val.xbool = b;
    return x;
}

constexpr XLOPER12 error(int code)
{
    XLOPER12 x{};
    x.xltype = xltypeErr;
    x.val.err = code;
    return x;
}

const XLOPER12 logicals[] = {logical(false), logical(true)};
const XLOPER12 errors[] = {error(xlerrNull), error(xlerrDiv0), error(xlerrValue), error(xlerrRef),
                           error(xlerrName), error(xlerrNum),  error(xlerrNA)};

const XLOPER12 out_of_memory = error(xlerrNum);

XLOPER12* constant(const XLOPER12& x)
{
    return const_cast<XLOPER12*>(&x);
}

const XLOPER12* constant_for(const XLOPER12& value)
{
    if (value.xltype == xltypeBool)
        return &logicals[value.val.xbool ? 1 : 0];
    if (value.xltype == xltypeErr) {
        for (const XLOPER12& e : errors) {
            if (e.val.err == value.val.err)
                return &e;
        }
    }
    return nullptr;
}

}  // namespace

XLOPER12* returned(OPER12&& value) noexcept
{
    if (const XLOPER12* shared = constant_for(value))
        return constant(*shared);
    auto* block = new (std::nothrow) OPER12(std::move(value));
    if (!block)
        return constant(out_of_memory);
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
