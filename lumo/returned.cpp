/*
 * Copies a value into memory that outlives the call, for Excel to read, and frees it when Excel
 * hands it back. Logicals and the common errors come from shared constants without xlbitDLLFree;
 * other results get a block with that mark, and xlAutoFree12 releases nothing that lacks it. An
 * array is measured, given its block and then filled element by element, so measuring and copying
 * must agree on what counts as a text. Between an array's elements and its texts lies one pointer,
 * the head of the list of chunks that the block owns.
 */
#include "lumo/returned.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "lumo/memory.h"

namespace lumo {

namespace {

constexpr XLOPER12 logical(bool b)
{
    XLOPER12 x{};
    x.xltype = xltypeBool;
    x.val.xbool = b;
    return x;
}

constexpr XLOPER12 error(int code)
{
    XLOPER12 x{};
    x.xltype = xltypeErr;
    x.val.err = code;
    return x;
}

const XLOPER12 logicals[] = {logical(false), logical(true)};
const XLOPER12 errors[] = {error(xlerrNull), error(xlerrDiv0), error(xlerrValue), error(xlerrRef),
                           error(xlerrName), error(xlerrNum),  error(xlerrNA)};

const XLOPER12 not_an_element = error(xlerrValue);

XLOPER12* constant(const XLOPER12& x)
{
    return const_cast<XLOPER12*>(&x);
}

const XLOPER12* constant_for(const XLOPER12& value)
{
    if (value.xltype == xltypeBool)
        return &logicals[value.val.xbool ? 1 : 0];
    if (value.xltype == xltypeErr) {
        for (const XLOPER12& e : errors) {
            if (e.val.err == value.val.err)
                return &e;
        }
    }
    return nullptr;
}

// The types whose records hold no pointer, so that a copy of the record is
// the whole value.
bool plain(const XLOPER12& value)
{
    // The whole xltype is compared, so a record that carries a memory bit such as xlbitXLFree
    // falls to the default and copy makes it #VALUE!.
    switch (value.xltype) {
    case xltypeNum:
    case xltypeBool:
    case xltypeErr:
    case xltypeMissing:
    case xltypeNil:
    case xltypeInt:
    case xltypeSRef:
        return true;
    default:
        return false;
    }
}

// A block of the record and n elements followed by characters, null when its
// size would wrap or it cannot be had.
XLOPER12* new_block(std::size_t n, std::size_t characters) noexcept
{
    constexpr std::size_t most = std::numeric_limits<std::size_t>::max();
    // Divides and subtracts instead of multiplying, so that the test itself cannot wrap. With
    // 32-byte records and 2-byte characters, 2 elements and 10 characters take 3 * 32 + 20 = 116
    // bytes.
    if (n > most / sizeof(XLOPER12) - 1 || characters > (most - (n + 1) * sizeof(XLOPER12)) / sizeof(layout::xchar))
        return nullptr;
    auto* block = static_cast<XLOPER12*>(
        memory::allocate_answer((n + 1) * sizeof(XLOPER12) + characters * sizeof(layout::xchar)));
    if (block)
        *block = XLOPER12{};
    return block;
}

// After an array block's elements: the chunks of texts written beside it,
// newest first, which it gives back with itself.
constexpr std::size_t chunks_slot = (sizeof(void*) + sizeof(layout::xchar) - 1) / sizeof(layout::xchar);

void*& chunks_of(XLOPER12& block)
{
    // Widened before multiplying: a full sheet in a 64-bit process has 2^34 elements, more than a
    // 32-bit int holds.
    const std::size_t elements = static_cast<std::size_t>(block.val.array.rows) * block.val.array.columns;
    return *reinterpret_cast<void**>(block.val.array.lparray + elements);
}

// Writes value to slot, its text to text.
void copy(XLOPER12& slot, const XLOPER12& value, layout::xchar* text) noexcept
{
    if (value.xltype == xltypeStr) {
        const std::size_t n = layout::characters(value);
        std::memcpy(text, value.val.str, n * sizeof(layout::xchar));
        slot = XLOPER12{};
        slot.xltype = xltypeStr;
        slot.val.str = text;
    }
    else {
        slot = plain(value) ? value : not_an_element;
    }
}

}  // namespace

namespace layout {

std::size_t characters(const XLOPER12& value) noexcept
{
    return value.xltype == xltypeStr ? text_view(value).size() + 1 : 0;
}

XLOPER12* array_block(std::size_t rows, std::size_t columns, std::size_t characters) noexcept
{
    // The product must not wrap before new_block checks it: in 32 bits, 1,048,576 rows of 4,096
    // columns would come to 0 elements.
    if (columns != 0 && rows > std::numeric_limits<std::size_t>::max() / columns)
        return nullptr;
    if (characters > std::numeric_limits<std::size_t>::max() - chunks_slot)
        return nullptr;
    XLOPER12* block = new_block(rows * columns, chunks_slot + characters);
    if (block) {
        block->xltype = xltypeMulti | xlbitDLLFree;
        block->val.array.lparray = block + 1;
        block->val.array.rows = static_cast<decltype(block->val.array.rows)>(rows);
        block->val.array.columns = static_cast<decltype(block->val.array.columns)>(columns);
        // Needs lparray, rows and columns set first, since chunks_of finds the pointer through
        // them. Null ends the list for an array that is never handed a chunk.
        chunks_of(*block) = nullptr;
    }
    return block;
}

xchar* texts(XLOPER12& block) noexcept
{
    return reinterpret_cast<xchar*>(&chunks_of(block) + 1);
}

void place(XLOPER12& block, std::size_t k, const XLOPER12& value, xchar* text) noexcept
{
    copy(block.val.array.lparray[k], value, text);
}

// The head of one allocation, with its characters right behind it; used and capacity count
// characters, not bytes.
struct TextChunk {
    TextChunk* next;
    std::size_t used;
    std::size_t capacity;

    xchar* characters() { return reinterpret_cast<xchar*>(this + 1); }
};

namespace {

void give_back(TextChunk* chunk) noexcept
{
    while (chunk) {
        TextChunk* next = chunk->next;
        memory::release(chunk);
        chunk = next;
    }
}

// An array block's chunks go with it.
void give_back_chunks(XLOPER12& block) noexcept
{
    give_back(static_cast<TextChunk*>(chunks_of(block)));
}

}  // namespace

TextChunks::~TextChunks()
{
    give_back(newest_);
}

xchar* TextChunks::room(std::size_t characters)
{
    // A full chunk is never grown, as that could move texts already pointed to. With 32,700 of
    // 32,768 characters used, a request for 100 starts a new chunk and leaves the last 68 unused;
    // one for 40,000 gets a chunk of just that size.
    if (!newest_ || newest_->capacity - newest_->used < characters) {
        // Chunks of this many characters at the least take a column's texts
        // in a few dozen allocations, and waste little of a short one.
        constexpr std::size_t least = 32768;
        const std::size_t capacity = std::max(least, characters);
        if (capacity > (std::numeric_limits<std::size_t>::max() - sizeof(TextChunk)) / sizeof(xchar))
            throw std::bad_alloc();
        auto* chunk = static_cast<TextChunk*>(memory::allocate_answer(sizeof(TextChunk) + capacity * sizeof(xchar)));
        if (!chunk)
            throw std::bad_alloc();
        *chunk = TextChunk{newest_, 0, capacity};
        newest_ = chunk;
    }
    xchar* room = newest_->characters() + newest_->used;
    newest_->used += characters;
    return room;
}

void TextChunks::hand_to(XLOPER12& block) noexcept
{
    // Leaves newest_ null, so the destructor then frees nothing. Several TextChunks may be handed
    // to one block, but in turn, as each changes the block's list.
    while (TextChunk* chunk = newest_) {
        newest_ = chunk->next;
        chunk->next = static_cast<TextChunk*>(chunks_of(block));
        chunks_of(block) = chunk;
    }
}


}  // namespace layout

namespace {

XLOPER12* returned_array(const XLOPER12& value) noexcept
{
    const std::size_t n = size(value);
    std::size_t characters = 0;
    for (std::size_t k = 0; k < n; ++k)
        characters += layout::characters(value.val.array.lparray[k]);
    XLOPER12* block = layout::array_block(rows(value), columns(value), characters);
    if (!block)
        return nullptr;
    layout::xchar* text = layout::texts(*block);
    // Walks in the order of the measuring loop: "ab", a number and "c" take 3, 0 and 2 characters,
    // so the texts start at 0 and 3 of 5.
    for (std::size_t k = 0; k < n; ++k) {
        layout::place(*block, k, value.val.array.lparray[k], text);
        text += layout::characters(value.val.array.lparray[k]);
    }
    return block;
}

}  // namespace

XLOPER12* returned(const XLOPER12& value) noexcept
{
    if (const XLOPER12* shared = constant_for(value))
        return constant(*shared);
    if (value.xltype == xltypeMulti)
        return returned_array(value);
    XLOPER12* block = new_block(0, layout::characters(value));
    if (!block)
        return nullptr;
    copy(*block, value, reinterpret_cast<layout::xchar*>(block + 1));
    // Marked after copy, which overwrites the whole record, type included.
    block->xltype |= xlbitDLLFree;
    return block;
}

}  // namespace lumo

extern "C" void LUMO_STDCALL xlAutoFree12(XLOPER12* value)
{
    if (!value || !(value->xltype & xlbitDLLFree))
        return;
    // Only an array's block has the chunk pointer, and the pointer lies inside the block, so the
    // chunks must go first.
    if ((value->xltype & ~xlbitDLLFree) == xltypeMulti)
        lumo::layout::give_back_chunks(*value);
    lumo::memory::release(value);
}
