// stb_image's implementation, compiled once for the whole runtime. Debian ships it as a header only
// here; linking its shared library as well would give two copies.
//
// Fuzzing builds cap the sides stb_image accepts (ZV_STBI_MAX_DIMENSIONS), as they cap the decoders'
// results, to keep large allocations out of the fuzzers' memory budget. Elsewhere stb_image keeps its
// own limit and the loader refuses sides beyond 65535 with its own warning.
#include "libzv/platform/platform.h"
#include "stb_allocations.h"

#ifdef ZV_STBI_MAX_DIMENSIONS
#define STBI_MAX_DIMENSIONS ZV_STBI_MAX_DIMENSIONS
#endif

// stb_image copies a PNG data chunk of length 0 into its data buffer before it has allocated one: a
// memcpy with a null destination and a count of 0, which C leaves undefined. Its copies go through
// this wrapper, which skips empty ones. <cstring> comes first, so the standard declarations are
// already made when the name is redirected.
#include <cstdlib>
#include <cstring>

namespace {

thread_local uint64_t allocation_cap = UINT64_MAX;

void *stbi_copy(void *to, const void *from, size_t count) {
    return count ? std::memcpy(to, from, count) : to;
}

// Image-sized buffers (component planes, inflated rows, the result) are written through at once: their
// page faults are taken ahead on other threads. calloc's zeros cost nothing there (fresh pages).
constexpr size_t large_buffer = size_t(8) << 20;
constexpr uintptr_t page = 4096;

void populate_soon(void *p, size_t bytes) {
    if (bytes >= large_buffer) platform_prefault_soon(p, bytes);
}

// Zeroes a range: a large one's whole pages are given back rather than written, so a buffer grown far
// beyond what is then written into it does not take memory for its zeros.
void zero_fill(unsigned char *p, size_t bytes) {
    uintptr_t at = reinterpret_cast<uintptr_t>(p);
    uintptr_t first = (at + page - 1) & ~(page - 1), last = (at + bytes) & ~(page - 1);
    if (bytes < large_buffer || !platform_discard_pages(p, bytes)) {
        std::memset(p, 0, bytes);
        return;
    }
    std::memset(p, 0, first - at);
    std::memset(reinterpret_cast<void *>(last), 0, at + bytes - last);
}

// Whether this allocation is the result of a JPEG conversion under way on this thread (jpeg_conversion),
// whose pages are then populated in step with the conversion rather than all at once.
bool paced(size_t bytes);

// A PNG's inflated rows and its result in one buffer (stb_png_rows_in_place).
struct png_in_place {
    size_t inflated_bytes = 0; // the inflated data's allocation, awaited
    size_t offset = 0;         // where the inflated data starts in the region
    size_t region_bytes = 0;
    uint64_t rows = 0, result_row_bytes = 0;
    unsigned char *region = nullptr; // made for the inflated data's allocation
    bool result_awaited = false;     // the next allocation may be the result
    size_t result_bytes = 0;         // the region's start was given as the result (0: not)
    bool result_freed = false;       // freed while the inflated data still lived in the region
    bool done = false;               // the inflated data is gone: allocations are ordinary again
};
thread_local png_in_place png_state;
thread_local png_in_place *png = nullptr; // &png_state while an arrangement is active

void *zeroed_block(size_t bytes) {
    void *p = std::calloc(1, bytes ? bytes : 1);
    if (p && !paced(bytes)) populate_soon(p, bytes);
    return p;
}

// The region's part this allocation takes, or null when it is an ordinary one.
void *png_part(png_in_place &in, size_t bytes) {
    if (in.done) return nullptr;
    if (!in.region) {
        if (bytes != in.inflated_bytes || in.region_bytes > allocation_cap) return nullptr;
        in.region = static_cast<unsigned char *>(std::calloc(1, in.region_bytes));
        if (!in.region) {
            in.done = true;
            return nullptr;
        }
        in.result_awaited = true;
        populate_soon(in.region + in.offset, bytes);
        return in.region + in.offset;
    }
    if (!in.result_awaited) return nullptr;
    in.result_awaited = false;
    if (bytes == 0 || bytes % in.rows != 0 || bytes / in.rows > in.result_row_bytes) return nullptr;
    in.result_bytes = bytes;
    populate_soon(in.region, bytes < in.offset ? bytes : in.offset);
    return in.region;
}

// The inflated data is released (or moved out): the region goes, or keeps only what the result uses.
void png_inflated_gone(png_in_place &in) {
    platform_prefault_cancel(in.region + in.offset);
    if (!in.result_bytes || in.result_freed) {
        platform_prefault_cancel(in.region);
        std::free(in.region);
    } else {
        platform_discard_pages(in.region + in.result_bytes, in.region_bytes - in.result_bytes);
    }
    in.done = true;
}

bool png_in_region(const void *p) {
    return png && png->region && !png->done && (p == png->region + png->offset || p == png->region);
}

void *stbi_zeroed_malloc(size_t bytes) {
    if (bytes > allocation_cap) return nullptr;
    if (png)
        if (void *p = png_part(*png, bytes)) return p;
    return zeroed_block(bytes);
}

void stbi_free(void *p) {
    if (p && png_in_region(p)) {
        if (p == png->region) {
            png->result_freed = true; // the inflated data still lives after it
        } else {
            png_inflated_gone(*png);
        }
        return;
    }
    if (p) platform_prefault_cancel(p);
    std::free(p);
}

void *stbi_zeroed_realloc(void *p, size_t old_bytes, size_t bytes) {
    if (bytes > allocation_cap) return nullptr;
    if (p && png_in_region(p)) {
        // Inflated data beyond the rows: it moves to a buffer of its own.
        void *q = zeroed_block(bytes);
        if (!q) return nullptr;
        stbi_copy(q, p, old_bytes < bytes ? old_bytes : bytes);
        png_inflated_gone(*png);
        return q;
    }
    if (p) platform_prefault_cancel(p);
    auto *q = static_cast<unsigned char *>(std::realloc(p, bytes ? bytes : 1));
    if (q && bytes > old_bytes) zero_fill(q + old_bytes, bytes - old_bytes);
    return q;
}

} // namespace

uint64_t stb_allocation_allowance(uint64_t width, uint64_t height) {
    return 20 * (width + 32) * (height + 32) + (4u << 20);
}

stb_allocation_cap::stb_allocation_cap(uint64_t bytes) : previous(allocation_cap) {
    allocation_cap = bytes;
}
stb_allocation_cap::~stb_allocation_cap() {
    allocation_cap = previous;
}

stb_png_rows_in_place::stb_png_rows_in_place(const png_rows &layout) {
    constexpr uint64_t most = uint64_t(1) << 31; // beyond any image the loader lets stb_image decode
    if (png || layout.rows == 0 || layout.inflated_row_bytes == 0 || layout.result_row_bytes == 0 ||
        layout.rows > most || layout.inflated_row_bytes > most || layout.result_row_bytes > most)
        return;
    // Result row j ends at result_row_bytes * (j + 1) at most; inflated row j starts at
    // offset + inflated_row_bytes * j. The offset keeps the first at or before the second for every row.
    uint64_t in = layout.inflated_row_bytes, out = layout.result_row_bytes, rows = layout.rows;
    uint64_t offset = out + (out > in ? (out - in) * (rows - 1) : 0);
    uint64_t inflated = in * rows, region = offset + inflated > out * rows ? offset + inflated : out * rows;
    if (region > SIZE_MAX / 2) return;
    png_state = png_in_place{};
    png_state.inflated_bytes = size_t(inflated);
    png_state.offset = size_t(offset);
    png_state.region_bytes = size_t(region);
    png_state.rows = rows;
    png_state.result_row_bytes = out;
    png = &png_state;
    active = true;
}

stb_png_rows_in_place::~stb_png_rows_in_place() {
    // stb_image releases its inflated data before it returns, so the region is the result's or gone.
    if (active) png = nullptr;
}

#define memcpy stbi_copy
#define STBI_MALLOC(bytes) stbi_zeroed_malloc(bytes)
#define STBI_REALLOC_SIZED(p, old_bytes, bytes) stbi_zeroed_realloc(p, old_bytes, bytes)
#define STBI_FREE(p) stbi_free(p)
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#undef memcpy

namespace {

using ycbcr_kernel = void (*)(stbi_uc *out, const stbi_uc *y, const stbi_uc *cb, const stbi_uc *cr, int count,
                              int step);

// A JPEG's conversion from its component planes into the result, watched row by row through stb_image's
// colour conversion kernel, which it calls once per result row (for every JPEG with YCbCr planes).
struct jpeg_conversion {
    stbi__jpeg *jpeg = nullptr;
    ycbcr_kernel convert = nullptr;
    int rows = 0;               // result rows converted
    uintptr_t released[4] = {}; // each plane is given back below this address
    uintptr_t release_step[4] = {};
    unsigned char *result = nullptr;    // the first row
    unsigned char *populated = nullptr; // the result is asked to be populated below this
    unsigned char *result_end = nullptr;
};
thread_local jpeg_conversion *conversion = nullptr;

// The result's allocation comes once the planes are decoded, 4 bytes a pixel and one more. The
// conversion watched is the kernel's; other JPEGs have their result populated at once, as usual.
bool paced(size_t bytes) {
    if (!conversion) return false;
    stbi__jpeg *z = conversion->jpeg;
    int n = z->s->img_n;
    bool rgb = n == 3 && (z->rgb == 3 || (z->app14_color_transform == 0 && !z->jfif));
    bool kernel = (n == 3 && !rgb) || (n == 4 && z->app14_color_transform != 0);
    return kernel && bytes == size_t(4) * z->s->img_x * z->s->img_y + 1;
}

// The result is populated a window ahead of the row being written, a piece at a time. A plane is given
// back in 32 steps (of 256 KB at least): each step flushes the process's address translations on every
// core it runs on, which in 256 KB steps cost 9 ms at 48 MP, a quarter of the conversion.
constexpr size_t populate_window = size_t(16) << 20, populate_piece = size_t(4) << 20;
constexpr uintptr_t release_steps = 32, release_step_least = uintptr_t(256) << 10;

void conversion_starts(jpeg_conversion &c, unsigned char *first_row, size_t row_bytes) {
    stbi__jpeg *z = c.jpeg;
    c.result = c.populated = first_row;
    c.result_end = first_row + row_bytes * z->s->img_y;
    for (int k = 0; k < z->s->img_n; k++) {
        auto &comp = z->img_comp[k];
        // The planes are complete: what is still queued for them is no longer worth doing, and a
        // progressive JPEG's coefficients are no longer read.
        platform_prefault_cancel(comp.raw_data);
        c.released[k] = reinterpret_cast<uintptr_t>(comp.data);
        uintptr_t step = uintptr_t(comp.w2) * uintptr_t(comp.h2) / release_steps;
        c.release_step[k] = step > release_step_least ? step : release_step_least;
        if (comp.raw_coeff) {
            STBI_FREE(comp.raw_coeff);
            comp.raw_coeff = nullptr;
            comp.coeff = nullptr;
        }
    }
}

void populate_ahead(jpeg_conversion &c, unsigned char *row) {
    unsigned char *until =
        size_t(c.result_end - row) > populate_window ? row + populate_window : c.result_end;
    while (c.populated < until) {
        size_t bytes = size_t(c.result_end - c.populated) > populate_piece
                           ? populate_piece
                           : size_t(c.result_end - c.populated);
        platform_prefault_soon(c.populated, bytes);
        c.populated += bytes;
    }
}

// After `rows` result rows, the rows to come read plane rows from (rows / vs - 1) on, vs being the
// plane's vertical expansion: stb_image's resampler reads the plane row it is on and the one before or
// after it, and never goes back.
void release_behind(jpeg_conversion &c) {
    stbi__jpeg *z = c.jpeg;
    for (int k = 0; k < z->s->img_n; k++) {
        auto &comp = z->img_comp[k];
        int done = c.rows / (z->img_v_max / comp.v) - 1;
        if (done <= 0) continue;
        uintptr_t until = reinterpret_cast<uintptr_t>(comp.data) + uintptr_t(done) * uintptr_t(comp.w2);
        if (until - c.released[k] < c.release_step[k]) continue;
        platform_discard_pages(reinterpret_cast<void *>(c.released[k]), until - c.released[k]);
        c.released[k] = until & ~(page - 1); // the page it ends in goes with the next step
    }
}

void converting_row(stbi_uc *out, const stbi_uc *y, const stbi_uc *cb, const stbi_uc *cr, int count,
                    int step) {
    jpeg_conversion &c = *conversion;
    if (c.rows == 0) conversion_starts(c, out, size_t(count) * size_t(step));
    populate_ahead(c, out);
    c.convert(out, y, cb, cr, count, step);
    c.rows++;
    release_behind(c);
}

// stbi__jpeg_load with the conversion watched.
stbi_uc *jpeg_load_rgba(stbi__context *s, int *x, int *y, int *comp) {
    auto *j = static_cast<stbi__jpeg *>(stbi__malloc(sizeof(stbi__jpeg)));
    if (!j) return stbi__errpuc("outofmem", "Out of memory");
    j->s = s;
    stbi__setup_jpeg(j);
    jpeg_conversion c;
    c.jpeg = j;
    c.convert = j->YCbCr_to_RGB_kernel;
    j->YCbCr_to_RGB_kernel = converting_row;
    conversion = &c;
    stbi_uc *result = load_jpeg_image(j, x, y, comp, 4);
    // Pieces still queued (the last ones) are forgotten: the result is no longer stb_image's to watch.
    for (unsigned char *p = c.result; p && p < c.populated; p += populate_piece) platform_prefault_cancel(p);
    conversion = nullptr;
    STBI_FREE(j);
    return result;
}

stbi_uc *load_rgba(stbi__context *s, int *x, int *y, int *comp) {
    // As stbi__load_main picks its decoder: nothing that passes the JPEG test can pass one of the tests
    // before it, which all want other first bytes.
    if (!stbi__jpeg_test(s)) return stbi__load_and_postprocess_8bit(s, x, y, comp, 4);
    stbi_uc *result = jpeg_load_rgba(s, x, y, comp);
    if (result && stbi__vertically_flip_on_load) stbi__vertical_flip(result, *x, *y, 4);
    return result;
}

} // namespace

unsigned char *stb_load_rgba_from_file(FILE *file, int *width, int *height, int *components) {
    stbi__context s;
    stbi__start_file(&s, file);
    stbi_uc *result = load_rgba(&s, width, height, components);
    // As stbi_load_from_file: the bytes read ahead are given back to the stream.
    if (result) fseek(file, -int(s.img_buffer_end - s.img_buffer), SEEK_CUR);
    return result;
}

unsigned char *stb_load_rgba_from_memory(const unsigned char *data, int size, int *width, int *height,
                                         int *components) {
    stbi__context s;
    stbi__start_mem(&s, data, size);
    return load_rgba(&s, width, height, components);
}
