// The error alert. Which alerts are shown is the alert level's business
// (lumo/alert_level.h); this header stays free of the registry layer so that
// Windows code can include it.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t LUMO_ALERT_ERROR = 1;
inline constexpr std::uint32_t LUMO_ALERT_WARNING = 2;
inline constexpr std::uint32_t LUMO_ALERT_INFO = 4;

// Shows text in an OK/Cancel error box when the level's Error bit is set (or
// force is). Cancel clears the Error bit. Answers 0 when nothing was shown,
// otherwise the box's answer (IDOK 1, IDCANCEL 2).
int lumo_alert_error(const char* text, bool force = false);
