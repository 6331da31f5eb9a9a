// String storage: the descriptor pool, the string heap and its list, the temporary list, the
// conventional-memory string area and its list; creation, assignment, concatenation and release.
#include "libzv/src/strings/zvs.h"

#include "libzv/src/errors/error_handle.h"
#include "libzv/src/storage/cmem.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

uint32_t zvs_tmp_list_nexti = 1;
uint32_t zvs_tmp_list_lasti = 65535;
zvs *nothingstring = nullptr;
zvs *singlespace = nullptr;

namespace {

zvs *const free_marker = reinterpret_cast<zvs *>(~uintptr_t(0));
constexpr int64_t slack = 32;
constexpr int32_t pool_block_size = 65536;

// Descriptor pool: blocks of zeroed descriptors (never returned) and a stack of released ones.
zvs *pool_block = nullptr;
int32_t pool_block_used = 0;
std::vector<zvs *> *pool_blocks = new std::vector<zvs *>; // every block made, for the tests' reset

zvs *new_pool_block() {
    auto *block = static_cast<zvs *>(calloc(pool_block_size, sizeof(zvs)));
    if (block) pool_blocks->push_back(block);
    pool_block_used = 0;
    return block;
}
zvs **released = nullptr;
int64_t released_count = 0, released_room = 0;

// The string heap: one growable buffer, handed out by bumping `heap_used`.
uint8_t *heap_base = nullptr;
int64_t heap_capacity = 0, heap_used = 0;

// A growable array of descriptor pointers with free markers: the heap list, the conventional-memory
// list and the temporary list.
struct descriptor_list {
    zvs **entries;
    uint32_t lasti; // highest usable index
    uint32_t nexti; // next free index
};
descriptor_list heap_list, cmem_list;
zvs **zvs_tmp_list = nullptr;

// The conventional-memory string area: offsets within the data block.
uint32_t zvs_cmem_sp = 256;

bool enlarge(zvs ***entries, uint32_t *lasti, uint32_t new_lasti) {
    auto *bigger = static_cast<zvs **>(realloc(*entries, (size_t(new_lasti) + 1) * sizeof(zvs *)));
    if (!bigger) return false;
    memset(bigger + *lasti + 1, 0, (size_t(new_lasti) - *lasti) * sizeof(zvs *));
    *entries = bigger;
    *lasti = new_lasti;
    return true;
}

// Drops the free markers of a full list, renumbering the strings that move, and doubles the list when
// it stays at least half full.
void compact_list(descriptor_list &list, int32_t critical) {
    uint32_t kept = 0;
    for (uint32_t i = 0; i < list.nexti; i++) {
        zvs *s = list.entries[i];
        if (s == free_marker) continue;
        s->list_index = kept;
        list.entries[kept++] = s;
    }
    list.nexti = kept;
    if (kept >= list.lasti / 2) {
        if (list.lasti > UINT32_MAX / 2 - 1 || !enlarge(&list.entries, &list.lasti, list.lasti * 2))
            error(critical);
    }
}

void append_to_list(descriptor_list &list, zvs *s, int32_t critical) {
    if (list.nexti > list.lasti) compact_list(list, critical);
    s->list_index = list.nexti;
    list.entries[list.nexti++] = s;
}

zvs *new_descriptor() {
    zvs *s;
    if (released_count > 0) {
        s = released[--released_count];
        memset(s, 0, sizeof *s);
        return s;
    }
    if (pool_block_used == pool_block_size) {
        pool_block = new_pool_block();
        if (!pool_block) error(508);
    }
    return &pool_block[pool_block_used++];
}

void release_descriptor(zvs *s) {
    if (released_count == released_room) {
        int64_t room = released_room * 2;
        auto *bigger = static_cast<zvs **>(realloc(released, size_t(room) * sizeof(zvs *)));
        if (!bigger) error(508);
        released = bigger;
        released_room = room;
    }
    released[released_count++] = s;
}

void register_temporary(zvs *s) {
    if (zvs_tmp_list_nexti > zvs_tmp_list_lasti) {
        if (zvs_tmp_list_lasti > UINT32_MAX / 2 - 1 ||
            !enlarge(&zvs_tmp_list, &zvs_tmp_list_lasti, zvs_tmp_list_lasti * 2))
            error(511);
    }
    zvs_tmp_list[zvs_tmp_list_nexti] = s;
    s->temp_index = zvs_tmp_list_nexti++;
    s->is_temp = 1;
}

void unregister_temporary(zvs *s) {
    zvs_tmp_list[s->temp_index] = free_marker;
    while (zvs_tmp_list_nexti > 1 && zvs_tmp_list[zvs_tmp_list_nexti - 1] == free_marker)
        zvs_tmp_list_nexti--;
    s->temp_index = 0;
}

// Moves heap strings down over gaps of more than the slack, then grows the buffer when the request and
// twice what is in use would not leave room.
void compact_heap(int64_t request) {
    uint8_t *write = heap_base;
    for (uint32_t i = 0; i < heap_list.nexti; i++) {
        zvs *s = heap_list.entries[i];
        if (s == free_marker) continue;
        if (s->chars > write + slack) {
            if (s->length) memmove(write, s->chars, size_t(s->length));
            s->chars = write;
        }
        write = s->chars + s->length;
    }
    heap_used = write - heap_base;
    if (request + 2 * heap_used + slack >= heap_capacity) {
        int64_t capacity = request + 2 * heap_capacity;
        auto *bigger = static_cast<uint8_t *>(realloc(heap_base, size_t(capacity)));
        if (!bigger) error(512);
        for (uint32_t i = 0; i < heap_list.nexti; i++) {
            zvs *s = heap_list.entries[i];
            if (s != free_marker) s->chars = bigger + (uintptr_t(s->chars) - uintptr_t(heap_base));
        }
        heap_base = bigger;
        heap_capacity = capacity;
    }
}

uint8_t *heap_end() {
    return heap_base + heap_capacity;
}

// Packs the conventional-memory strings from offset 256 upward in list order, without slack.
void compact_cmem() {
    uint32_t write = 256;
    for (uint32_t i = 0; i < cmem_list.nexti; i++) {
        zvs *s = cmem_list.entries[i];
        if (s == free_marker) continue;
        if (s->length) memmove(dblock + write, s->chars, size_t(s->length));
        s->chars = dblock + write;
        if (s->cmem_slot) s->cmem_slot[1] = uint16_t(write);
        write += uint32_t(s->length);
    }
    zvs_cmem_sp = write;
}

void update_cmem_pair(zvs *s) {
    if (!s->cmem_slot) return;
    s->cmem_slot[0] = uint16_t(s->length);
    s->cmem_slot[1] = uint16_t(s->chars - dblock);
}

// A new length/offset pair for a permanent string whose characters lie in the data block.
void give_cmem_pair(zvs *s, int32_t critical) {
    cmem_sp -= 4;
    s->cmem_slot_offset = uint16_t(cmem_sp);
    s->cmem_slot = reinterpret_cast<uint16_t *>(dblock + cmem_sp);
    update_cmem_pair(s);
    if (cmem_sp < zvs_cmem_sp) error(critical);
}

// Room for n more characters in the conventional-memory area, compacting it when needed.
void make_cmem_room(int64_t n) {
    if (zvs_cmem_sp + n > cmem_sp) compact_cmem();
    if (zvs_cmem_sp + n > cmem_sp) error(513);
}

// The first live heap-list entry after index, skipping `skip`; null when none.
zvs *next_live_heap_string(uint32_t index, const zvs *skip) {
    for (uint32_t i = index + 1; i < heap_list.nexti; i++) {
        zvs *s = heap_list.entries[i];
        if (s != free_marker && s != skip) return s;
    }
    return nullptr;
}

// Grows a heap destination to hold source's characters: in place when the slack or free space after
// it allows, otherwise at the end of the heap.
void assign_growing_heap(zvs *d, zvs *s) {
    int32_t n = s->length;
    bool last = d->list_index + 1 == heap_list.nexti;
    if (last && d->chars + n <= heap_end()) {
        memmove(d->chars, s->chars, size_t(n));
        heap_used = d->chars + n - heap_base;
        d->length = n;
        return;
    }
    zvs *follower = next_live_heap_string(d->list_index, s->is_temp ? s : nullptr);
    if (!follower && d->chars + n <= heap_end()) {
        // Nothing live follows: the list ends at d (a temporary source after d is released below).
        // The list is cut only here: a source cut from the list would not follow a compaction.
        heap_list.nexti = d->list_index + 1;
        memmove(d->chars, s->chars, size_t(n));
        heap_used = d->chars + n - heap_base;
        d->length = n;
        return;
    }
    if (follower && d->chars + n <= follower->chars) {
        memmove(d->chars, s->chars, size_t(n));
        d->length = n;
        return;
    }
    heap_list.entries[d->list_index] = free_marker;
    if (heap_used + n > heap_capacity) compact_heap(n);
    append_to_list(heap_list, d, 510);
    d->chars = heap_base + heap_used;
    memmove(d->chars, s->chars, size_t(n));
    heap_used += n;
    d->length = n;
}

// The same in the conventional-memory area, where the room ends at the pair stack.
void assign_growing_cmem(zvs *d, zvs *s) {
    int32_t n = s->length;
    uint8_t *room_end = dblock + cmem_sp;
    bool last = d->list_index + 1 == cmem_list.nexti;
    bool in_place = false;
    if (last && d->chars + n <= room_end) {
        in_place = true;
        zvs_cmem_sp = uint32_t(d->chars + n - dblock);
    } else {
        zvs *follower = nullptr;
        for (uint32_t i = d->list_index + 1; i < cmem_list.nexti && !follower; i++) {
            zvs *e = cmem_list.entries[i];
            if (e != free_marker && !(s->is_temp && e == s)) follower = e;
        }
        if (!follower && d->chars + n <= room_end) {
            cmem_list.nexti = d->list_index + 1; // cut only when moving in place, as on the heap
            in_place = true;
            zvs_cmem_sp = uint32_t(d->chars + n - dblock);
        } else if (follower && d->chars + n <= follower->chars) {
            in_place = true;
        }
    }
    if (in_place) {
        memmove(d->chars, s->chars, size_t(n));
    } else {
        cmem_list.entries[d->list_index] = free_marker;
        make_cmem_room(n);
        append_to_list(cmem_list, d, 509);
        d->chars = dblock + zvs_cmem_sp;
        memmove(d->chars, s->chars, size_t(n));
        zvs_cmem_sp += uint32_t(n);
    }
    d->length = n;
    update_cmem_pair(d);
}

// Takes over a temporary's characters without copying.
zvs *take_over(zvs *d, zvs *s) {
    descriptor_list &list = d->is_cmem ? cmem_list : heap_list;
    if (!d->is_readonly && !d->is_fixed) list.entries[d->list_index] = free_marker;
    list.entries[s->list_index] = d;
    d->list_index = s->list_index;
    zvs_tmp_list[s->temp_index] = free_marker;
    if (s->temp_index + 1 == zvs_tmp_list_nexti) zvs_tmp_list_nexti--;
    d->chars = s->chars;
    d->length = s->length;
    update_cmem_pair(d);
    release_descriptor(s);
    return d;
}

void free_heap_entry(zvs *s) {
    heap_list.entries[s->list_index] = free_marker;
    while (heap_list.nexti > 0 && heap_list.entries[heap_list.nexti - 1] == free_marker) heap_list.nexti--;
    if (heap_list.nexti == 0) {
        heap_used = 0;
    } else {
        zvs *last = heap_list.entries[heap_list.nexti - 1];
        int64_t end = last->chars + last->length - heap_base + slack;
        heap_used = end < heap_capacity ? end : heap_capacity;
    }
}

void init_list(descriptor_list &list) {
    list.lasti = 65535;
    list.nexti = 0;
    list.entries = static_cast<zvs **>(calloc(size_t(list.lasti) + 1, sizeof(zvs *)));
}

} // namespace

void strings_init() {
    if (pool_block) return;
    pool_block = new_pool_block();
    released_room = 65536;
    released_count = 0;
    released = static_cast<zvs **>(malloc(size_t(released_room) * sizeof(zvs *)));
    heap_capacity = 1048576;
    heap_used = 0;
    heap_base = static_cast<uint8_t *>(malloc(size_t(heap_capacity)));
    init_list(heap_list);
    init_list(cmem_list);
    zvs_tmp_list_lasti = 65535;
    zvs_tmp_list_nexti = 1;
    zvs_tmp_list = static_cast<zvs **>(calloc(size_t(zvs_tmp_list_lasti) + 1, sizeof(zvs *)));
    zvs_cmem_sp = 256;
}

void strings_init_constants() {
    nothingstring = zvs_new_cmem(0, 0);
    singlespace = zvs_new_cmem(1, 0);
    singlespace->chars[0] = ' ';
}

std::string strings_check_integrity() {
    const uint8_t *end = heap_base;
    for (uint32_t i = 0; i < heap_list.nexti; i++) {
        const zvs *s = heap_list.entries[i];
        if (s == free_marker) continue;
        if (s->list_index != i || s->is_cmem)
            return "heap list entry " + std::to_string(i) + " does not point back";
        if (s->chars < end) return "heap string " + std::to_string(i) + " overlaps the one before it";
        end = s->chars + s->length;
        if (end > heap_base + heap_used)
            return "heap string " + std::to_string(i) + " lies past the used offset";
    }
    const uint8_t *cmem_end = dblock + 256;
    for (uint32_t i = 0; i < cmem_list.nexti; i++) {
        const zvs *s = cmem_list.entries[i];
        if (s == free_marker) continue;
        if (s->list_index != i || !s->is_cmem)
            return "cmem list entry " + std::to_string(i) + " does not point back";
        if (s->chars < cmem_end) return "cmem string " + std::to_string(i) + " overlaps the one before it";
        cmem_end = s->chars + s->length;
        if (cmem_end > dblock + zvs_cmem_sp)
            return "cmem string " + std::to_string(i) + " lies past the area's end";
        if (s->cmem_slot && (s->cmem_slot[0] != s->length || s->cmem_slot[1] != s->chars - dblock))
            return "cmem string " + std::to_string(i) + " has a stale length/offset pair";
    }
    for (uint32_t i = 1; i < zvs_tmp_list_nexti; i++) {
        const zvs *s = zvs_tmp_list[i];
        if (s != free_marker && (s->temp_index != i || !s->is_temp))
            return "temporary list entry " + std::to_string(i) + " does not point back";
    }
    return "";
}

void strings_reset_for_tests() {
    for (zvs *block : *pool_blocks) free(block);
    pool_blocks->clear();
    pool_block = nullptr;
    free(released);
    free(heap_base);
    free(heap_list.entries);
    free(cmem_list.entries);
    free(zvs_tmp_list);
    nothingstring = singlespace = nullptr;
    strings_init();
}

zvs *zvs_new(int32_t length, uint8_t is_temporary) {
    int64_t n = length > 0 ? length : 0;
    if (heap_used + n + slack > heap_capacity) compact_heap(n + slack);
    zvs *s = new_descriptor();
    s->length = int32_t(n);
    s->chars = heap_base + heap_used;
    heap_used += n + slack;
    append_to_list(heap_list, s, 510);
    if (is_temporary) register_temporary(s);
    return s;
}

zvs *zvs_new_txt_len(const char *text, int32_t length) {
    zvs *s = new_descriptor();
    s->chars = reinterpret_cast<uint8_t *>(const_cast<char *>(text));
    s->length = text && length > 0 ? length : 0;
    s->is_readonly = 1;
    register_temporary(s);
    return s;
}

zvs *zvs_new_txt(const char *text) {
    return zvs_new_txt_len(text, text ? int32_t(strlen(text)) : 0);
}

zvs *zvs_new_fixed(uint8_t *memory, int32_t length, uint8_t is_temporary) {
    zvs *s = new_descriptor();
    s->chars = memory;
    s->length = length > 0 ? length : 0;
    s->is_fixed = 1;
    if (is_temporary)
        register_temporary(s);
    else if (cmem && memory >= dblock && memory < dblock + 65536)
        give_cmem_pair(s, 515);
    return s;
}

zvs *zvs_new_cmem(int32_t length, uint8_t is_temporary) {
    int64_t n = length > 0 ? length : 0;
    make_cmem_room(n);
    zvs *s = new_descriptor();
    s->chars = dblock + zvs_cmem_sp;
    s->length = int32_t(n);
    zvs_cmem_sp += uint32_t(n);
    s->is_cmem = 1;
    append_to_list(cmem_list, s, 509);
    if (is_temporary)
        register_temporary(s);
    else
        give_cmem_pair(s, 514);
    return s;
}

void zvs_maketmp(zvs *s) {
    register_temporary(s);
}

zvs *zvs_set(zvs *d, zvs *s) {
    if (d == s) return d;
    if (d->is_fixed) {
        int32_t n = s->length < d->length ? s->length : d->length;
        memmove(d->chars, s->chars, size_t(n));
        memset(d->chars + n, ' ', size_t(d->length - n));
    } else if (s->is_temp && !s->is_fixed && !s->is_readonly && s->is_cmem == d->is_cmem) {
        return take_over(d, s);
    } else if (s->length <= d->length) {
        memmove(d->chars, s->chars, size_t(s->length));
        d->length = s->length;
        update_cmem_pair(d);
    } else if (d->is_cmem) {
        assign_growing_cmem(d, s);
    } else {
        assign_growing_heap(d, s);
    }
    if (s->is_temp) zvs_free(s);
    return d;
}

zvs *zvs_add(zvs *a, zvs *b) {
    if (b->length == 0) return a;
    if (a->length == 0) return b;
    int64_t total = int64_t(a->length) + b->length;
    if (total > INT32_MAX) {
        error(14); // Out of string space
        return zvs_new(0, 1);
    }
    zvs *t = zvs_new(int32_t(total), 1); // may move a's and b's characters: read them afterwards
    memcpy(t->chars, a->chars, size_t(a->length));
    memcpy(t->chars + a->length, b->chars, size_t(b->length));
    if (a->is_temp) zvs_free(a);
    if (b->is_temp && b != a) zvs_free(b);
    return t;
}

void field_free(zvs *s) {
    s->field_link = nullptr;
}

void zvs_free(zvs *s) {
    if (s->field_link) field_free(s);
    if (s->temp_index) unregister_temporary(s);
    if (!s->is_fixed && !s->is_readonly) {
        if (s->is_cmem) {
            cmem_list.entries[s->list_index] = free_marker;
            if (s->list_index + 1 == cmem_list.nexti) cmem_list.nexti--;
        } else {
            free_heap_entry(s);
        }
    }
    release_descriptor(s);
}

int32_t zvs_cleanup_temps(uint32_t mark, int32_t value) {
    while (zvs_tmp_list_nexti > mark && zvs_tmp_list_nexti > 1) {
        zvs *s = zvs_tmp_list[--zvs_tmp_list_nexti];
        if (s == free_marker) continue;
        zvs_tmp_list[zvs_tmp_list_nexti] = free_marker;
        s->temp_index = 0; // already off the list: releasing it must not move the list's end again
        zvs_free(s);
    }
    return value;
}
