// Memory-scope locks: records that mark the lifetime of a routine's memory, handed out from pooled
// blocks and recycled through a stack of released locks. Only the program thread creates and releases
// locks (start-up runs before it starts).
#pragma once

#include <cstddef>
#include <cstdint>

struct mem_lock {
    int64_t lock_id; // identity, always positive while the lock is live; 0 once released
    int32_t kind;    // 1: block came from malloc and is freed with the lock; 2: an image's memory;
                     // 3: scope lock of a generated routine
    void *block;     // the memory the lock guards
};
static_assert(offsetof(mem_lock, kind) == 8 && offsetof(mem_lock, block) == 16 && sizeof(mem_lock) == 24);

// Records per pool block.
constexpr uint32_t mem_lock_max = 10000;
constexpr uint32_t mem_lock_freed_first_max = 1000;
// The identity before the first lock: the first lock gets 1,073,741,824.
constexpr int64_t mem_lock_first_id = 1073741823;

// The current pool block and how many of its records have been handed out. A used-up block stays
// allocated: its records may still be live.
extern mem_lock *mem_lock_base;
extern uint32_t mem_lock_next;
// Released locks, ready for reuse (a stack): room and count.
extern mem_lock **mem_lock_freed;
extern uint32_t mem_lock_freed_max;
extern uint32_t mem_lock_freed_n;
// The last identity handed out.
extern int64_t mem_lock_id;
// The lock the last new_mem_lock call made.
extern mem_lock *mem_lock_tmp;

// Start-up: a pool block of 10,000 records, room for 1,000 released locks, identities from
// 1,073,741,824. Releases the pool of an earlier start (only the tests start twice; every lock of the
// earlier start is dead afterwards). Critical error 504 when the memory cannot be allocated.
void mem_lock_init();

// A fresh lock in mem_lock_tmp with a new identity, kind 0 and no block. The record stays valid for the
// process; after free_mem_lock it may be handed out again. Critical error 504 when a new pool block
// cannot be allocated.
void new_mem_lock();

// Releases a live lock: identity 0, a kind-1 block freed (and the pointer cleared), the record kept for
// reuse. Null and already released locks (identity 0) are ignored, so a second release can neither free
// the block twice nor put the record on the stack twice.
void free_mem_lock(mem_lock *lock);
