// The read cursor the image decoders walk their input with: bounds-checked little-endian reads over a
// byte span. Every failure throws decoder_error, which the decoders' entry points catch and log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

// A decoder's internal failure: the text says what went wrong and is logged as it is.
class decoder_error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Reads from memory the caller keeps alive for the stream's lifetime. Positions run from 0 to the
// size; nothing outside the span is ever read.
class decoder_stream {
  public:
    decoder_stream(const uint8_t *data, size_t size) : data(data), size(size) {}

    size_t Size() const { return size; }
    size_t Position() const { return position; }

    // Moves the cursor; positions 0 to Size() are valid, others throw "Failed to seek to position P of S".
    void Seek(int64_t to);
    // Drops n bytes as n single-byte reads would, failing at the same place with the same text.
    void Skip(uint64_t n);
    // The next n bytes in place, the cursor moved past them; throws when fewer remain.
    const uint8_t *Take(size_t n);

    uint8_t ReadU8() {
        need(1);
        return data[position++];
    }
    uint16_t ReadU16() { return uint16_t(read_le(2)); }
    uint32_t ReadU32() { return uint32_t(read_le(4)); }
    int8_t ReadI8() { return int8_t(ReadU8()); }
    int16_t ReadI16() { return int16_t(ReadU16()); }
    int32_t ReadI32() { return int32_t(ReadU32()); }

  private:
    // Throws "Failed to read N byte(s) from position P of S" unless n bytes remain.
    void need(size_t n) const {
        if (size - position < n) throw_short_read(n);
    }
    [[noreturn]] void throw_short_read(size_t n) const;
    uint64_t read_le(size_t n) {
        need(n);
        uint64_t v = 0;
        for (size_t i = 0; i < n; i++) v |= uint64_t(data[position + i]) << (8 * i);
        position += n;
        return v;
    }

    const uint8_t *data;
    size_t size;
    size_t position = 0;
};
