// An output file of the documentation generator: created on construction,
// closed on destruction; writes are single WriteFile calls.
#pragma once

#include <windows.h>

#include "lumo/utility/handle.h"

namespace File {

// CreateFileA without sharing, with security attributes that are not
// inherited and normal attributes; the handle, or INVALID_HANDLE_VALUE.
HANDLE Open(const char* name, DWORD access = GENERIC_WRITE, DWORD disposition = CREATE_ALWAYS);

// One WriteFile call of count bytes; whether it succeeded.
bool Write(HANDLE h, const void* bytes, DWORD count);

class Create {
public:
    // Fails when the file cannot be created (for CREATE_NEW: when it exists).
    explicit Create(const char* name, DWORD access = GENERIC_WRITE, DWORD disposition = CREATE_ALWAYS);

    bool Write(const void* bytes, DWORD count);

    // Writes the text without its terminator; fails when the write fails.
    Create& operator<<(const char* lpBuffer);

private:
    lumo::Handle h_;
};

}  // namespace File
