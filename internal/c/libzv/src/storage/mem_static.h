// The static block: bump-allocated storage for the program's numeric variables. A full block is never
// grown in place; a larger one is started and the old one stays, so values already placed keep their
// addresses. Only the program thread allocates here (start-up runs before it starts).
#pragma once

#include <cstdint>

// Start of the current block.
extern uint8_t *mem_static;
// Next free byte of the current block.
extern uint8_t *mem_static_pointer;
// End of the current block: mem_static + mem_static_size.
extern uint8_t *mem_static_limit;
// Size of the current block in bytes; 1,048,576 after start-up.
extern uint32_t mem_static_size;

constexpr uint32_t mem_static_first_size = 1048576;

// Start-up: the first block. Releases the blocks of an earlier start (only the tests start twice, and
// every pointer into the old blocks is dead afterwards). Critical error 504 when it cannot be allocated.
void mem_static_init();

// Size bytes, rounded up to a multiple of 8, valid for the rest of the process. Starts a new block of
// 2 x the current size + the rounded size when the request does not end below the limit; critical
// error 504 when that block cannot be allocated or its size does not fit 32 bits (then null is returned
// if the process is still running).
void *mem_static_malloc(uint32_t size);

// Sets the next free byte back to p, a position returned earlier. A position outside the current block
// (from a block that has since been replaced) resets to the start of the current block.
void mem_static_restore(void *p);
