/*
 * Reads a process environment variable into a cached copy, and writes changes through to the
 * process.
 */
#include "lumo/utility/environment.h"

#include <windows.h>

#include <vector>

#include "lumo/ensure.h"

namespace Environment {

namespace {

constexpr DWORD step = 1024;

}  // namespace

Variable<char>::Variable(const char* name) : name_(name)
{
    std::vector<char> buffer(step);
    DWORD needed = GetEnvironmentVariableA(name, buffer.data(), static_cast<DWORD>(buffer.size()));
    // A return above the buffer size is the size needed, terminator included: a 1500-character
    // value answers 1501, the buffer grows to 2048 and the second call fits.
    while (needed > buffer.size()) {
        buffer.assign(buffer.size() + step, '\0');
        needed = GetEnvironmentVariableA(name, buffer.data(), static_cast<DWORD>(buffer.size()));
    }
    value_ = needed > 0 ? buffer.data() : "";
}

Variable<char>& Variable<char>::operator=(const char* value)
{
    ensure(SetEnvironmentVariable(name_.c_str(), value));
    value_ = value;
    return *this;
}

}  // namespace Environment
