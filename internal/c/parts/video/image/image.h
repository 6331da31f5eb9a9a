// Loading an image file, or the same bytes held in a string, into a new 32-bit or 8-bit image through a
// chain of decoders. Program thread.
#pragma once

#include <cstdint>

struct zvs;

// The handle of the new image, or -1. passed bit 0: mode given (32, 33, 256 or 257); bit 1:
// requirements given ("MEMORY", "HARDWARE", "ADAPTIVE" and a scaler keyword, any case).
int32_t func__loadimage(zvs *name, int32_t mode, zvs *requirements, int32_t passed);
