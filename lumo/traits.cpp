#include "lumo/traits.h"

#include <algorithm>
#include <array>
#include <atomic>

#include "lumo/platform.h"

namespace lumo {

namespace {

// The host executable and its wide callback, found on the first wide call that
// succeeds. Registration asks for it on Excel's main thread while the add-in
// opens, before any calculation thread calls the add-in; but calculation
// threads poll for Esc through it, and without a host that has the callback
// each looks again, so what it finds is kept atomically.
struct WideCallCache {
    std::atomic<void*> module{nullptr};
    std::atomic<MdCallBack12Proc> callback{nullptr};
};

WideCallCache& wide_call_cache()
{
    static WideCallCache cache;
    return cache;
}

MdCallBack12Proc wide_callback()
{
    WideCallCache& cache = wide_call_cache();
    if (!cache.callback) {
        cache.module = platform::executable_module();
        if (void* module = cache.module)
            cache.callback = reinterpret_cast<MdCallBack12Proc>(platform::find_procedure(module, "MdCallBack12"));
    }
    return cache.callback;
}

// Lays the listed arguments out as the array the array-form call takes.
template <class X>
int call_listed(int xlfn, X* result, std::initializer_list<X*> opers)
{
    std::array<X*, limits<X>::maxargs> array{};
    std::copy(opers.begin(), opers.end(), array.begin());
    return traits<X>::Excelv(xlfn, result, static_cast<int>(opers.size()), array.data());
}

}  // namespace

bool has_wide_callback()
{
    return wide_callback() != nullptr;
}

int traits<XLOPER>::Excelv(int xlfn, XLOPER* result, int count, XLOPER** opers)
{
    return platform::excel4v(xlfn, result, count, opers);
}

int traits<XLOPER>::Excel(int xlfn, XLOPER* result, std::initializer_list<XLOPER*> opers)
{
    std::size_t count = opers.size();
    ensure(count <= limits<XLOPER>::maxargs);
    return call_listed(xlfn, result, opers);
}

int traits<XLOPER12>::Excelv(int xlfn, XLOPER12* result, int count, XLOPER12** opers)
{
    MdCallBack12Proc callback = wide_callback();
    if (!callback)
        return xlretFailed;
    return callback(xlfn, count, opers, result);
}

int traits<XLOPER12>::Excel(int xlfn, XLOPER12* result, std::initializer_list<XLOPER12*> opers)
{
    std::size_t count = opers.size();
    ensure(count <= limits<XLOPER12>::maxargs);
    return call_listed(xlfn, result, opers);
}

}  // namespace lumo
