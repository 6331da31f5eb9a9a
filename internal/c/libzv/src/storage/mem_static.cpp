// The static block's bump allocator and its block bookkeeping.
#include "libzv/src/storage/mem_static.h"

#include "libzv/src/errors/error_handle.h"

#include <cstdlib>

uint8_t *mem_static = nullptr;
uint8_t *mem_static_pointer = nullptr;
uint8_t *mem_static_limit = nullptr;
uint32_t mem_static_size = 0;

namespace {

// Every block allocated since start-up, so a restart can release them. Each new block is more than
// twice the size of the last and a size never exceeds 32 bits, so a start-up series has at most 12
// blocks; the room left over covers sizes set from outside.
uint8_t *static_blocks[64];
int static_block_count = 0;

// A new current block of size bytes, or null after critical error 504.
uint8_t *new_static_block(uint64_t size) {
    if (size > UINT32_MAX) {
        error(504);
        return nullptr;
    }
    auto *block = static_cast<uint8_t *>(calloc(size_t(size), 1));
    if (!block) {
        error(504);
        return nullptr;
    }
    // Past the bookkeeping's room the block is simply not recorded: it lives for the process anyway.
    if (static_block_count < int(sizeof static_blocks / sizeof static_blocks[0]))
        static_blocks[static_block_count++] = block;
    mem_static = block;
    mem_static_size = uint32_t(size);
    mem_static_limit = block + size;
    mem_static_pointer = block;
    return block;
}

} // namespace

void mem_static_init() {
    for (int i = 0; i < static_block_count; i++) free(static_blocks[i]);
    static_block_count = 0;
    mem_static = mem_static_pointer = mem_static_limit = nullptr;
    mem_static_size = 0;
    new_static_block(mem_static_first_size);
}

void *mem_static_malloc(uint32_t size) {
    uint64_t rounded = (uint64_t(size) + 7) & ~uint64_t(7);
    // The request fits when it ends strictly below the limit.
    if (rounded < uint64_t(mem_static_limit - mem_static_pointer)) {
        uint8_t *p = mem_static_pointer;
        mem_static_pointer += rounded;
        return p;
    }
    uint8_t *block = new_static_block(2 * uint64_t(mem_static_size) + rounded);
    if (!block) return nullptr;
    mem_static_pointer = block + rounded;
    return block;
}

void mem_static_restore(void *p) {
    auto at = reinterpret_cast<uintptr_t>(p);
    if (at >= reinterpret_cast<uintptr_t>(mem_static) && at <= reinterpret_cast<uintptr_t>(mem_static_limit))
        mem_static_pointer = static_cast<uint8_t *>(p);
    else
        mem_static_pointer = mem_static;
}
