// What stb_image may allocate, and how the loader's calls of it hold their memory. Its buffers come
// zero-filled, so a truncated or corrupt file decodes to zeros where data is missing rather than to
// whatever the memory held; and each allocation is capped by what the image being decoded can need, so a
// few kilobytes of compressed data cannot grow a PNG's inflated buffer towards 4 GiB.
#pragma once

#include <cstdint>
#include <cstdio>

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

// The rows of a non-interlaced PNG, as its header declares them: `rows` rows of `inflated_row_bytes`
// each once inflated (the filter byte included), unfiltered into rows of at most `result_row_bytes`.
struct png_rows {
    uint64_t rows = 0, inflated_row_bytes = 0, result_row_bytes = 0;
};

// While the object lives, the PNG that this thread's stb_image decodes keeps its inflated rows inside
// the buffer its result then takes, instead of beside it. The allocation of exactly the inflated size
// gets the end of a buffer large enough for both; the allocation after it (the result) gets its start.
// The result's row j ends before inflated row j begins, so unfiltering reads every inflated row before
// any result row reaches it. The inflated data's own release gives back what the result does not use.
// Inflated data larger than the rows (bytes after the last row) moves to a buffer of its own.
struct stb_png_rows_in_place {
    explicit stb_png_rows_in_place(const png_rows &layout);
    ~stb_png_rows_in_place();
    stb_png_rows_in_place(const stb_png_rows_in_place &) = delete;
    stb_png_rows_in_place &operator=(const stb_png_rows_in_place &) = delete;

    bool active = false; // this object set the arrangement up (none was active on this thread)
};

// stb_image's 4-channel load (stbi_load_from_file, stbi_load_from_memory): the same pixels, sizes and
// failure reasons, with less memory held at once for a JPEG. Its component planes are given back behind
// the conversion into the result, the result's pages are populated just ahead of the conversion rather
// than while the planes decode, and a progressive JPEG's coefficients go before the conversion starts.
// A file is read from its current position, which is left just after the image.
unsigned char *stb_load_rgba_from_file(FILE *file, int *width, int *height, int *components);
unsigned char *stb_load_rgba_from_memory(const unsigned char *data, int size, int *width, int *height,
                                         int *components);
