// The Excel C API as this framework uses it: the two value records with their
// published layouts, type codes, error codes, return codes, function numbers and
// the host entry points. Written from the published values; no vendor header.
#pragma once

#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
// 32-bit Windows has several calling conventions, and a mismatch with the host would unbalance the
// stack.
#define LUMO_STDCALL __stdcall
#else
#define LUMO_STDCALL
#endif

// Text of the wide record: 16-bit characters on every platform.
using XCHAR = char16_t;

// Rows and columns count from 0 and both ends are included, so a single cell has its first equal
// to its last.
struct XLREF {
    std::uint16_t rwFirst;
    std::uint16_t rwLast;
    std::uint8_t colFirst;
    std::uint8_t colLast;
};

struct XLMREF {
    std::uint16_t count;
    // Declared with one element, but count of them lie here in a row, so sizeof covers only the
    // first: three areas take 8 + 2 * 6 = 20 bytes.
    XLREF reftbl[1];
};

struct XLREF12 {
    std::int32_t rwFirst;
    std::int32_t rwLast;
    std::int32_t colFirst;
    std::int32_t colLast;
};

struct XLMREF12 {
    std::uint16_t count;
    XLREF12 reftbl[1];
};

struct xloper {
    union {
        double num;
        // Where char is signed, a length above 127 reads as negative (200 as -56), so text_view
        // converts it to unsigned first.
        char* str;  // counted: first byte is the length, no terminator
        std::uint16_t xbool;
        std::uint16_t err;
        std::int16_t w;
        struct {
            std::uint16_t count;
            XLREF ref;
        } sref;
        struct {
            XLMREF* lpmref;
            std::uint32_t idSheet;
        } mref;
        struct {
            // Elements lie row by row: with 2 rows and 3 columns, element (1, 2) is lparray[1 * 3
            // + 2], the last.
            xloper* lparray;
            std::uint16_t rows;
            std::uint16_t columns;
        } array;
        struct {
            union {
                std::int16_t level;
                std::int16_t tbctrl;
                std::uint32_t idSheet;
            } valflow;
            std::uint16_t rw;
            std::uint8_t col;
            std::uint8_t xlflow;
        } flow;
        struct {
            union {
                std::uint8_t* lpbData;
                void* hdata;
            } h;
            std::int32_t cbData;
        } bigdata;
    } val;
    // Tells which member of val is live; reading another one misreads the same bytes.
    std::uint16_t xltype;
};

struct xloper12 {
    union {
        double num;
        XCHAR* str;  // counted: first character is the length, no terminator
        std::int32_t xbool;
        std::int32_t err;
        std::int32_t w;
        struct {
            std::uint16_t count;
            XLREF12 ref;
        } sref;
        struct {
            XLMREF12* lpmref;
            std::uint32_t idSheet;
        } mref;
        struct {
            xloper12* lparray;
            std::int32_t rows;
            std::int32_t columns;
        } array;
        struct {
            union {
                std::int32_t level;
                std::int32_t tbctrl;
                std::uint32_t idSheet;
            } valflow;
            std::int32_t rw;
            std::int32_t col;
            std::uint8_t xlflow;
        } flow;
        struct {
            union {
                std::uint8_t* lpbData;
                void* hdata;
            } h;
            std::int32_t cbData;
        } bigdata;
    } val;
    std::uint32_t xltype;
};

using XLOPER = xloper;
using XLOPER12 = xloper12;
using LPXLOPER = XLOPER*;
using LPXLOPER12 = XLOPER12*;

// With 4-byte pointers val takes 8 bytes, with 8-byte ones 16, as lparray grows; xltype and the
// padding to a multiple of 8 add 8 more.
static_assert(sizeof(XLOPER) == (sizeof(void*) == 4 ? 16 : 24));
// The same for both pointer sizes, since sref is the largest member: 2 + 2 of padding + 16 = 20
// bytes, rounded up to 24, then xltype and padding to 32.
static_assert(sizeof(XLOPER12) == 32);

// Type codes.
inline constexpr std::uint32_t xltypeNum = 0x0001;
inline constexpr std::uint32_t xltypeStr = 0x0002;
inline constexpr std::uint32_t xltypeBool = 0x0004;
// Goes with val.mref, which names its sheet; xltypeSRef goes with val.sref, a single area without
// a sheet.
inline constexpr std::uint32_t xltypeRef = 0x0008;
inline constexpr std::uint32_t xltypeErr = 0x0010;
inline constexpr std::uint32_t xltypeFlow = 0x0020;
inline constexpr std::uint32_t xltypeMulti = 0x0040;
inline constexpr std::uint32_t xltypeMissing = 0x0080;
inline constexpr std::uint32_t xltypeNil = 0x0100;
inline constexpr std::uint32_t xltypeSRef = 0x0400;
inline constexpr std::uint32_t xltypeInt = 0x0800;
inline constexpr std::uint32_t xlbitXLFree = 0x1000;
// An ownership flag added to a type code, as xlbitXLFree is: a string carrying it has xltype
// 0x4002, which no longer compares equal to xltypeStr. It asks Excel to call the add-in's free
// function once it is done with the result.
inline constexpr std::uint32_t xlbitDLLFree = 0x4000;

// Error codes.
inline constexpr int xlerrNull = 0;
inline constexpr int xlerrDiv0 = 7;
inline constexpr int xlerrValue = 15;
inline constexpr int xlerrRef = 23;
inline constexpr int xlerrName = 29;
inline constexpr int xlerrNum = 36;
inline constexpr int xlerrNA = 42;

// Return codes of the host calls.
inline constexpr int xlretSuccess = 0;
// The failure codes are separate bits. They tell whether the call itself ran; a worksheet error
// such as #N/A comes back as an xltypeErr result of a call that succeeded.
inline constexpr int xlretAbort = 1;
inline constexpr int xlretInvXlfn = 2;
inline constexpr int xlretInvCount = 4;
inline constexpr int xlretInvXloper = 8;
inline constexpr int xlretStackOvfl = 16;
inline constexpr int xlretFailed = 32;
inline constexpr int xlretUncalced = 64;
inline constexpr int xlretNotThreadSafe = 128;
inline constexpr int xlretInvAsynchronousContext = 256;
inline constexpr int xlretNotClusterSafe = 512;

// Function numbers.
inline constexpr int xlfText = 48;
inline constexpr int xlfRegister = 149;
inline constexpr int xlfDialogBox = 161;
inline constexpr int xlfUnregister = 201;
inline constexpr int xlfEvaluate = 257;
inline constexpr int xlfRegisterId = 267;
inline constexpr int xlfConcatenate = 336;
inline constexpr int xlFree = 16384;
inline constexpr int xlAbort = 16390;
inline constexpr int xlGetName = 16393;
inline constexpr int xlcAlert = 32886;

// The host's entry points.
using MdCallBack12Proc = int(LUMO_STDCALL*)(int xlfn, int count, LPXLOPER12* opers, LPXLOPER12 result);

#ifdef _WIN32
extern "C" {
// The result comes second here but last in MdCallBack12Proc, and opers is an array of pointers to
// records, not of records.
__declspec(dllimport) int LUMO_STDCALL Excel4v(int xlfn, LPXLOPER result, int count, LPXLOPER opers[]);
__declspec(dllimport) int LUMO_STDCALL XLCallVer(void);
}
#endif
