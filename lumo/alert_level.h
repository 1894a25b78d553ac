// The alert level: the bits of the alerts shown, persisted per user.
#pragma once

#include <cstdint>

#include "lumo/alert.h"
#include "lumo/utility/registry.h"

namespace lumo {

// 3 (errors and warnings) until the user chooses.
extern Reg::Setting<std::uint32_t> lumo_alert_level;

}  // namespace lumo
