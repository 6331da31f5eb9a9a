// A forward reader over an image file's bytes, in memory or in a file, for the checks the loader makes
// before a decoder sees them and for the loader's own small readers. Past the end it reads 0, as
// stb_image's reader does, so a check can follow stb_image's reading step by step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

class byte_source {
  public:
    // Bytes the caller keeps alive for the reader's lifetime.
    byte_source(const uint8_t *data, size_t size) : start(data), cursor(data), end(data + size), size(size) {}
    // The file from its start, read in blocks; the caller keeps it open and finds it positioned anywhere.
    // A file whose length cannot be told reads as empty.
    explicit byte_source(FILE *file);

    uint64_t length() const { return size; }
    uint64_t position() const { return base + uint64_t(cursor - start); }
    // True once every byte has been read.
    bool at_end() const { return position() >= size; }

    // The next byte, or 0 past the end.
    uint8_t get8() {
        if (cursor == end && !refill()) return 0;
        return *cursor++;
    }
    uint32_t get16be() {
        uint32_t high = get8();
        return high << 8 | get8();
    }
    uint32_t get32be() {
        uint32_t high = get16be();
        return high << 16 | get16be();
    }
    uint32_t get16le() {
        uint32_t low = get8();
        return low | get8() << 8;
    }
    uint32_t get32le() {
        uint32_t low = get16le();
        return low | get16le() << 16;
    }
    // Back to the first byte.
    void rewind();
    // Drops n bytes; false (and at the end) when fewer remained.
    bool skip(uint64_t n);
    // Copies the next n bytes; false when fewer remained (the rest of out is then 0).
    bool read(uint8_t *out, size_t n);
    // Moves just past the next byte equal to value; false (and at the end) when there is none.
    bool skip_past(uint8_t value);

  private:
    // Makes more bytes available at the cursor; false at the end.
    bool refill();

    FILE *file = nullptr;
    std::vector<uint8_t> block;      // a file's current block
    const uint8_t *start = nullptr;  // the first byte of the data in memory or of the current block
    const uint8_t *cursor = nullptr; // the next byte
    const uint8_t *end = nullptr;    // the end of the data or of the current block
    uint64_t size = 0;
    uint64_t base = 0; // the position of start
};
