// The x87 control word of the calling thread.
#include "libzv/src/process/fpu_control.h"

void fpu_set_program_control_word() {
#if defined(__x86_64__) || defined(__i386__)
    uint16_t word = program_fpu_control_word;
    asm volatile("fldcw %0" : : "m"(word));
#endif
}

uint16_t fpu_control_word() {
#if defined(__x86_64__) || defined(__i386__)
    uint16_t word = 0;
    asm volatile("fnstcw %0" : "=m"(word));
    return word;
#else
    return 0;
#endif
}
