#include "lumo/maml/system_error.h"

#include <windows.h>

#include <stdexcept>
#include <string>

namespace lumo {

void raise_system_error()
{
    DWORD code = GetLastError();
    char* buffer = nullptr;
    DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code,
        LANG_USER_DEFAULT, reinterpret_cast<char*>(&buffer), 0, nullptr);
    // A code the system has no text for still names itself.
    std::string text = length > 0 ? std::string(buffer, length) : "system error " + std::to_string(code);
    LocalFree(buffer);
    throw std::runtime_error(text);
}

}  // namespace lumo
