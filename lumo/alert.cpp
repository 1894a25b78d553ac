#include <mutex>

#include "lumo/alert_level.h"
#include "lumo/platform.h"

namespace lumo {

Reg::Setting<std::uint32_t> lumo_alert_level(Reg::win32::HKEY_CURRENT_USER, "Software\\Corvane\\lumo", "lumo_alert_level",
                                             LUMO_ALERT_ERROR | LUMO_ALERT_WARNING);

namespace {

constexpr unsigned MB_OK = 0x00;
constexpr unsigned MB_OKCANCEL = 0x01;
constexpr unsigned MB_ICONERROR = 0x10;
constexpr unsigned MB_ICONWARNING = 0x30;
constexpr int IDCANCEL = 2;

// Calculation threads report failures at once; they see one box at a time.
std::mutex box_lock;

bool shown(bool force)
{
    return force || (lumo_alert_level & LUMO_ALERT_ERROR);
}

}  // namespace

int lumo_alert_error(const char* text, bool force)
{
    if (!shown(force))
        return 0;
    std::lock_guard lock(box_lock);
    // Cancel on the box shown while this call waited silences this one too.
    if (!shown(force))
        return 0;
    int answer = lumo::platform::message_box(text, "Error", MB_OKCANCEL | MB_ICONERROR);
    if (answer == IDCANCEL)
        lumo_alert_level &= ~LUMO_ALERT_ERROR;
    return answer;
}

int lumo_alert_warning(const char* text)
{
    if (!(lumo_alert_level & LUMO_ALERT_WARNING))
        return 0;
    std::lock_guard lock(box_lock);
    return lumo::platform::message_box(text, "Warning", MB_OK | MB_ICONWARNING);
}

}  // namespace lumo
