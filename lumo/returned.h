// Results handed to Excel by functions that Excel may call on several threads
// at once. A logical value or an error is the same for every call, so it is
// answered from a constant that nobody writes; any other result is laid out
// in one block of its own (the record, then its elements, then the
// characters of its texts) marked xlbitDLLFree, which Excel copies and then
// gives back through xlAutoFree12 on the same thread, before that thread
// calls the add-in again. One block is one allocation to give back, however
// many texts an array holds. No result is written by two calls, so none
// needs a lock.
#pragma once

#include <cstddef>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#include "lumo/memory.h"
#include "lumo/oper.h"

namespace lumo {

// The value as Excel is to read it: a constant, or the value laid out in a
// block that xlAutoFree12 releases (a constant #NUM! when even that block
// cannot be had). An element that is itself an array, or a value that holds
// a reference or other memory of its own, is #VALUE!: a result holds none.
XLOPER12* returned(const XLOPER12& value) noexcept;

namespace layout {

using xchar = traits<XLOPER12>::xchar;

// How many characters the value takes among the block's texts: its count and
// its characters, none for a value that is no text.
std::size_t characters(const XLOPER12& value) noexcept;

// A block marked xlbitDLLFree for an array of rows x columns elements whose
// texts take characters in all; null when it cannot be had.
XLOPER12* array_block(std::size_t rows, std::size_t columns, std::size_t characters) noexcept;

// The block's text characters, after its elements.
xchar* texts(XLOPER12& block) noexcept;

// Element k of the block from value, its text copied to text.
void place(XLOPER12& block, std::size_t k, const XLOPER12& value, xchar* text) noexcept;

XLOPER12* out_of_memory() noexcept;

}  // namespace layout

// An array of rows x columns as Excel is to read it, laid out in one block,
// element(k) giving its k-th element in row-major order (a const XLOPER12&).
// The elements are measured, then written, each time through
// share_out(count, work), which is to call work(k) once for every k below
// count, on as many threads as it likes: over many texts, reading the
// elements where they lie takes longer than copying them.
template <class Element, class ShareOut>
XLOPER12* returned_array(std::size_t rows, std::size_t columns, Element element, ShareOut share_out) noexcept
{
    if (columns != 0 && rows > std::numeric_limits<std::size_t>::max() / columns)
        return layout::out_of_memory();
    const std::size_t count = rows * columns;
    XLOPER12* block = nullptr;
    try {
        std::vector<std::size_t> offsets(count);
        share_out(count, [&](std::size_t k) { offsets[k] = layout::characters(element(k)); });
        std::size_t characters = 0;
        for (std::size_t& offset : offsets)
            characters += std::exchange(offset, characters);
        block = layout::array_block(rows, columns, characters);
        if (!block)
            return layout::out_of_memory();
        layout::xchar* texts = layout::texts(*block);
        share_out(count, [&](std::size_t k) { layout::place(*block, k, element(k), texts + offsets[k]); });
        return block;
    }
    catch (...) {
        memory::release(block);
        return layout::out_of_memory();
    }
}

}  // namespace lumo

extern "C" void LUMO_STDCALL xlAutoFree12(XLOPER12* value);
