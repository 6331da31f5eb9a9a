// The checks' reader: memory is read in place, a file in blocks of 64 KiB.
#include "byte_source.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr size_t file_block = 64 * 1024;
} // namespace

byte_source::byte_source(FILE *f) : file(f) {
    // If either seek fails or the length is not positive, size stays 0 and refill() refuses every
    // read.
    if (fseeko(f, 0, SEEK_END) == 0) {
        off_t length = ftello(f);
        if (length > 0 && fseeko(f, 0, SEEK_SET) == 0) size = uint64_t(length);
    }
}

bool byte_source::refill() {
    if (!file) return false;
    // Taken before base and the pointers change, because it is computed from them.
    uint64_t at = position();
    if (at >= size) return false;
    block.resize(file_block);
    if (fseeko(file, off_t(at), SEEK_SET) != 0) return false;
    // The last block is cut to what remains: 100000 bytes arrive as 65536, then 34464.
    size_t got = fread(block.data(), 1, size_t(std::min<uint64_t>(file_block, size - at)), file);
    if (got == 0) {
        size = at; // the file is shorter than it was: its end is here
        return false;
    }
    base = at;
    start = cursor = block.data();
    end = start + got;
    return true;
}

void byte_source::rewind() {
    if (file) {
        base = 0;
        // An empty block makes the next read call refill(), which seeks to base.
        start = cursor = end = block.data();
    } else {
        cursor = start;
    }
}

bool byte_source::skip(uint64_t n) {
    uint64_t at = position();
    // Comparing n with the remainder avoids overflow in at + n. With size 10 and at 8, skipping 5
    // stops at 10 and returns false.
    uint64_t to = n <= size - std::min(at, size) ? at + n : size;
    if (to <= base + uint64_t(end - start) && to >= base) {
        cursor = start + (to - base);
    } else {
        // Outside the current block: the next read starts a new one there.
        base = to;
        start = cursor = end = block.data();
    }
    return to == at + n;
}

bool byte_source::read(uint8_t *out, size_t n) {
    while (n) {
        if (cursor == end && !refill()) {
            memset(out, 0, n);
            return false;
        }
        // A request larger than the current block is served piecewise, refilling between parts.
        size_t part = std::min(n, size_t(end - cursor));
        memcpy(out, cursor, part);
        cursor += part;
        out += part;
        n -= part;
    }
    return true;
}

bool byte_source::skip_past(uint8_t value) {
    for (;;) {
        if (cursor == end && !refill()) return false;
        if (const void *hit = memchr(cursor, value, size_t(end - cursor))) {
            cursor = static_cast<const uint8_t *>(hit) + 1;
            return true;
        }
        // Consuming the block makes the next pass refill, or stop at the end for memory.
        cursor = end;
    }
}
