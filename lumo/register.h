// Add-in objects, their process-wide lists, and registering descriptions with
// Excel and unregistering them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "lumo/args.h"
#include "lumo/excel.h"

namespace lumo {

// Only worksheet functions and macro commands are registered with Excel.
template <class X>
bool registers_with_excel(const XArgs<X>& args)
{
    return is_macro_type(args[5], 1) || is_macro_type(args[5], 2);
}

// Registers one description: TRUE for one that is not registered, the register
// id on success; on failure, after Excel's alert, the error Excel answered, or
// #VALUE! when its return code failed the call (the result is then not
// Excel's).
template <class X>
XOPER<X> Register(XArgs<X>& args)
{
    if (!args.build_failure().empty())
        throw std::runtime_error(args.build_failure());
    XOPER<X> result(true);
    if (!registers_with_excel(args))
        return result;
    X x = result;
    int count = static_cast<int>(args.size());
    int code = traits<X>::Excelv(xlfRegister, &x, count, args.pointers());
    if (carries_memory(x))
        give_back(x);
    ensure(x.xltype != xltypeStr && x.xltype != xltypeMulti);
    if (code != xlretSuccess || x.xltype == xltypeErr) {
        XOPER<X> message =
            Excel(xlfConcatenate, args[1], text<X>(": failed to register.\nDid you forget #pragma LUMOEXPORT?")).value();
        Excel(xlcAlert, message);
        return code != xlretSuccess ? XOPER<X>(xlerr{xlerrValue}) : XOPER<X>(x);
    }
    ensure(x.xltype == xltypeNum);
    return XOPER<X>(x);
}

// Unregisters one description and answers Excel's answer; a failure is shown
// in Excel's alert and answered with what the result held by then.
template <class X>
XOPER<X> Unregister(const XArgs<X>& args)
{
    XOPER<X> result;
    try {
        XOPER<X> path = Excel<X>(xlGetName).value();
        XOPER<X> id = Excel(xlfRegisterId, path, args[1]).value();
        result = Excel(xlfUnregister, id).value();
        XArgs<X> hidden(args);
        hidden[5] = 0.0;
        Register(hidden);
    }
    catch (const std::exception&) {
        XOPER<X> message = Excel(xlfConcatenate, args[1], text<X>(": failed to unregister.\n")).value();
        Excel(xlcAlert, message);
    }
    return result;
}

struct framework_command {};

// Whether two descriptions of either width name the same worksheet function
// or command.
template <class X, class Y>
bool same_function(const XArgs<X>& a, const XArgs<Y>& b)
{
    if (!registers_with_excel(a) || !registers_with_excel(b))
        return false;
    auto s = text_view(a[3]);
    auto t = text_view(b[3]);
    return std::equal(s.begin(), s.end(), t.begin(), t.end(), [](auto c, auto d) {
        return static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<decltype(c)>>(c)) ==
               static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<decltype(d)>>(d));
    });
}

}  // namespace lumo

// Owns one description and enters it in the list of its width at construction;
// add-in objects are defined at namespace scope.
template <class X>
class XAddIn {
public:
    using xchar = typename lumo::traits<X>::xchar;

    explicit XAddIn(const lumo::XArgs<X>& args) : args_(args)
    {
        List().insert(List().end() - framework_entries(), &args_);
    }

    // One of the framework's own commands. They follow the add-in's
    // descriptions in the list, whichever translation unit is initialised first.
    XAddIn(lumo::framework_command, const xchar* procedure, const xchar* command_text) : args_(procedure, command_text)
    {
        List().push_back(&args_);
        ++framework_entries();
    }

    XAddIn(const XAddIn&) = delete;
    XAddIn& operator=(const XAddIn&) = delete;

    static std::vector<lumo::XArgs<X>*>& List()
    {
        static std::vector<lumo::XArgs<X>*> list;
        return list;
    }

    // Registers every description in list order but those that have a twin in
    // the other width's list, when twins are left to the other width; 0 at the
    // first failure.
    static int Register(bool leave_twins = false)
    {
        std::vector<lumo::XArgs<X>*> snapshot = List();
        for (lumo::XArgs<X>* args : snapshot) {
            if (leave_twins && has_twin(*args))
                continue;
            if (static_cast<double>(lumo::Register(*args)) == 0)
                return 0;
        }
        return 1;
    }

    // Unregisters what Register registers, in list order; 0 at the first failure.
    static int Unregister(bool leave_twins = false)
    {
        for (lumo::XArgs<X>* args : List()) {
            if (leave_twins && has_twin(*args))
                continue;
            if (lumo::registers_with_excel(*args) && static_cast<double>(lumo::Unregister(*args)) == 0)
                return 0;
        }
        return 1;
    }

    // Whether the other width describes the same function.
    static bool has_twin(const lumo::XArgs<X>& args)
    {
        using Other = std::conditional_t<std::is_same_v<X, XLOPER>, XLOPER12, XLOPER>;
        const auto& others = XAddIn<Other>::List();
        return std::any_of(others.begin(), others.end(),
                           [&](const lumo::XArgs<Other>* other) { return lumo::same_function(args, *other); });
    }

private:
    static std::size_t& framework_entries()
    {
        static std::size_t count = 0;
        return count;
    }

    lumo::XArgs<X> args_;
};

using AddIn = XAddIn<XLOPER>;
using AddIn12 = XAddIn<XLOPER12>;
