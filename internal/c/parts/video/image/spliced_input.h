// A view of an image file's bytes with some ranges replaced, read by stb_image through its callbacks:
// the loader shows stb_image a file with its palette completed without changing or copying the file.
#pragma once

#include "byte_source.h"

#include <cstdint>
#include <vector>

// The bytes [at, at + removed) of the input read as `inserted` instead.
struct byte_splice {
    uint64_t at = 0, removed = 0;
    std::vector<uint8_t> inserted;
};

// stb_image's 4-channel load of the input with the splices made (in increasing order of `at`, not
// overlapping): red, green, blue, alpha bytes from stb_image, or null. The input is read from its start.
uint8_t *stb_load_rgba_spliced(byte_source &input, const std::vector<byte_splice> &splices, int *width,
                               int *height, int *components);
