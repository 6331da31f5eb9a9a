// Palette BMPs and PNGs whose pixel indices pass the entries their palette holds. stb_image 2.27 keeps
// such a palette in an array on its stack and fills only the entries the file has, so an index past
// them would read whatever the stack held: one file could give other colours on every run. The loader
// shows stb_image such a file with its palette completed to every index its pixels can hold, the added
// entries opaque black, as libpng gives them. Indices within the file's palette keep their colours.
#pragma once

#include "byte_source.h"
#include "spliced_input.h"

#include <vector>

// The splices that complete the input's palette; none when it needs no completion (not a palette BMP or
// PNG that stb_image would decode, or one whose palette already covers every index). Reads the input
// from its start and leaves it anywhere.
std::vector<byte_splice> palette_completion(byte_source &input);
