#include "lumo/alert_level.h"

#include "lumo/platform.h"

namespace {

constexpr unsigned MB_OKCANCEL = 0x01;
constexpr unsigned MB_ICONERROR = 0x10;
constexpr int IDCANCEL = 2;

}  // namespace

Reg::Setting<std::uint32_t> lumo_alert_level(Reg::HKEY_CURRENT_USER, "Software\\Corvane\\lumo", "lumo_alert_level",
                                             LUMO_ALERT_ERROR | LUMO_ALERT_WARNING);

int lumo_alert_error(const char* text, bool force)
{
    if (!(lumo_alert_level & LUMO_ALERT_ERROR) && !force)
        return 0;
    int answer = lumo::platform::message_box(text, "Error", MB_OKCANCEL | MB_ICONERROR);
    if (answer == IDCANCEL)
        lumo_alert_level &= ~LUMO_ALERT_ERROR;
    return answer;
}
