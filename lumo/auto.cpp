// The entry points through which Excel opens, closes, adds and removes the
// add-in. Every failure is caught here, shown in Excel's alert and answered
// with 0: no exception reaches Excel.
#include "lumo/auto.h"

#include <stdexcept>
#include <string>

#include "lumo/excel.h"
#include "lumo/platform.h"
#include "lumo/register.h"

using lumo::Add;
using lumo::Auto;
using lumo::Close;
using lumo::Open;
using lumo::OpenAfter;
using lumo::Remove;
using lumo::RemoveBefore;

namespace {

constexpr int excel2007 = 0x0C00;

bool has_wide_interface()
{
    return lumo::platform::xlcallver() >= excel2007;
}

// From Excel 2007 on, with the wide callback at hand, a function with a wide
// twin is registered in its wide form only: registered in both, it would be
// listed twice in the function wizard, and which of the two a formula calls
// is not documented. Otherwise every narrow description is registered.
bool registers_wide()
{
    return has_wide_interface() && lumo::has_wide_callback();
}

// Asks Excel, before anything is registered, which functions it has of its
// own among those the add-in registers only where Excel lacks them: one
// question per probe, whichever widths share it.
void leave_to_excel_what_it_has(bool wide)
{
    lumo::ProbeAnswers answers;
    AddIn::NoteRegistered(answers);
    AddIn12::NoteRegistered(answers);
    AddIn::LeaveToExcel(answers, wide);
    if (wide)
        AddIn12::LeaveToExcel(answers);
}

int report(const char* what)
{
    try {
        std::string text(what);
        if (text.size() > lumo::limits<XLOPER>::maxchars)
            text.resize(lumo::limits<XLOPER>::maxchars);
        OPER message(text.c_str());
        lumo::Excel(xlcAlert, message);
    }
    catch (...) {
        // The alert itself failed: the entry point still answers 0.
    }
    return 0;
}

template <class Steps>
int entry_point(Steps steps)
{
    try {
        steps();
        return 1;
    }
    catch (const std::exception& e) {
        return report(e.what());
    }
    catch (...) {
        return report("An unexpected failure occurred.");
    }
}

}  // namespace

extern "C" int LUMO_STDCALL xlAutoOpen()
{
    return entry_point([] {
        ensure(Auto<Open>::Call());
        const bool wide = registers_wide();
        leave_to_excel_what_it_has(wide);
        ensure(AddIn::Register(wide));
        if (wide)
            ensure(AddIn12::Register());
        ensure(Auto<OpenAfter>::Call());
    });
}

extern "C" int LUMO_STDCALL xlAutoClose()
{
    return entry_point([] {
        ensure(Auto<Close>::Call());
        AddIn::Forget();
        AddIn12::Forget();
    });
}

extern "C" int LUMO_STDCALL xlAutoAdd()
{
    return entry_point([] { ensure(Auto<Add>::Call()); });
}

extern "C" int LUMO_STDCALL xlAutoRemove()
{
    return entry_point([] {
        ensure(Auto<RemoveBefore>::Call());
        const bool wide = registers_wide();
        if (wide)
            ensure(AddIn12::Unregister());
        ensure(AddIn::Unregister(wide));
        ensure(Auto<Remove>::Call());
    });
}
