// The owning Excel value: laid out exactly as Excel's record, it owns its
// string block or its element block (and through the elements everything
// below it). Both blocks come from lumo::memory (lumo/memory.h): the C
// run-time's heap natively, a heap of the allocating thread's own under
// Windows.
#pragma once

#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>
#include <type_traits>
#include <utility>

#include "lumo/ensure.h"
#include "lumo/memory.h"
#include "lumo/traits.h"
#include "lumo/xloper.h"

namespace lumo {

// An error value's code, for the error constructor: OPER(lumo::xlerr{xlerrNA}).
struct xlerr {
    int code;
};

template <class C>
constexpr C fold(C c)
{
    return c >= C('A') && c <= C('Z') ? C(c - C('A') + C('a')) : c;
}

}  // namespace lumo

template <class X>
class XOPER : public X {
public:
    using xchar = typename lumo::traits<X>::xchar;
    using xtype = typename lumo::traits<X>::xtype;
    using X::val;
    using X::xltype;

    // Every constructor clears the whole record first, so that copying a
    // value never reads bytes its type leaves unset.
    XOPER() noexcept : X{} { set_nil(); }

    explicit XOPER(double num) noexcept : X{}
    {
        this->xltype = xltypeNum;
        this->val.num = num;
    }
    explicit XOPER(int num) noexcept : XOPER(static_cast<double>(num)) {}

    explicit XOPER(bool b) noexcept : X{}
    {
        this->xltype = xltypeBool;
        this->val.xbool = b ? 1 : 0;
    }

    XOPER(const xchar* s) : X{}
    {
        set_nil();
        set_str(s, lumo::traits<X>::strlen(s));
    }

    // A text of characters of the width, or of another type each of which is
    // one character of the width (ASCII for a narrow value), in one block.
    template <class C>
    explicit XOPER(std::basic_string_view<C> text) : X{}
    {
        set_nil();
        ensure(text.size() <= lumo::limits<X>::maxchars);
        if constexpr (std::is_same_v<C, xchar>) {
            set_str(text.data(), text.size());
        }
        else {
            xchar* block = new_str(text.size());
            for (std::size_t i = 0; i < text.size(); ++i)
                block[i + 1] = static_cast<xchar>(text[i]);
        }
    }

    explicit XOPER(lumo::xlerr e) noexcept : X{}
    {
        this->xltype = xltypeErr;
        this->val.err = static_cast<decltype(this->val.err)>(e.code);
    }

    XOPER(std::size_t r, std::size_t c) : X{}
    {
        set_empty_multi();
        realloc(r, c);
    }

    XOPER(const XOPER& o) : X{}
    {
        set_nil();
        copy_from(o);
    }

    XOPER(XOPER&& o) noexcept
    {
        static_cast<X&>(*this) = o;
        o.set_nil();
    }

    // A deep copy of a record that Excel or someone else owns.
    explicit XOPER(const X& x) : X{}
    {
        set_nil();
        copy_from(x);
    }

    ~XOPER() { release(); }

    XOPER& operator=(const XOPER& o)
    {
        if (this != &o) {
            XOPER copy(o);
            swap(copy);
        }
        return *this;
    }

    // The source may live inside this value (a = std::move(a[0])), so it is
    // taken out before the old content goes.
    XOPER& operator=(XOPER&& o) noexcept
    {
        XOPER taken(std::move(o));
        swap(taken);
        return *this;
    }

    XOPER& operator=(const xchar* s)
    {
        XOPER copy(s);
        swap(copy);
        return *this;
    }

    XOPER& operator=(double num) noexcept
    {
        release();
        this->xltype = xltypeNum;
        this->val.num = num;
        return *this;
    }

    void swap(XOPER& o) noexcept { std::swap(static_cast<X&>(*this), static_cast<X&>(o)); }

    std::size_t rows() const { return ::rows(*this); }
    std::size_t columns() const { return ::columns(*this); }
    std::size_t size() const { return ::size(*this); }

    XOPER& operator[](std::size_t i) { return lumo::index(*this, i); }
    const XOPER& operator[](std::size_t i) const { return lumo::index(*this, i); }
    XOPER& operator()(std::size_t i, std::size_t j) { return lumo::index(*this, i, j); }
    const XOPER& operator()(std::size_t i, std::size_t j) const { return lumo::index(*this, i, j); }

    // Reshapes an array keeping its elements in linear order; with a source,
    // elements 0 to count - 1 (all of them for a count of 0, and never more
    // than the new size) receive copies of the source's.
    XOPER& realloc(std::size_t r, std::size_t c, const XOPER* source = nullptr, std::size_t count = 0)
    {
        ensure(r <= lumo::limits<X>::maxrows);
        ensure(c <= lumo::limits<X>::maxcols);
        // A full sheet of elements does not fit a 32-bit address space: its
        // byte count would wrap.
        ensure(c == 0 || r <= std::numeric_limits<std::size_t>::max() / sizeof(X) / c);
        ensure(xltype == xltypeMulti);
        std::size_t old = size();
        std::size_t n = r * c;
        if (n != old)
            reblock(old, n);
        this->val.array.rows = static_cast<decltype(this->val.array.rows)>(r);
        this->val.array.columns = static_cast<decltype(this->val.array.columns)>(c);
        if (source) {
            std::size_t copies = count == 0 || count > n ? n : count;
            for (std::size_t k = 0; k < copies; ++k)
                element(k) = source[k];
        }
        return *this;
    }

    // Makes the value an array of r rows and c columns; a value that is not an
    // array becomes its first element.
    XOPER& resize(std::size_t r, std::size_t c)
    {
        if (this->xltype == xltypeMulti)
            return realloc(r, c);
        XOPER a(r, c);
        if (a.size() > 0)
            a.element(0).swap(*this);
        swap(a);
        return *this;
    }

    // Stacks x below when the widths agree, otherwise extends a single row.
    XOPER& push_back(const XOPER& x)
    {
        if (this->xltype == xltypeNil)
            return *this = x;
        // A copy, since x may be this value or live inside it, and the element
        // block is about to move.
        XOPER item(x);
        std::size_t n = size();
        if (columns() == item.columns()) {
            resize(rows() + item.rows(), columns());
        }
        else {
            if (this->xltype == xltypeMulti)
                ensure(rows() == 1);
            resize(1, n + item.size());
        }
        for (std::size_t k = 0; k < item.size(); ++k)
            element(n + k).swap(item[k]);
        return *this;
    }

    // Appends count characters of s (all of them for a count of 0) to a string.
    // The combined text is built in a new block, so s may be this value's own text.
    XOPER& append(const xchar* s, std::size_t count = 0)
    {
        if (count == 0)
            count = lumo::traits<X>::strlen(s);
        if (count == 0)
            return *this;
        ensure(xltype == xltypeStr);
        std::size_t old = length();
        ensure(old + count <= lumo::limits<X>::maxchars);
        auto* block = static_cast<xchar*>(lumo::memory::allocate((old + count + 1) * sizeof(xchar)));
        if (!block)
            throw std::bad_alloc();
        block[0] = static_cast<xchar>(old + count);
        std::memcpy(block + 1, this->val.str + 1, old * sizeof(xchar));
        std::memcpy(block + 1 + old, s, count * sizeof(xchar));
        lumo::memory::release(this->val.str);
        this->val.str = block;
        return *this;
    }

    explicit operator double() const
    {
        switch (this->xltype) {
        case xltypeNum:
            return this->val.num;
        case xltypeStr:
            return static_cast<double>(length());
        case xltypeBool:
            return this->val.xbool;
        case xltypeRef:
            return 1;
        case xltypeErr:
        case xltypeMissing:
        case xltypeNil:
            return 0;
        case xltypeMulti:
            return static_cast<double>(size());
        case xltypeInt:
            return this->val.w;
        default:
            return std::numeric_limits<double>::quiet_NaN();
        }
    }

    friend bool operator==(const XOPER& a, const XOPER& b) { return equal(a, b); }

    // Type codes first; texts without regard to the case of A to Z. Every
    // type the ordering does not name is one equivalence class.
    friend bool operator<(const XOPER& a, const XOPER& b) { return less(a, b); }

private:
    static bool equal(const X& a, const X& b)
    {
        if (a.xltype != b.xltype)
            return false;
        switch (a.xltype) {
        case xltypeNum:
            return a.val.num == b.val.num;
        case xltypeStr:
            return compare_text(a, b) == 0;
        case xltypeBool:
            return a.val.xbool == b.val.xbool;
        case xltypeErr:
            return a.val.err == b.val.err;
        case xltypeInt:
            return a.val.w == b.val.w;
        case xltypeMulti:
            if (a.val.array.rows != b.val.array.rows || a.val.array.columns != b.val.array.columns)
                return false;
            for (std::size_t i = 0; i < ::size(a); ++i) {
                if (!equal(a.val.array.lparray[i], b.val.array.lparray[i]))
                    return false;
            }
            return true;
        case xltypeMissing:
        case xltypeNil:
            return true;
        default:
            return false;
        }
    }

    static bool less(const X& a, const X& b)
    {
        if (a.xltype != b.xltype)
            return a.xltype < b.xltype;
        switch (a.xltype) {
        case xltypeNum:
            // A NaN sorts after every number, so the order stays strict weak.
            if (std::isnan(a.val.num) || std::isnan(b.val.num))
                return !std::isnan(a.val.num);
            return a.val.num < b.val.num;
        case xltypeStr:
            return compare_text(a, b) < 0;
        case xltypeBool:
            return static_cast<std::uint32_t>(a.val.xbool) < static_cast<std::uint32_t>(b.val.xbool);
        case xltypeErr:
            return static_cast<std::uint32_t>(a.val.err) < static_cast<std::uint32_t>(b.val.err);
        case xltypeInt:
            return a.val.w < b.val.w;
        default:
            return false;
        }
    }

    // Folded comparison over the common part, then the shorter first.
    static int compare_text(const X& a, const X& b)
    {
        auto s = lumo::text_view(a);
        auto t = lumo::text_view(b);
        using unit = std::make_unsigned_t<xchar>;
        for (std::size_t i = 0; i < s.size() && i < t.size(); ++i) {
            auto c = static_cast<unit>(lumo::fold(s[i]));
            auto d = static_cast<unit>(lumo::fold(t[i]));
            if (c != d)
                return c < d ? -1 : 1;
        }
        return s.size() < t.size() ? -1 : s.size() > t.size() ? 1 : 0;
    }

    std::size_t length() const { return lumo::text_view(*this).size(); }

    XOPER& element(std::size_t k) { return static_cast<XOPER&>(this->val.array.lparray[k]); }

    void set_nil() noexcept { this->xltype = xltypeNil; }

    void set_empty_multi() noexcept
    {
        this->xltype = xltypeMulti;
        this->val.array.lparray = nullptr;
        this->val.array.rows = 0;
        this->val.array.columns = 0;
    }

    // From Nil to a string of n characters, left to the caller to fill.
    xchar* new_str(std::size_t n)
    {
        auto* block = static_cast<xchar*>(lumo::memory::allocate((n + 1) * sizeof(xchar)));
        if (!block)
            throw std::bad_alloc();
        block[0] = static_cast<xchar>(n);
        this->val.str = block;
        this->xltype = xltypeStr;
        return block;
    }

    // From Nil to a string of n characters.
    void set_str(const xchar* s, std::size_t n)
    {
        xchar* block = new_str(n);
        // An empty view may have no characters to point at.
        if (n != 0)
            std::memcpy(block + 1, s, n * sizeof(xchar));
    }

    // From Nil to a deep copy of x.
    void copy_from(const X& x)
    {
        if (x.xltype == xltypeStr) {
            auto text = lumo::text_view(x);
            set_str(text.data(), text.size());
        }
        else if (x.xltype == xltypeMulti) {
            XOPER a(::rows(x), ::columns(x));
            for (std::size_t k = 0; k < a.size(); ++k)
                a.element(k).copy_from(x.val.array.lparray[k]);
            swap(a);
        }
        else {
            static_cast<X&>(*this) = x;
        }
    }

    // Reallocates the element block from old to n elements: the first
    // min(old, n) stay in place, the dropped ones are released first, new ones
    // start as Nil. A shrink the heap refuses keeps the larger block.
    void reblock(std::size_t old, std::size_t n)
    {
        X* block = this->val.array.lparray;
        if (n > old) {
            block = static_cast<X*>(lumo::memory::reallocate(block, n * sizeof(X)));
            if (!block)
                throw std::bad_alloc();
            for (std::size_t k = old; k < n; ++k)
                new (&block[k]) XOPER();
        }
        else {
            for (std::size_t k = n; k < old; ++k)
                element(k).~XOPER();
            if (n == 0) {
                lumo::memory::release(block);
                block = nullptr;
            }
            else if (X* smaller = static_cast<X*>(lumo::memory::reallocate(block, n * sizeof(X)))) {
                block = smaller;
            }
        }
        this->val.array.lparray = block;
    }

    void release() noexcept
    {
        if (this->xltype == xltypeStr) {
            lumo::memory::release(this->val.str);
        }
        else if (this->xltype == xltypeMulti) {
            for (std::size_t k = 0; k < size(); ++k)
                element(k).~XOPER();
            lumo::memory::release(this->val.array.lparray);
        }
        set_nil();
    }
};

using OPER = XOPER<XLOPER>;
using OPER12 = XOPER<XLOPER12>;
using XLOPERX = XLOPER;
using OPERX = OPER;

static_assert(sizeof(OPER) == sizeof(XLOPER));
static_assert(sizeof(OPER12) == sizeof(XLOPER12));
