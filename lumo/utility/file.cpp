/*
 * Creates a file and writes bytes or text to it through one owned handle.
 */
#include "lumo/utility/file.h"

#include <tchar.h>

#include "lumo/ensure.h"

namespace File {

HANDLE Open(const char* name, DWORD access, DWORD disposition)
{
    SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
    // Share mode 0 makes other opens of the file fail until this handle is closed.
    return CreateFileA(name, access, 0, &security, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool Write(HANDLE h, const void* bytes, DWORD count)
{
    DWORD written = 0;
    return WriteFile(h, bytes, count, &written, nullptr) != FALSE;
}

Create::Create(const char* name, DWORD access, DWORD disposition) : h_(Open(name, access, disposition))
{
    // The handle member is already built here; on failure its destructor skips
    // INVALID_HANDLE_VALUE.
    ensure(h_ != INVALID_HANDLE_VALUE);
}

bool Create::Write(const void* bytes, DWORD count)
{
    return File::Write(h_, bytes, count);
}

Create& Create::operator<<(const char* lpBuffer)
{
    ensure(Write(lpBuffer, static_cast<DWORD>(_tcslen(lpBuffer))));
    return *this;
}

}  // namespace File
