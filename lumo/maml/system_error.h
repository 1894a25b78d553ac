// The failure for a Windows call that went wrong: its message is the system's
// text for the calling thread's last error code.
#pragma once

namespace lumo {

[[noreturn]] void raise_system_error();

}  // namespace lumo
