// The add-in's message boxes reach the stand-in instead of the screen: the
// module's import of MessageBoxA is redirected to the stand-in's answer.
#pragma once

#include "host/system.h"

namespace host {

void redirect_message_boxes(system::module_handle module);

}  // namespace host
