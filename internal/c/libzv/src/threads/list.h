// `list`: an indexed pool of zero-filled fixed-size records. Indices start at 1, a released index is
// handed out again with the same slot, and slots never move, so an item's address stays valid for the
// life of the list.
#pragma once

#include <atomic>
#include <cstdint>

struct libzv_mutex;

struct list {
    int64_t item_size;               // the caller's record size; a multiple of 8 in every runtime use
    int64_t slot_size;               // item_size + 8: the item, then its index (0 while the slot is free)
    uint8_t *current_block;          // the block new slots are cut from
    int64_t block_used;              // highest position taken in current_block (position 0 is never used)
    int64_t block_capacity;          // usable positions in current_block: 1, 3, 7, 15, ...
    int64_t *free_stack;             // 1-based stack of released indices
    int64_t *free_stack_previous;    // the stack the last growth replaced; freed at the next growth
    std::atomic<int64_t> free_count; // indices on free_stack; read unlocked by list_add's first look
    int64_t free_capacity;
    uint8_t *blocks[63]; // entry 0 is the initial empty block
    int64_t block_count;
    // Maps an index to its slot. Readers take no lock: a table replaced by growth stays allocated (until
    // list_destroy), so a reader that fetched the pointer before a growth still reads valid memory.
    std::atomic<uint8_t **> index_table;
    uint8_t **index_table_previous;  // the table the last growth replaced; entry 0 of each table links
                                     // to the one it replaced
    std::atomic<int64_t> last_index; // highest index handed out; published after its table entry
    int64_t index_capacity;
    libzv_mutex *add_lock;  // null for lists used from one thread at a time
    libzv_mutex *free_lock; // taken inside add_lock, never the other way round
};

list *list_new(int64_t item_size);
// The same with add_lock and free_lock, for lists shared between threads.
list *list_new_threadsafe(int64_t item_size);
// Returns the new item's index; the item is zero-filled. Returns 0 when the list cannot grow.
int64_t list_add(list *l);
// Returns -1 when a slot was released, 0 when the index was out of range or already free.
int64_t list_remove(list *l, int64_t index);
// The item's address, or null for an index below 1, above the last handed out, or free. Takes no lock.
void *list_get(list *l, int64_t index);
// The index stored behind an item; 0 when its slot is free.
int64_t list_get_index(list *l, void *item);
void list_destroy(list *l);
