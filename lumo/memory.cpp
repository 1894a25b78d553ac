#include "lumo/memory.h"

#include <cstdlib>

namespace lumo::memory {

void* allocate(std::size_t bytes)
{
    return std::malloc(bytes);
}

// The C library's realloc to 0 bytes may free the block and answer nullptr,
// which a caller would take for a failure that left the block in place.
void* reallocate(void* block, std::size_t bytes)
{
    return std::realloc(block, bytes == 0 ? 1 : bytes);
}

void release(void* block) noexcept
{
    std::free(block);
}

// One heap for all: every block is freed at once.
void free_at_once(bool) noexcept {}

}  // namespace lumo::memory
