// First-fit placement of dynamic blocks in conventional memory and their link records.
#include "libzv/src/storage/cmem_dynamic.h"

#include "libzv/src/errors/error_handle.h"
#include "libzv/src/storage/cmem.h"

cmem_dynamic_link_type cmem_dynamic_link[cmem_dynamic_link_count];
cmem_dynamic_link_type *cmem_dynamic_link_first = nullptr;
uint32_t cmem_dynamic_next_link = 0;
uint32_t cmem_dynamic_free_list[cmem_dynamic_link_count];
uint32_t cmem_dynamic_free_link = 0;
uint8_t *cmem_static_pointer = nullptr;
uint8_t *cmem_static_base = nullptr;
uint8_t *cmem_dynamic_base = nullptr;

namespace {

// Record indices from this one on are never handed out.
constexpr uint32_t last_link_index = cmem_dynamic_link_count - 1;

uint8_t *dynamic_top() {
    return cmem + cmem_dynamic_top_offset;
}

} // namespace

void cmem_dynamic_init() {
    cmem_dynamic_link_first = nullptr;
    cmem_dynamic_next_link = 0;
    cmem_dynamic_free_link = 0;
    cmem_static_pointer = cmem_static_base = cmem + cmem_static_offset;
    cmem_dynamic_base = dynamic_top();
}

void *cmem_dynamic_malloc(uint32_t size) {
    if (size > cmem_dynamic_max_request) {
        error(505);
        return nullptr;
    }
    if (size == 0) return dynamic_top();
    int64_t rounded = (int64_t(size) + 15) & ~int64_t(15);

    // Walk down from the top; x is the lowest start seen so far, the block goes right below it.
    uint8_t *x = dynamic_top();
    cmem_dynamic_link_type *above = nullptr, *below = cmem_dynamic_link_first;
    while (below && x - below->end < rounded) {
        x = below->start;
        above = below;
        below = below->next;
    }
    if (!below && x - cmem_static_pointer < rounded) {
        error(506);
        return nullptr;
    }

    uint32_t i;
    if (cmem_dynamic_free_link > 0) {
        i = cmem_dynamic_free_list[--cmem_dynamic_free_link];
    } else {
        if (cmem_dynamic_next_link >= last_link_index) {
            error(507);
            return nullptr;
        }
        i = cmem_dynamic_next_link++;
    }
    cmem_dynamic_link_type *link = &cmem_dynamic_link[i];
    link->start = x - rounded;
    link->end = x;
    link->size = uint32_t(rounded);
    link->index = i;
    link->next = below;
    if (!below) cmem_dynamic_base = link->start;
    if (above)
        above->next = link;
    else
        cmem_dynamic_link_first = link;
    return link->start;
}

void cmem_dynamic_free(void *p) {
    if (!cmem_dynamic_link_first || !p || p == dynamic_top()) return;
    cmem_dynamic_link_type *above = nullptr;
    for (cmem_dynamic_link_type *l = cmem_dynamic_link_first; l; above = l, l = l->next) {
        if (l->start != p) continue;
        if (above)
            above->next = l->next;
        else
            cmem_dynamic_link_first = l->next;
        l->next = nullptr;
        cmem_dynamic_free_list[cmem_dynamic_free_link++] = l->index;
        return;
    }
}
