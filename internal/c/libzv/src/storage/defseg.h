// The segment base of the byte peek and poke operations: an address in conventional memory.
#pragma once

#include <cstdint>

// The base address; the data block after start-up. Program thread only.
extern uint8_t *defseg;

// Start-up, after cmem_init: the base is the data block.
void defseg_init();

// Sets the base: the data block when bit 0 of passed is clear (no segment given), otherwise
// cmem + 16 x (segment modulo 65,536). A segment outside -65,536..65,535 raises error 6 and leaves the
// base alone; nothing happens while an error is pending.
void sub_defseg(int32_t segment, int32_t passed);
