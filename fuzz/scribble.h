// Memory scribbled before each of the two decodes a fuzz target makes of one input: the stack below
// the caller and every block malloc hands out get that pass's pattern, so a decoder that reads memory
// it never wrote gives two different results (decoder_check.h compares them).
#pragma once

#include <sanitizer/allocator_interface.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

// Every bit differs between the two passes, and the stack's bytes differ from the heap's, so a
// differing result byte that equals a pattern tells where the decoder read it from.
struct scribble_pattern {
    uint8_t stack, heap;
};
constexpr scribble_pattern scribble_passes[2] = {{0xA5, 0xC3}, {0x5A, 0x3C}};

// The heap pattern while a decode runs; 0 outside, where blocks are left as they come.
inline std::atomic<uint8_t> scribble_heap_pattern{0};

// AddressSanitizer replaces malloc (glibc's M_PERTURB does nothing under it) and writes its
// malloc_fill_byte, by default this one, over the start of every block from malloc, realloc and new:
// the same byte on both passes. Its allocation hook runs for calloc too, which must stay zero: a small
// calloc block is zeroed only after the hook, but a large one (above 128 KB) is fresh pages from mmap
// that nothing zeroes, so the hook must not write it. Only blocks that begin with the fill byte are
// scribbled: calloc skips the fill, so its large blocks begin with zero, and a small one that happens
// to begin with the byte is zeroed after the hook anyway. A realloc copies the old contents over the
// scribbled block after the hook, so only its new part keeps the pattern.
constexpr uint8_t scribble_asan_fill = 0xBE;

inline void scribble_allocation(const volatile void *block, size_t bytes) {
    uint8_t pattern = scribble_heap_pattern.load(std::memory_order_relaxed);
    auto *first = static_cast<const volatile uint8_t *>(block);
    if (pattern && bytes && *first == scribble_asan_fill)
        std::memset(const_cast<uint8_t *>(first), pattern, bytes);
}
inline void scribble_nothing(const volatile void *) {}

[[noreturn]] inline void scribble_refuse(const char *why) {
    std::fprintf(stderr, "scribble: %s; the decoders' second decode would not see other memory\n", why);
    std::abort();
}

// Installs the hook once, and checks on this allocator that malloc blocks of a small and a large size
// get the pattern throughout and calloc blocks of both sizes stay zero (the allocator's behaviour
// above, and the default fill byte and fill size, which ASAN_OPTIONS could change).
inline void scribble_heap_install() {
    static bool installed = [] {
        if (!__sanitizer_install_malloc_and_free_hooks(scribble_allocation, scribble_nothing))
            scribble_refuse("AddressSanitizer took no more allocation hooks");
        // Through volatile pointers, so the compiler keeps allocations it could see are only checked.
        void *(*volatile allocate)(size_t) = std::malloc;
        void *(*volatile allocate_zeroed)(size_t, size_t) = std::calloc;
        scribble_heap_pattern = 0x77;
        for (size_t bytes : {size_t(64), size_t(1) << 20}) {
            auto *m = static_cast<uint8_t *>(allocate(bytes));
            auto *c = static_cast<uint8_t *>(allocate_zeroed(1, bytes));
            if (!m || !c) scribble_refuse("no memory for the allocator check");
            for (size_t i = 0; i < bytes; i++) {
                if (m[i] != 0x77)
                    scribble_refuse("malloc blocks keep their fill (malloc_fill_byte=190 needed)");
                if (c[i] != 0) scribble_refuse("the hook wrote into a calloc block");
            }
            std::free(m);
            std::free(c);
        }
        scribble_heap_pattern = 0;
        return true;
    }();
    (void)installed;
}

// Writes the pattern over 256 KB of stack below its caller, where the frames of the decode called next
// will lie (the thread's stack is several megabytes; the decoders' locals are there as long as
// AddressSanitizer's detect_stack_use_after_return stays off, its default). Never inlined, and the
// array escapes through the asm statement, so the compiler can neither merge the frame into its caller
// nor drop the fill.
__attribute__((noinline)) inline void scribble_stack(uint8_t pattern) {
    uint8_t below[size_t(256) << 10];
    std::memset(below, pattern, sizeof below);
    asm volatile("" : : "r"(below) : "memory");
}

// Call right before the decode of pass 0 or 1, from the function that calls the decoder, and
// scribble_end right after it.
inline void scribble_begin(int pass) {
    scribble_heap_install();
    scribble_heap_pattern = scribble_passes[pass].heap;
    scribble_stack(scribble_passes[pass].stack);
}
inline void scribble_end() {
    scribble_heap_pattern = 0;
}
