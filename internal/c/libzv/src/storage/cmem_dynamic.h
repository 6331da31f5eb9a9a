// Dynamic blocks of conventional memory: placed downward from 640 KiB in cmem, above the static area,
// each described by a record of a fixed link table. Only the program thread allocates and releases.
#pragma once

#include <cstdint>

constexpr uint32_t cmem_dynamic_link_count = 147137;
// The largest single request.
constexpr uint32_t cmem_dynamic_max_request = 65536;

// One dynamic block: [start, end) in cmem.
struct cmem_dynamic_link_type {
    uint8_t *start;
    uint8_t *end;
    uint32_t size;
    uint32_t index; // the record's own index in cmem_dynamic_link
    cmem_dynamic_link_type *next;
};

extern cmem_dynamic_link_type cmem_dynamic_link[cmem_dynamic_link_count];
// The live blocks, ordered from the top of the dynamic area downward; null when none.
extern cmem_dynamic_link_type *cmem_dynamic_link_first;
// The next record index never used yet.
extern uint32_t cmem_dynamic_next_link;
// Released record indices (a stack) and their count.
extern uint32_t cmem_dynamic_free_list[cmem_dynamic_link_count];
extern uint32_t cmem_dynamic_free_link;

// The static area above the data block; dynamic blocks never reach below cmem_static_pointer.
extern uint8_t *cmem_static_pointer;
extern uint8_t *cmem_static_base;
// The lowest start a dynamic block has had (cmem + 655,360 while none was placed below the others).
extern uint8_t *cmem_dynamic_base;

// Start-up, after cmem_init: no live blocks, every record unused, the areas at their fixed places.
void cmem_dynamic_init();

// A block of size bytes rounded up to a multiple of 16, first fit from the top; valid until released.
// A size of 0 returns the top of the dynamic area (cmem + 655,360) without allocating. Critical errors:
// 505 for a size above 65,536, 506 when the block would reach the static area, 507 when no link record
// is left (null is returned if the process is still running).
void *cmem_dynamic_malloc(uint32_t size);

// Releases the block that starts at p. Null, the top of the dynamic area and addresses that start no
// live block are ignored.
void cmem_dynamic_free(void *p);
