// The indexed pool. Storage grows by doubling: blocks of 1, 3, 7, ... slots, index tables and free
// stacks of 2n + 2 entries.
#include "libzv/src/threads/list.h"

#include "libzv/src/errors/error_handle.h"
#include "libzv/src/threads/threads.h"

#include <cstdlib>
#include <cstring>

namespace {

// The slot's trailing index word; read without a lock by list_get while another thread may release it.
std::atomic_ref<int64_t> slot_index(const list *l, uint8_t *slot) {
    return std::atomic_ref<int64_t>(*reinterpret_cast<int64_t *>(slot + l->item_size));
}

void report_growth_failure(const list *l) {
    gui_alert("list_add: failed to allocate new buffer, structure size: %lld", (long long)l->slot_size);
}

// Allocates a zeroed array of (2 * capacity + 2) elements, or null when that cannot be had.
template <typename T> T *grown_table(int64_t capacity, int64_t element_size) {
    int64_t count = 2 * capacity + 2;
    if (capacity < 0 || count <= 0 || count > INT64_MAX / element_size) return nullptr;
    return static_cast<T *>(calloc(size_t(count), size_t(element_size)));
}

bool take_new_slot(list *l, int64_t i, uint8_t **slot_out) {
    if (l->block_used >= l->block_capacity) {
        if (l->block_count >= int64_t(sizeof l->blocks / sizeof l->blocks[0])) return false;
        uint8_t *block = grown_table<uint8_t>(l->block_capacity, l->slot_size);
        if (!block) return false;
        l->current_block = block;
        l->block_capacity = 2 * l->block_capacity + 1;
        l->block_used = 0;
        l->blocks[l->block_count++] = block;
    }
    uint8_t *slot = l->current_block + (l->block_used + 1) * l->slot_size;
    if (i > l->index_capacity) {
        uint8_t **table = grown_table<uint8_t *>(l->index_capacity, sizeof(uint8_t *));
        if (!table) return false;
        memcpy(table, l->index_table.load(std::memory_order_relaxed),
               size_t(l->index_capacity + 1) * sizeof(uint8_t *));
        table[i] = slot;
        // The replaced table stays allocated until the list is destroyed, chained through entry 0 (which
        // no index uses), so an unlocked reader holding any earlier table never reads freed memory. The
        // retired tables together are smaller than the current one.
        uint8_t **replaced = l->index_table.load(std::memory_order_relaxed);
        table[0] = reinterpret_cast<uint8_t *>(replaced);
        l->index_table_previous = replaced;
        l->index_table.store(table, std::memory_order_release);
        l->index_capacity = 2 * l->index_capacity + 1;
    } else {
        l->index_table.load(std::memory_order_relaxed)[i] = slot;
    }
    ++l->block_used;
    slot_index(l, slot).store(i, std::memory_order_relaxed);
    *slot_out = slot;
    return true;
}

void lock(libzv_mutex *m) {
    if (m) libzv_mutex_lock(m);
}
void unlock(libzv_mutex *m) {
    if (m) libzv_mutex_unlock(m);
}

} // namespace

list *list_new(int64_t item_size) {
    list *l = new list{};
    l->item_size = item_size;
    l->slot_size = item_size + 8;
    l->current_block = static_cast<uint8_t *>(calloc(1, 8));
    l->blocks[0] = l->current_block;
    l->block_count = 1;
    l->free_stack = static_cast<int64_t *>(calloc(1, 8));
    l->index_table.store(static_cast<uint8_t **>(calloc(1, 8)));
    return l;
}

list *list_new_threadsafe(int64_t item_size) {
    list *l = list_new(item_size);
    l->add_lock = libzv_mutex_new();
    l->free_lock = libzv_mutex_new();
    return l;
}

int64_t list_add(list *l) {
    lock(l->add_lock);
    int64_t i = 0;
    if (l->free_count.load(std::memory_order_relaxed) > 0) {
        lock(l->free_lock);
        int64_t n = l->free_count.load(std::memory_order_relaxed);
        if (n > 0) {
            i = l->free_stack[n];
            l->free_count.store(n - 1, std::memory_order_relaxed);
            uint8_t *slot = l->index_table.load(std::memory_order_relaxed)[i];
            memset(slot, 0, size_t(l->item_size));
            slot_index(l, slot).store(i, std::memory_order_release);
        }
        unlock(l->free_lock);
    }
    if (i == 0) {
        // The new index is published only after its table entry and slot are in place, so a reader
        // that sees it in last_index finds the slot.
        int64_t next = l->last_index.load(std::memory_order_relaxed) + 1;
        uint8_t *slot = nullptr;
        if (take_new_slot(l, next, &slot)) {
            l->last_index.store(next, std::memory_order_release);
            i = next;
        } else {
            report_growth_failure(l);
        }
    }
    unlock(l->add_lock);
    return i;
}

int64_t list_remove(list *l, int64_t index) {
    lock(l->free_lock);
    int64_t result = 0;
    if (index >= 1 && index <= l->last_index.load(std::memory_order_acquire)) {
        uint8_t *slot = l->index_table.load(std::memory_order_acquire)[index];
        if (slot_index(l, slot).load(std::memory_order_relaxed) != 0) {
            int64_t n = l->free_count.load(std::memory_order_relaxed);
            bool room = true;
            if (n >= l->free_capacity) {
                int64_t *stack = grown_table<int64_t>(l->free_capacity, sizeof(int64_t));
                if (stack) {
                    memcpy(stack, l->free_stack, size_t(n + 1) * sizeof(int64_t));
                    free(l->free_stack_previous);
                    l->free_stack_previous = l->free_stack;
                    l->free_stack = stack;
                    l->free_capacity = 2 * l->free_capacity + 1;
                } else {
                    room = false; // the slot stays in use rather than be lost
                }
            }
            if (room) {
                l->free_stack[n + 1] = index;
                slot_index(l, slot).store(0, std::memory_order_relaxed);
                l->free_count.store(n + 1, std::memory_order_relaxed);
                result = -1;
            }
        }
    }
    unlock(l->free_lock);
    return result;
}

void *list_get(list *l, int64_t index) {
    if (index < 1 || index > l->last_index.load(std::memory_order_acquire)) return nullptr;
    uint8_t *slot = l->index_table.load(std::memory_order_acquire)[index];
    if (slot_index(l, slot).load(std::memory_order_acquire) == 0) return nullptr;
    return slot;
}

int64_t list_get_index(list *l, void *item) {
    return slot_index(l, static_cast<uint8_t *>(item)).load(std::memory_order_acquire);
}

void list_destroy(list *l) {
    for (int64_t b = 0; b < l->block_count; b++) free(l->blocks[b]);
    free(l->free_stack);
    free(l->free_stack_previous);
    for (uint8_t **t = l->index_table.load(), **older; t; t = older) {
        older = reinterpret_cast<uint8_t **>(t[0]);
        free(t);
    }
    if (l->add_lock) libzv_mutex_free(l->add_lock);
    if (l->free_lock) libzv_mutex_free(l->free_lock);
    delete l;
}
