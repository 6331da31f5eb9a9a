// The PCX decoder: ZSoft PCX images (1 to 8 bits per plane, 1 to 32 bits per pixel, raw or run-length
// encoded) into 32-bit pixels in red, green, blue, alpha byte order for the image loader. Refusals and
// read errors are logged in the image scope and give no pixels; nothing here raises a runtime error.
#pragma once

#include "parts/video/image/decoded_pixels.h"
#include "parts/video/image/decoder_stream.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Decodes PCX bytes held in memory. Returns malloc'd width x height x 4 bytes for the caller to free(),
// or null after a WARN log line. Sets *components to 4 whenever it returns (null or not), and *x, *y
// to the size on success.
uint8_t *pcx_load_memory(const void *data, size_t size, int32_t *x, int32_t *y, int32_t *components);
// The same for a file, read whole into memory first; failures to read it are logged as WARN.
uint8_t *pcx_load_file(const char *path, int32_t *x, int32_t *y, int32_t *components);

// One decode: the object holds nothing that outlives a call. Internal failures throw decoder_error,
// which pcx_load_memory catches.
class PCXImage {
  public:
    using Stream = decoder_stream;

    // The 128-byte file header, little-endian throughout.
    struct Header {
        static constexpr size_t SIZE = 128;
        static constexpr size_t COLOR_MAP_SIZE = 48;

        uint8_t manufacturer; // 10 for PCX
        uint8_t version;
        uint8_t encoding;     // 1: run-length encoded, else raw
        uint8_t bitsPerPixel; // per plane
        uint16_t xMin, yMin, xMax, yMax;
        uint16_t hDpi, vDpi;
        uint8_t colorMap[COLOR_MAP_SIZE]; // 16 red, green, blue triples
        uint8_t reserved;
        uint8_t planes;
        uint16_t bytesPerLine; // per plane
        uint16_t paletteInfo;
        uint8_t filler[58];

        void Read(Stream &stream);
    };

    // A colour in the decoder's output byte order.
    struct Color {
        uint8_t r, g, b, a;
    };

    class Palette {
      public:
        enum EGAPalette : uint32_t { MONO = 0, CGA = 1, EGA = 2 };
        static const uint32_t MONO_PALETTE[16]; // 0xRRGGBB; opaque when loaded
        static const uint32_t CGA_PALETTE[16];
        static const uint32_t EGA_PALETTE[16];

        // One of the 16-colour tables; a kind above EGA throws.
        void LoadFromEGAPalette(EGAPalette kind);
        // The header's 16 colours; anything but 48 bytes throws.
        void LoadFromColorMap(const uint8_t *colorMap, size_t size);
        // count (16 or 256, else throws) red, green, blue triples read from the stream.
        void LoadFromStream(Stream &stream, size_t count);
        // Sizes the palette to 2, 16 or 256 entries (else throws); new entries are opaque black.
        void Resize(size_t count);

        size_t Size() const { return colors.size(); }
        const Color &operator[](size_t i) const { return colors[i]; }

      private:
        std::vector<Color> colors;
    };

    // Decoded bytes of the image data: run-length decoding when the header says so.
    class ByteReader {
      public:
        ByteReader(Stream &stream, bool runLengthEncoded) : stream(stream), encoded(runLengthEncoded) {}
        // The pending run first; inline, as it runs once per byte of every row.
        uint8_t Read() {
            if (runCount) {
                runCount--;
                return runValue;
            }
            if (endlessRun) return runValue;
            return encoded ? ReadCode() : stream.ReadU8();
        }
        // Drops n decoded bytes exactly as n calls of Read would, but in one step per run.
        void Skip(uint64_t n);
        // Forgets any pending run: runs never carry over from one row to the next.
        void ResetRun() { runCount = 0, endlessRun = false; }

      private:
        // A byte of encoded data: a literal, or a run whose first repetition it returns.
        uint8_t ReadCode();

        Stream &stream;
        bool encoded;
        uint32_t runCount = 0;   // repetitions of runValue still to return
        bool endlessRun = false; // a run of count 0: its value repeats to the end of the row
        uint8_t runValue = 0;
    };

    // Pixel values of 1, 2, 4 or 8 bits (else the constructor throws), most significant bits first.
    class IndexReader {
      public:
        IndexReader(ByteReader &bytes, uint32_t bitsPerPixel);
        uint32_t Read();
        // Drops what is left of the current byte.
        void ResetBits() { bitsLeft = 0; }

      private:
        ByteReader &bytes;
        uint32_t bitsPerPixel;
        uint32_t mask;
        uint32_t current = 0;
        uint32_t bitsLeft = 0;
    };

    // Decodes size bytes at data. On success *out_data holds malloc'd pixels and *out_x, *out_y the
    // size; a refusal logs WARN and leaves *out_data null.
    void LoadFromMemory(const void *data, size_t size, uint8_t **out_data, int32_t *out_x, int32_t *out_y);

  private:
    // The rows of the image data, top to bottom, into pixels.
    void DecodeRows(Stream &stream, uint32_t width, uint32_t height, uint8_t *pixels);

    Header header{};
    Palette palette;
};
