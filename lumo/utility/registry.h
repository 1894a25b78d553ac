// A small layer over the registry: an owned key and a setting that caches one
// value of a key and writes it back on every change. A setting may be read
// and changed on several threads at once.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <cstdint>
#include <string>
#include <utility>

#include "lumo/ensure.h"
#include "lumo/platform.h"

namespace Reg {

// Windows' own names for the registry calls and their constants, kept apart
// from the layer's: the checks below bring them in, so that each reads as the
// call it makes.
namespace win32 {

using HKEY = lumo::platform::key_handle;
inline const HKEY HKEY_CURRENT_USER =
    reinterpret_cast<HKEY>(static_cast<std::intptr_t>(static_cast<std::int32_t>(0x80000001)));
inline constexpr long ERROR_SUCCESS = 0;
inline constexpr std::uint32_t REG_OPTION_NON_VOLATILE = 0;
inline constexpr std::uint32_t KEY_ALL_ACCESS = 0xF003F;
inline constexpr std::uint32_t REG_DWORD = 4;

inline long RegCreateKeyEx(HKEY h, const char* k, int, void*, std::uint32_t options, std::uint32_t r, void*,
                           HKEY* result, int)
{
    return lumo::platform::reg_create_key(h, k, options, r, result);
}

inline long RegQueryValueEx(HKEY h, const char* name, int, std::uint32_t* type, unsigned char* data,
                            std::uint32_t* size)
{
    return lumo::platform::reg_query_value(h, name, type, data, size);
}

inline long RegSetValueEx(HKEY h, const char* name, int, std::uint32_t type, const unsigned char* data,
                          std::uint32_t size)
{
    return lumo::platform::reg_set_value(h, name, type, data, size);
}

}  // namespace win32

template <class T>
struct traits;

template <>
struct traits<std::uint32_t> {
    static constexpr std::uint32_t type = win32::REG_DWORD;
    static unsigned char* data(std::uint32_t& t) { return reinterpret_cast<unsigned char*>(&t); }
    static const unsigned char* data(const std::uint32_t& t) { return reinterpret_cast<const unsigned char*>(&t); }
    static constexpr std::uint32_t size = sizeof(std::uint32_t);
};

// An open key, closed when the object goes; empty when no key is open.
template <class C>
class Key {
public:
    Key() = default;
    Key(Key&& k) noexcept : h_(std::exchange(k.h_, nullptr)) {}
    Key& operator=(Key&& k) noexcept
    {
        std::swap(h_, k.h_);
        return *this;
    }
    ~Key()
    {
        if (h_)
            lumo::platform::reg_close_key(h_);
    }

    explicit operator bool() const { return h_ != nullptr; }

    template <class T>
    void QueryValue(const C* name, T& t) const
    {
        using namespace win32;
        std::uint32_t type = 0;
        std::uint32_t size = traits<T>::size;
        ensure(ERROR_SUCCESS == RegQueryValueEx(h_, name, 0, &type, traits<T>::data(t), &size));
        ensure(traits<T>::type == type);
    }

    template <class T>
    void SetValue(const C* name, const T& t) const
    {
        win32::RegSetValueEx(h_, name, 0, traits<T>::type, traits<T>::data(t), traits<T>::size);
    }

protected:
    win32::HKEY h_ = nullptr;
};

// Creates the key, or opens it when it exists. The key is kept across logons.
template <class C>
class CreateKey : public Key<C> {
    using Key<C>::h_;

public:
    CreateKey(win32::HKEY h, const C* k, std::uint32_t r)
    {
        using namespace win32;
        ensure(ERROR_SUCCESS == RegCreateKeyEx(h, k, 0, NULL, REG_OPTION_NON_VOLATILE, r, NULL, &h_, 0));
    }
};

// One value of a key, read once and cached; every change is written back.
// Without a key (it could not be created) the setting lives in memory only.
template <class T>
class Setting {
public:
    Setting(win32::HKEY root, const char* subkey, const char* name, T value) : name_(name), value_(value)
    {
        try {
            key_ = CreateKey<char>(root, subkey, win32::KEY_ALL_ACCESS);
        }
        catch (const std::exception&) {
            return;
        }
        try {
            T read{};
            key_.QueryValue(name_.c_str(), read);
            value_.store(read);
        }
        catch (const std::exception&) {
            write();
        }
    }

    operator T() const { return value_.load(); }

    Setting& operator|=(T mask)
    {
        value_.fetch_or(mask);
        write();
        return *this;
    }

    Setting& operator&=(T mask)
    {
        value_.fetch_and(mask);
        write();
        return *this;
    }

private:
    // The value is read under the lock, so that the registry ends with the
    // latest value whichever change writes last.
    void write()
    {
        std::lock_guard lock(write_lock_);
        if (key_)
            key_.SetValue(name_.c_str(), value_.load());
    }

    Key<char> key_;
    std::string name_;
    std::atomic<T> value_;
    std::mutex write_lock_;
};

}  // namespace Reg
