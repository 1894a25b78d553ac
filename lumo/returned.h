// Results handed to Excel by functions that Excel may call on several threads
// at once. A logical value or an error is the same for every call, so it is
// answered from a constant that nobody writes; any other result is laid out
// in one block of its own (the record, then its elements, then the
// characters of its texts) marked xlbitDLLFree, which Excel copies and then
// gives back through xlAutoFree12 on the same thread, before that thread
// calls the add-in again. An array whose texts are written as they are made
// keeps them beside the block instead, in a few large chunks that the block
// owns. Either way a result of 200,000 texts is a handful of allocations to
// give back, not 200,000. No result is written by two calls, so none needs
// a lock.
#pragma once

#include <cstddef>

#include "lumo/oper.h"

namespace lumo {

// The value as Excel is to read it: a constant, or the value laid out in a
// block that xlAutoFree12 releases; null when that block cannot be had. An
// element that is itself an array, or a value that holds a reference or
// other memory of its own, is #VALUE!: a result holds none.
XLOPER12* returned(const XLOPER12& value) noexcept;

// The parts of the one block, for a caller that lays out an array on many
// threads: measure every element's characters, make the block, then place
// each element with its text at the sum of the characters before it. A
// caller that cannot measure before it places writes the texts beside the
// block instead, in chunks that the block then owns.
namespace layout {

using xchar = traits<XLOPER12>::xchar;

// How many characters the value takes among the block's texts: its count and
// its characters, none for a value that is no text.
std::size_t characters(const XLOPER12& value) noexcept;

// A block marked xlbitDLLFree for an array of rows x columns elements whose
// texts take characters in all; null when its size would wrap or it cannot
// be had. Every element is the caller's to place.
XLOPER12* array_block(std::size_t rows, std::size_t columns, std::size_t characters) noexcept;

// The block's text characters, after its elements.
xchar* texts(XLOPER12& block) noexcept;

// Element k of the block from value (#VALUE! for one a result cannot hold),
// its text copied to text.
void place(XLOPER12& block, std::size_t k, const XLOPER12& value, xchar* text) noexcept;

struct TextChunk;

// Texts written beside an array block by one thread, in chunks of their own,
// each text at a place that stays where it is; handed to the block, they are
// given back with it.
class TextChunks {
public:
    TextChunks() = default;
    TextChunks(const TextChunks&) = delete;
    TextChunks& operator=(const TextChunks&) = delete;
    // Gives back the chunks not handed to a block.
    ~TextChunks();

    // Room for characters characters; throws std::bad_alloc.
    xchar* room(std::size_t characters);

    // Hands every chunk to the array block, which gives them back with itself.
    void hand_to(XLOPER12& block) noexcept;

private:
    TextChunk* newest_ = nullptr;
};

}  // namespace layout

}  // namespace lumo

extern "C" void LUMO_STDCALL xlAutoFree12(XLOPER12* value);
