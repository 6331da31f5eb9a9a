// The image a program is about to load, decoded ahead of time on a thread of its own while the window
// starts; the loader takes the result over when its request turns out to be that very load. Start-up
// starts it; the program thread takes it or drops it at its next load.
#pragma once

#include "image_internal.h"

#include <string>

// Starts decoding the file at path as a 32-bit load from a file without a scaler would, channel order
// included, keeping the log lines of the decode for later. Does nothing while an earlier one is pending.
void early_decode_start(const std::string &path);

// For a 32-bit load of path from a file without a scaler: waits for the early decode; when it decoded
// that very file (the same name, and the same device, file number, size and modification time now as
// while it decoded) and succeeded, writes the decode's log lines as the load would have and hands its
// pixels over, already in the runtime's channel order. False otherwise, the early result then dropped.
bool early_decode_take(const std::string &path, decoded_image *out);
// For any other load: waits for the early decode, if one is pending, and drops its result.
void early_decode_drop();
// For tests: returns once the pending early decode, if any, has finished; it stays pending.
void early_decode_wait_for_tests();
