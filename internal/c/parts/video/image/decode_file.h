// Decoding an image file with a decoder that works on memory: the whole file is read at once.
#pragma once

#include <cstddef>
#include <cstdint>

// A decoder over memory: bytes, their count, and width, height and component out-arguments.
using memory_decoder = uint8_t *(*)(const void *data, size_t size, int32_t *x, int32_t *y,
                                    int32_t *components);

// Reads the file at path into memory and returns what decode makes of it. Each failure logs WARN and
// returns null: "Invalid parameters" (a null or empty path or a null out-argument), "Failed to open
// PATH", "Failed to seek PATH", "Failed to get length of PATH", "Failed to read PATH".
uint8_t *decode_file(const char *path, int32_t *x, int32_t *y, int32_t *components, memory_decoder decode);
