// The ICO and CUR decoder: picks one image from a Windows icon or cursor file and decodes it, as an
// embedded PNG (through stb_image) or as a device-independent bitmap with its transparency mask, into
// 32-bit pixels in red, green, blue, alpha byte order for the image loader. Refusals and read errors
// are logged in the image scope and give no pixels; nothing here raises a runtime error.
#pragma once

#include "parts/video/image/decoded_pixels.h"
#include "parts/video/image/decoder_stream.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Decodes ICO or CUR bytes held in memory. Returns malloc'd width x height x 4 bytes for the caller to
// free(), or null after a log line (WARN; INFO when an embedded PNG fails to decode). Sets *components
// to 4 whenever it returns (null or not), and *x, *y to the size on success.
uint8_t *curico_load_memory(const void *data, size_t size, int32_t *x, int32_t *y, int32_t *components);
// The same for a file, read whole into memory first; failures to read it are logged as WARN.
uint8_t *curico_load_file(const char *path, int32_t *x, int32_t *y, int32_t *components);

// One decode: the object holds nothing that outlives a call. Internal failures throw decoder_error,
// which curico_load_memory catches.
class CurIcoImage {
  public:
    using Stream = decoder_stream;

    // A colour in the decoder's output byte order.
    struct Color {
        uint8_t r, g, b, a;
    };

    class Palette {
      public:
        // Up to 256 entries (more throws); new entries are opaque black.
        void Resize(size_t count);
        // count blue, green, red, reserved quadruples from the stream, each made opaque.
        void LoadFromStream(Stream &stream, size_t count);

        size_t Size() const { return colors.size(); }
        const Color &operator[](size_t i) const { return colors[i]; }

      private:
        std::vector<Color> colors;
    };

    // Decodes size bytes at data. On success *out_data holds malloc'd pixels and *out_x, *out_y the
    // size; a refusal logs and leaves *out_data null.
    void LoadFromMemory(const void *data, size_t size, uint8_t **out_data, int32_t *out_x, int32_t *out_y);

    // Applies a 1-bit mask (rows padded to 4 bytes, a set bit meaning transparent) to the alpha bytes of
    // height rows of pixels, row for row in the order both are stored.
    static void MaskToAlpha(const uint8_t *mask, uint8_t *pixels, int32_t width, int32_t height);
    // Reverses the order of the rows of 4-byte pixels.
    static void FlipVertically(uint8_t *pixels, int32_t width, int32_t height);

  private:
    struct DirectoryEntry {
        uint8_t width, height; // 0 means 256
        uint8_t colorCount;    // 0 for 8 bits per pixel and more
        uint8_t reserved;
        uint16_t planes_xHotspot;   // planes of an icon, hot spot of a cursor
        uint16_t bitCount_yHotspot; // bit count of an icon, hot spot of a cursor
        uint32_t bytesInRes;        // size of the image data
        uint32_t imageOffset;       // from the start of the file
    };

    // The 40-byte header of a device-independent bitmap.
    struct BitmapHeader {
        uint32_t size;
        int32_t width, height; // the height counts the colour rows and the mask rows
        uint16_t planes, bitCount;
        uint32_t compression, sizeImage;
        int32_t xPelsPerMeter, yPelsPerMeter;
        uint32_t clrUsed, clrImportant;
    };

    static size_t SelectEntry(const std::vector<DirectoryEntry> &entries);
    static uint8_t *LoadPNG(Stream &stream, int32_t *out_x, int32_t *out_y);
    uint8_t *LoadBitmap(Stream &stream, int32_t *out_x, int32_t *out_y);

    Palette palette;
};
