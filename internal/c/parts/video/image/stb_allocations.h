// What stb_image may allocate. Its buffers come zero-filled, so a truncated or corrupt file decodes to
// zeros where data is missing rather than to whatever the memory held; and each allocation is capped by
// what the image being decoded can need, so a few kilobytes of compressed data cannot grow a PNG's
// inflated buffer towards 4 GiB.
#pragma once

#include <cstdint>

// The cap for an image of width x height pixels as its header declares them: room for stb_image's
// largest buffer (16-bit samples, float samples or a progressive JPEG's coefficients, padded to whole
// blocks) with margin.
uint64_t stb_allocation_allowance(uint64_t width, uint64_t height);

// Caps each allocation stb_image makes on this thread while the object lives.
struct stb_allocation_cap {
    explicit stb_allocation_cap(uint64_t bytes);
    ~stb_allocation_cap();
    stb_allocation_cap(const stb_allocation_cap &) = delete;
    stb_allocation_cap &operator=(const stb_allocation_cap &) = delete;

    uint64_t previous;
};

// While the object lives, this thread's first stb_image allocation of exactly `bytes` gets a buffer
// made (zeroed) when the object was, whose pages the page populating has been making resident since:
// a JPEG's result, which stb_image asks for only after decoding every component plane. Unused, it is
// freed with the object. Buffers too small to matter are not made ahead.
struct stb_result_ahead {
    explicit stb_result_ahead(uint64_t bytes);
    ~stb_result_ahead();
    stb_result_ahead(const stb_result_ahead &) = delete;
    stb_result_ahead &operator=(const stb_result_ahead &) = delete;

    bool made = false; // this object made the buffer (none was waiting already)
};
