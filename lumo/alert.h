// The error and warning alerts. Which alerts are shown is the alert level's
// business (lumo/alert_level.h); this header stays free of the registry layer
// so that Windows code can include it.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace lumo {

// The bits of the alert level, one for each class of alert.
inline constexpr std::uint32_t LUMO_ALERT_ERROR = 1;
inline constexpr std::uint32_t LUMO_ALERT_WARNING = 2;
inline constexpr std::uint32_t LUMO_ALERT_INFO = 4;

// Shows text in an OK/Cancel error box when the level's Error bit is set (or
// force is). Cancel clears the Error bit. Answers 0 when nothing was shown,
// otherwise the box's answer (IDOK 1, IDCANCEL 2).
int lumo_alert_error(const char* text, bool force = false);

// Shows text in an OK box with a warning icon when the level's Warning bit is
// set. Answers 0 when nothing was shown, otherwise the box's answer (IDOK 1).
int lumo_alert_warning(const char* text);

// Runs a macro command's steps and answers what they answer. A failure is
// shown with the error alert (so the alert level decides whether it is seen)
// and answered with 0: nothing reaches Excel.
template <class Steps>
int guarded_command(const char* command_text, Steps steps)
{
    try {
        return steps();
    }
    catch (const std::exception& e) {
        lumo_alert_error(e.what());
    }
    catch (...) {
        lumo_alert_error((std::string(command_text) + " failed unexpectedly.").c_str());
    }
    return 0;
}

}  // namespace lumo
