// The lock pool: pooled records, the released-lock stack and identities.
#include "libzv/src/storage/mem_lock.h"

#include "libzv/src/errors/error_handle.h"

#include <cstdlib>

mem_lock *mem_lock_base = nullptr;
uint32_t mem_lock_next = 0;
mem_lock **mem_lock_freed = nullptr;
uint32_t mem_lock_freed_max = mem_lock_freed_first_max;
uint32_t mem_lock_freed_n = 0;
int64_t mem_lock_id = mem_lock_first_id;
mem_lock *mem_lock_tmp = nullptr;

namespace {

// Each pool block has one spare record past the 10,000 handed out; its block field links to the
// previous pool block, so a restart can release the whole chain.
mem_lock *new_pool_block(mem_lock *previous) {
    auto *records = static_cast<mem_lock *>(calloc(mem_lock_max + 1, sizeof(mem_lock)));
    if (!records) {
        error(504);
        return nullptr;
    }
    records[mem_lock_max].block = previous;
    return records;
}

// Doubles the room of the released-lock stack; false when it cannot grow.
bool grow_freed_stack() {
    uint64_t room = 2 * uint64_t(mem_lock_freed_max);
    if (room > UINT32_MAX) return false;
    auto *grown = static_cast<mem_lock **>(realloc(mem_lock_freed, size_t(room) * sizeof(mem_lock *)));
    if (!grown) return false;
    mem_lock_freed = grown;
    mem_lock_freed_max = uint32_t(room);
    return true;
}

} // namespace

void mem_lock_init() {
    for (mem_lock *block = mem_lock_base; block;) {
        auto *previous = static_cast<mem_lock *>(block[mem_lock_max].block);
        free(block);
        block = previous;
    }
    free(mem_lock_freed);
    mem_lock_base = new_pool_block(nullptr);
    mem_lock_next = 0;
    mem_lock_freed_max = mem_lock_freed_first_max;
    mem_lock_freed_n = 0;
    mem_lock_freed = static_cast<mem_lock **>(malloc(mem_lock_freed_max * sizeof(mem_lock *)));
    if (!mem_lock_freed) error(504);
    mem_lock_id = mem_lock_first_id;
    mem_lock_tmp = nullptr;
}

void new_mem_lock() {
    mem_lock *lock;
    if (mem_lock_freed_n > 0) {
        lock = mem_lock_freed[--mem_lock_freed_n];
    } else {
        if (mem_lock_next == mem_lock_max) {
            mem_lock *block = new_pool_block(mem_lock_base);
            if (!block) return;
            mem_lock_base = block;
            mem_lock_next = 0;
        }
        lock = &mem_lock_base[mem_lock_next++];
    }
    // A recycled record starts out like a fresh one.
    lock->lock_id = ++mem_lock_id;
    lock->kind = 0;
    lock->block = nullptr;
    mem_lock_tmp = lock;
}

void free_mem_lock(mem_lock *lock) {
    // Identity 0 means released already; it is a live lock's identity only after wrapping 63 bits.
    if (!lock || lock->lock_id == 0) return;
    lock->lock_id = 0;
    if (lock->kind == 1) {
        free(lock->block);
        lock->block = nullptr;
    }
    // When the stack cannot grow the record is simply not reused: it stays released (identity 0) in its
    // pool block, costing one record, and the program goes on.
    if (!mem_lock_freed || (mem_lock_freed_n == mem_lock_freed_max && !grow_freed_stack())) return;
    mem_lock_freed[mem_lock_freed_n++] = lock;
}
