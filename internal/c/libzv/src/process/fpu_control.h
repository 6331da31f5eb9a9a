// The x87 control word the program thread runs with: all exceptions masked, 64-bit extended precision,
// round to nearest (0x037F). The program routine sets it on entry; float and double arithmetic use SSE
// and are not affected, long double (the extended type) is.
#pragma once

#include <cstdint>

constexpr uint16_t program_fpu_control_word = 0x037F;

// Sets the calling thread's x87 control word to program_fpu_control_word.
void fpu_set_program_control_word();
// The calling thread's x87 control word (0 where the processor has none).
uint16_t fpu_control_word();
