// An owned Windows handle, closed with CloseHandle when the owner goes away.
#pragma once

#include <windows.h>

#include <utility>

namespace lumo {

class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE h) noexcept : h_(h) {}
    Handle(Handle&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
    Handle& operator=(Handle&& o) noexcept
    {
        Handle(std::move(o)).swap(*this);
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle()
    {
        if (h_ && h_ != INVALID_HANDLE_VALUE)
            CloseHandle(h_);
    }

    operator HANDLE() const noexcept { return h_; }

    void swap(Handle& o) noexcept { std::swap(h_, o.h_); }

private:
    HANDLE h_ = nullptr;
};

}  // namespace lumo
