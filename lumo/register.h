// Add-in objects, their process-wide lists, and registering descriptions with
// Excel and unregistering them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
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

// Whether Excel lacks the function that a probe formula calls: Excel
// evaluates a formula that calls a function it does not know to #NAME?. A
// return code that fails the evaluation is taken for a missing function too,
// as it is in every Excel before the one that brought the function: registered
// where Excel has it after all, the add-in's function is only passed over,
// since a formula calls Excel's own function by that name, whereas one left
// out where Excel lacks it leaves the user's formulas at #NAME?.
template <class X>
bool excel_answers_name_error(const std::string& probe)
{
    XOPER<X> formula = text<X>(probe.c_str());
    XResult<X> answer;
    if (traits<X>::Excel(xlfEvaluate, &answer.x, {as_record(formula)}) != xlretSuccess)
        return true;
    answer.owned = carries_memory(answer.x);
    return answer.x.xltype == xltypeErr && answer.x.val.err == xlerrName;
}

// Excel's answers to the probes while the add-in opens, so that each probe is
// asked once however many descriptions, of either width, share it.
class ProbeAnswers {
public:
    // A probe that a registered description carries is not asked: Excel lacks
    // the function, and the formula would call the add-in's own.
    void note_registered(const std::string& probe) { lacks_[probe] = true; }

    template <class X>
    bool excel_lacks(const std::string& probe)
    {
        auto known = lacks_.find(probe);
        if (known == lacks_.end())
            known = lacks_.emplace(probe, excel_answers_name_error<X>(probe)).first;
        return known->second;
    }

private:
    std::map<std::string, bool> lacks_;
};

// Whether Unregister has a registration to end: a description that goes only
// where Excel lacks its function has one only when an opening registered it.
template <class X>
bool has_registration(const XArgs<X>& args)
{
    return registers_with_excel(args) && (args.probe().empty() || args.presence() == XArgs<X>::Presence::registered);
}

// Registers one description: TRUE for one that is not registered (a topic, or
// a function left to Excel's own), the register id on success; on failure,
// after Excel's alert, the error Excel answered, or #VALUE! when its return
// code failed the call (the result is then not Excel's).
template <class X>
XOPER<X> Register(XArgs<X>& args)
{
    if (!args.build_failure().empty())
        throw std::runtime_error(args.build_failure());
    XOPER<X> result(true);
    if (!registers_with_excel(args) || args.presence() == XArgs<X>::Presence::left_to_excel)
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
    args.set_presence(XArgs<X>::Presence::registered);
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
            if (!lumo::has_registration(*args))
                continue;
            if (static_cast<double>(lumo::Unregister(*args)) == 0)
                return 0;
            args->set_presence(lumo::XArgs<X>::Presence::unregistered);
        }
        return 1;
    }

    // Forgets what openings registered or left to Excel: Excel unloads an add-in
    // that it has closed, and its registrations go with it, but the module may
    // stay loaded (its idle workers hold it) and be opened again.
    static void Forget()
    {
        for (lumo::XArgs<X>* args : List())
            args->set_presence(lumo::XArgs<X>::Presence::unregistered);
    }

    // Notes the probes of the descriptions registered now, before LeaveToExcel
    // asks about the others (an opening after an opening without a removal).
    static void NoteRegistered(lumo::ProbeAnswers& answers)
    {
        for (const lumo::XArgs<X>* args : List()) {
            if (!args->probe().empty() && args->presence() == lumo::XArgs<X>::Presence::registered)
                answers.note_registered(args->probe());
        }
    }

    // Decides, for each description that Register would register only where
    // Excel lacks its function, whether to leave it to Excel's own; asks Excel
    // through the answers, and leaves one registered already as it is.
    static void LeaveToExcel(lumo::ProbeAnswers& answers, bool leave_twins = false)
    {
        using Presence = typename lumo::XArgs<X>::Presence;
        for (lumo::XArgs<X>* args : List()) {
            if (args->probe().empty() || args->presence() == Presence::registered || (leave_twins && has_twin(*args)))
                continue;
            args->set_presence(answers.excel_lacks<X>(args->probe()) ? Presence::unregistered
                                                                     : Presence::left_to_excel);
        }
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
