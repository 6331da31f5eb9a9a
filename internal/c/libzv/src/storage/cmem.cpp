// Conventional memory: allocated once at start-up and never returned.
#include "libzv/src/storage/cmem.h"

#include <cstdlib>

uint8_t *cmem = nullptr;
uint8_t *dblock = nullptr;
uint32_t cmem_sp = 65536;
uint8_t *nothingvalue = nullptr;

void cmem_init() {
    cmem = static_cast<uint8_t *>(calloc(size_t(cmem_size), 1));
    dblock = cmem + dblock_offset;
    cmem_sp = 65536 - 8;
    nothingvalue = dblock + cmem_sp; // eight bytes, already zero
}

void cmem_init_bios_keyboard_buffer() {
    cmem[bios_keyboard_head] = 0x1E;
    cmem[bios_keyboard_head + 1] = 0x00;
    cmem[bios_keyboard_tail] = 0x1E;
    cmem[bios_keyboard_tail + 1] = 0x00;
}
