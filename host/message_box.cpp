/*
 * Sends a module's MessageBoxA calls to excel(). The replacement needs MessageBoxA's exact
 * signature and calling convention, because callers reach it through the same import entry.
 */
#include "host/message_box.h"

#include <windows.h>

#include "host/excel.h"
#include "host/import_patch.h"

namespace host {

namespace {

int WINAPI answer_message_box(HWND, LPCSTR text, LPCSTR caption, UINT style)
{
    return excel().message_box(text, caption, style);
}

}  // namespace

void redirect_message_boxes(system::module_handle module)
{
    patch_import(module, "USER32.dll", "MessageBoxA", reinterpret_cast<void*>(&answer_message_box));
}

}  // namespace host
