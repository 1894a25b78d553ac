// Per-width limits and helpers, and the raw calls back into Excel.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>

#include "lumo/ensure.h"
#include "lumo/xlcall.h"

namespace lumo {

template <class X>
struct limits;

template <>
struct limits<XLOPER> {
    static constexpr std::size_t maxchars = 255;
    static constexpr std::size_t maxrows = 0xFFFF;
    static constexpr std::size_t maxcols = 0xFF;
    static constexpr std::size_t maxargs = 30;
};

template <>
struct limits<XLOPER12> {
    static constexpr std::size_t maxchars = 32767;
    static constexpr std::size_t maxrows = 0xFFFFF;
    static constexpr std::size_t maxcols = 0x3FFF;
    static constexpr std::size_t maxargs = 255;
};

template <class X>
struct traits;

template <>
struct traits<XLOPER> {
    using xchar = char;
    using xtype = decltype(XLOPER::xltype);
    static constexpr std::size_t strmax = limits<XLOPER>::maxchars;

    static std::size_t strlen(const xchar* s)
    {
        std::size_t n = std::char_traits<xchar>::length(s);
        ensure(n <= limits<XLOPER>::maxchars);
        return n;
    }

    // The array form of the host call: count argument pointers in opers.
    static int Excelv(int xlfn, XLOPER* result, int count, XLOPER** opers);

    // The host call with its arguments listed: at most maxargs of them.
    static int Excel(int xlfn, XLOPER* result, std::initializer_list<XLOPER*> opers);
};

template <>
struct traits<XLOPER12> {
    using xchar = XCHAR;
    using xtype = decltype(XLOPER12::xltype);
    static constexpr std::size_t strmax = limits<XLOPER12>::maxchars;

    static std::size_t strlen(const xchar* s)
    {
        std::size_t n = std::char_traits<xchar>::length(s);
        ensure(n <= limits<XLOPER12>::maxchars);
        return n;
    }

    // Answers xlretFailed without calling anything when the host has no wide callback.
    static int Excelv(int xlfn, XLOPER12* result, int count, XLOPER12** opers);

    static int Excel(int xlfn, XLOPER12* result, std::initializer_list<XLOPER12*> opers);
};

// Whether the host has the wide callback (Excel 2007 and later).
bool has_wide_callback();

}  // namespace lumo
