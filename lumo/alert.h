// The error alert and the alert level that lets the user silence it.
#pragma once

#include <cstdint>

#include "lumo/utility/registry.h"

inline constexpr std::uint32_t LUMO_ALERT_ERROR = 1;
inline constexpr std::uint32_t LUMO_ALERT_WARNING = 2;
inline constexpr std::uint32_t LUMO_ALERT_INFO = 4;

// The bits of alerts shown, persisted per user; 3 until the user chooses.
extern Reg::Setting<std::uint32_t> lumo_alert_level;

// Shows text in an OK/Cancel error box when the level's Error bit is set (or
// force is). Cancel clears the Error bit. Answers 0 when nothing was shown,
// otherwise the box's answer (IDOK 1, IDCANCEL 2).
int lumo_alert_error(const char* text, bool force = false);
