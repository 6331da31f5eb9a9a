// A guard in front of stb_image's PNG reader, which sizes its buffer for the compressed data from a
// chunk's length field before reading the chunk: a few bytes claiming a 2 GiB chunk would make it
// allocate that much. PNG data whose chunks run past its end is refused before stb_image sees it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Whether data begins with the PNG signature.
bool is_png(const uint8_t *data, size_t size);
// Whether every chunk of the PNG, up to its end chunk, lies inside the data.
bool png_chunks_fit(const uint8_t *png, size_t size);
// The same for a PNG file, read chunk header by chunk header; the file position is left anywhere.
bool png_file_chunks_fit(FILE *f);
