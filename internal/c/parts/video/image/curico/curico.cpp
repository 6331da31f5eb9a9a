// The ICO and CUR decoder: directory and entry choice, the PNG hand-off to stb_image, and the bitmap
// path with its palettes, packed pixel formats and transparency mask. Every extent read from the file
// is checked against the input before anything is allocated for it; byte counts are 64-bit.
#include "curico.h"

#include "parts/video/image/palette_completion.h"
#include "parts/video/image/stb_allocations.h"
#include "parts/video/image/stb_guards.h"

#include "parts/video/image/decoder_entry.h"

#include "libzv/src/logging/logging.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

namespace {

constexpr uint32_t png_signature = 0x474E5089; // 0x89 'P' 'N' 'G', little-endian
constexpr uint32_t bitmap_header_size = 40;

// Row bytes: bit count x width, padded to whole 32-bit words.
uint64_t padded_stride(uint64_t bitCount, uint64_t width) {
    return (bitCount * width + 31) / 32 * 4;
}

// A 5-bit or 6-bit channel widened to 8 bits, the top bits repeated in the gap.
uint8_t widen5(uint32_t v) {
    return uint8_t(v << 3 | v >> 2);
}
uint8_t widen6(uint32_t v) {
    return uint8_t(v << 2 | v >> 4);
}

void put(uint8_t *out, CurIcoImage::Color c) {
    out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a;
}

// The bytes one row of pixels is read from (the stride adds padding, except for 15 bits, whose stride
// formula leaves less room than the pixels take).
uint64_t row_read_bytes(uint32_t bitCount, uint64_t width) {
    return bitCount == 15 ? width * 2 : (bitCount * width + 7) / 8;
}

} // namespace

// ---- Palette ----

void CurIcoImage::Palette::Resize(size_t count) {
    if (count > 256) throw decoder_error("Unsupported palette size: " + std::to_string(count));
    colors.resize(count, Color{0, 0, 0, 0xFF});
}

void CurIcoImage::Palette::LoadFromStream(Stream &stream, size_t count) {
    Resize(count);
    const uint8_t *bgrx = stream.Take(count * 4);
    for (size_t i = 0; i < count; i++) colors[i] = {bgrx[4 * i + 2], bgrx[4 * i + 1], bgrx[4 * i], 0xFF};
}

// ---- mask and flip ----

void CurIcoImage::MaskToAlpha(const uint8_t *mask, uint8_t *pixels, int32_t width, int32_t height) {
    int32_t stride = int32_t(padded_stride(1, uint64_t(std::max(width, 0))));
    LIBZV_LOG(LOGLEVEL_INFO, LOGSCOPE_IMAGE, "Width = %d, height = %d, stride = %d", width, height, stride);
    if (width <= 0) return;
    for (int32_t y = 0; y < height; y++) {
        const uint8_t *bits = mask + int64_t(y) * stride;
        uint8_t *alpha = pixels + int64_t(y) * width * 4 + 3;
        for (int32_t x = 0; x < width; x++, alpha += 4) *alpha = bits[x >> 3] & (0x80 >> (x & 7)) ? 0 : 0xFF;
    }
}

void CurIcoImage::FlipVertically(uint8_t *pixels, int32_t width, int32_t height) {
    int32_t half = height / 2;
    LIBZV_LOG(LOGLEVEL_INFO, LOGSCOPE_IMAGE, "Width = %d, height = %d, halfHeight = %d", width, height, half);
    if (width <= 0) return;
    // Whole-row copies through a spare row: several times faster than swapping byte by byte.
    size_t rowBytes = size_t(width) * 4;
    std::vector<uint8_t> spare(rowBytes);
    for (int32_t y = 0; y < half; y++) {
        uint8_t *top = pixels + size_t(y) * rowBytes, *bottom = pixels + size_t(height - 1 - y) * rowBytes;
        std::memcpy(spare.data(), top, rowBytes);
        std::memcpy(top, bottom, rowBytes);
        std::memcpy(bottom, spare.data(), rowBytes);
    }
}

// ---- entry choice ----

size_t CurIcoImage::SelectEntry(const std::vector<DirectoryEntry> &entries) {
    // Each attempt starts from entry 0, whether or not it is a candidate, and lets a candidate replace
    // the choice when its data is at least as large, so among equals the later entry wins.
    auto attempt = [&](int number, auto candidate) {
        size_t best = 0;
        bool replaced = false;
        for (size_t i = 0; i < entries.size(); i++) {
            if (!candidate(entries[i]) || entries[i].bytesInRes < entries[best].bytesInRes) continue;
            LIBZV_LOG(LOGLEVEL_INFO, LOGSCOPE_IMAGE, "Attempt %d: entry %llu is better than %llu", number,
                      (unsigned long long)i, (unsigned long long)best);
            best = i;
            replaced = true;
        }
        return replaced ? best : entries.size();
    };
    // 256 x 256 images of 8 bits or more first, then any image of 8 bits or more, then the largest.
    size_t chosen =
        attempt(1, [](const DirectoryEntry &e) { return !e.width && !e.height && !e.colorCount; });
    if (chosen == entries.size()) chosen = attempt(2, [](const DirectoryEntry &e) { return !e.colorCount; });
    if (chosen == entries.size()) {
        LIBZV_LOG(LOGLEVEL_INFO, LOGSCOPE_IMAGE, "Selecting image with largest bytesInRes");
        chosen = attempt(3, [](const DirectoryEntry &) { return true; });
    }
    return chosen;
}

// ---- decoding ----

void CurIcoImage::LoadFromMemory(const void *data, size_t size, uint8_t **out_data, int32_t *out_x,
                                 int32_t *out_y) {
    *out_data = nullptr;
    if (!decode_arguments_valid(data, size, out_x, out_y)) return;
    Stream stream(static_cast<const uint8_t *>(data), size);
    uint16_t reserved = stream.ReadU16(), type = stream.ReadU16(), count = stream.ReadU16();
    if (reserved != 0 || (type != 1 && type != 2) || count == 0) {
        LIBZV_LOG(LOGLEVEL_WARN, LOGSCOPE_IMAGE, "Not an ICO/CUR file");
        return;
    }
    LIBZV_LOG(LOGLEVEL_INFO, LOGSCOPE_IMAGE, "Type = %u, count = %u", type, count);

    std::vector<DirectoryEntry> entries(count);
    for (DirectoryEntry &e : entries) {
        e.width = stream.ReadU8();
        e.height = stream.ReadU8();
        e.colorCount = stream.ReadU8();
        e.reserved = stream.ReadU8();
        e.planes_xHotspot = stream.ReadU16();
        e.bitCount_yHotspot = stream.ReadU16();
        e.bytesInRes = stream.ReadU32();
        e.imageOffset = stream.ReadU32();
        LIBZV_LOG(LOGLEVEL_INFO, LOGSCOPE_IMAGE,
                  "Width = %u, height = %u, colorCount = %u, bytesInRes = %u, imageOffset = %u", e.width,
                  e.height, e.colorCount, e.bytesInRes, e.imageOffset);
    }

    size_t index = SelectEntry(entries);
    const DirectoryEntry &e = entries[index];
    LIBZV_LOG(LOGLEVEL_INFO, LOGSCOPE_IMAGE,
              "Selected index = %llu, width = %i, height = %i, colorCount = %u, planes_xHotspot = %u, "
              "bitCount_yHotspot = %u, bytesInRes = %u, imageOffset = %u",
              (unsigned long long)index, e.width ? e.width : 256, e.height ? e.height : 256, e.colorCount,
              e.planes_xHotspot, e.bitCount_yHotspot, e.bytesInRes, e.imageOffset);

    stream.Seek(e.imageOffset);
    uint32_t magic = stream.ReadU32();
    stream.Seek(e.imageOffset);
    if (magic == png_signature)
        *out_data = LoadPNG(stream, out_x, out_y);
    else if (magic == bitmap_header_size)
        *out_data = LoadBitmap(stream, out_x, out_y);
    else
        LIBZV_LOG(LOGLEVEL_WARN, LOGSCOPE_IMAGE, "Unknown image format: 0x%08x", magic);
}

uint8_t *CurIcoImage::LoadPNG(Stream &stream, int32_t *out_x, int32_t *out_y) {
    LIBZV_LOG(LOGLEVEL_INFO, LOGSCOPE_IMAGE, "Loading PNG image");
    // stb_image takes an int length; a PNG never needs bytes that far past its start.
    size_t available = std::min<size_t>(stream.Size() - stream.Position(), INT_MAX);
    const stbi_uc *png = stream.Take(available);
    byte_source input(png, available);
    if (stb_refusal refusal = stb_input_refusal(input)) {
        LIBZV_LOG(LOGLEVEL_INFO, LOGSCOPE_IMAGE, "Failed to load PNG: %s", refusal.reason);
        return nullptr;
    }
    int width = 0, height = 0, components = 0;
    // The header alone tells the size: refuse before stb_image allocates for it.
    if (stbi_info_from_memory(png, int(available), &width, &height, &components) &&
        !decoded_size_allowed(uint64_t(width), uint64_t(height)))
        return nullptr;
    stb_allocation_cap cap(
        stb_allocation_allowance(uint64_t(std::max(width, 0)), uint64_t(std::max(height, 0))));
    std::vector<byte_splice> completion = palette_completion(input);
    uint8_t *pixels = completion.empty()
                          ? stbi_load_from_memory(png, int(available), &width, &height, &components, 4)
                          : stb_load_rgba_spliced(input, completion, &width, &height, &components);
    if (!pixels) {
        LIBZV_LOG(LOGLEVEL_INFO, LOGSCOPE_IMAGE, "Failed to load PNG: %s", stbi_failure_reason());
        return nullptr;
    }
    if (components != 4) LIBZV_LOG(LOGLEVEL_WARN, LOGSCOPE_IMAGE, "Condition (%s) failed", "compOut == 4");
    *out_x = width;
    *out_y = height;
    return pixels;
}

uint8_t *CurIcoImage::LoadBitmap(Stream &stream, int32_t *out_x, int32_t *out_y) {
    LIBZV_LOG(LOGLEVEL_INFO, LOGSCOPE_IMAGE, "Loading Windows DIB image");
    BitmapHeader h;
    h.size = stream.ReadU32();
    h.width = stream.ReadI32();
    h.height = stream.ReadI32();
    h.planes = stream.ReadU16();
    h.bitCount = stream.ReadU16();
    h.compression = stream.ReadU32();
    h.sizeImage = stream.ReadU32();
    h.xPelsPerMeter = stream.ReadI32();
    h.yPelsPerMeter = stream.ReadI32();
    h.clrUsed = stream.ReadU32();
    h.clrImportant = stream.ReadU32();
    LIBZV_LOG(LOGLEVEL_INFO, LOGSCOPE_IMAGE,
              "Width = %u, height = %u, bitCount = %u, planes = %u, compression = %u, sizeImage = %u",
              uint32_t(h.width), uint32_t(h.height), h.bitCount, h.planes, h.compression, h.sizeImage);

    uint64_t width = uint64_t(std::abs(int64_t(h.width)));
    uint64_t fullHeight = uint64_t(std::abs(int64_t(h.height)));
    uint64_t stride = padded_stride(h.bitCount, width);
    uint64_t colors = h.bitCount < 64 ? uint64_t(1) << h.bitCount : 0;
    LIBZV_LOG(LOGLEVEL_INFO, LOGSCOPE_IMAGE, "Stride = %lld, colors = %llu", (long long)stride,
              (unsigned long long)colors);
    if (width == 0 || fullHeight < 2) {
        LIBZV_LOG(LOGLEVEL_WARN, LOGSCOPE_IMAGE, "Invalid image properties");
        return nullptr;
    }
    // The colour rows come first, then as many mask rows.
    uint64_t height = fullHeight / 2;
    if (!decoded_size_allowed(width, height)) return nullptr;

    uint32_t bitCount = h.bitCount;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 15 && bitCount != 16 &&
        bitCount != 24 && bitCount != 32) {
        LIBZV_LOG(LOGLEVEL_WARN, LOGSCOPE_IMAGE, "Unknown pixel format: %u", bitCount);
        return nullptr;
    }
    if (bitCount <= 8) {
        palette.LoadFromStream(stream, size_t(1) << bitCount);
        LIBZV_LOG(LOGLEVEL_INFO, LOGSCOPE_IMAGE, "Read %llu colors from palette",
                  (unsigned long long)palette.Size());
    }
    // 32-bit pixels carry their own alpha; every other format takes it from the mask.
    bool masked = bitCount != 32;
    uint64_t maskStride = padded_stride(1, width);
    uint64_t rowsStart = stream.Position();
    uint64_t rowsEnd = rowsStart + stride * (height - 1) + row_read_bytes(bitCount, width);
    uint64_t maskEnd = rowsStart + stride * height + maskStride * height;
    uint64_t end = masked ? std::max(rowsEnd, maskEnd) : rowsEnd;
    if (end > stream.Size()) {
        LIBZV_LOG(LOGLEVEL_WARN, LOGSCOPE_IMAGE,
                  "Bitmap rows or mask extend past the end of the data (%llu bytes needed, %llu given)",
                  (unsigned long long)end, (unsigned long long)stream.Size());
        return nullptr;
    }

    decoded_pixels pixels = allocate_decoded_pixels(width, height);
    if (!pixels) return nullptr;
    const uint8_t *rows = stream.Take(size_t(rowsEnd - rowsStart));
    // Rows are stored bottom row first; they are decoded in that order and flipped at the end. One loop
    // per format keeps the format test out of the pixel loop.
    auto each_pixel = [&](auto decode) {
        for (uint64_t y = 0; y < height; y++) {
            const uint8_t *in = rows + y * stride;
            uint8_t *out = pixels.get() + y * width * 4;
            for (uint64_t x = 0; x < width; x++, out += 4) decode(in, x, out);
        }
    };
    switch (bitCount) {
    case 1:
        each_pixel([&](const uint8_t *in, uint64_t x, uint8_t *out) {
            put(out, palette[in[x >> 3] >> (7 - (x & 7)) & 1]);
        });
        break;
    case 4:
        each_pixel([&](const uint8_t *in, uint64_t x, uint8_t *out) {
            put(out, palette[x & 1 ? in[x >> 1] & 0x0F : in[x >> 1] >> 4]);
        });
        break;
    case 8:
        each_pixel([&](const uint8_t *in, uint64_t x, uint8_t *out) { put(out, palette[in[x]]); });
        break;
    case 15:
        each_pixel([](const uint8_t *in, uint64_t x, uint8_t *out) {
            uint32_t v = in[2 * x] | in[2 * x + 1] << 8;
            put(out, {widen5(v >> 10 & 0x1F), widen5(v >> 5 & 0x1F), widen5(v & 0x1F), 0xFF});
        });
        break;
    case 16:
        each_pixel([](const uint8_t *in, uint64_t x, uint8_t *out) {
            uint32_t v = in[2 * x] | in[2 * x + 1] << 8;
            put(out, {widen5(v >> 11 & 0x1F), widen6(v >> 5 & 0x3F), widen5(v & 0x1F), 0xFF});
        });
        break;
    case 24:
        each_pixel([](const uint8_t *in, uint64_t x, uint8_t *out) {
            put(out, {in[3 * x + 2], in[3 * x + 1], in[3 * x], 0xFF});
        });
        break;
    default: // 32
        each_pixel([](const uint8_t *in, uint64_t x, uint8_t *out) {
            put(out, {in[4 * x + 2], in[4 * x + 1], in[4 * x], in[4 * x + 3]});
        });
        break;
    }
    if (masked) {
        stream.Seek(int64_t(rowsStart + stride * height));
        MaskToAlpha(stream.Take(size_t(maskStride * height)), pixels.get(), int32_t(width), int32_t(height));
    }
    FlipVertically(pixels.get(), int32_t(width), int32_t(height));
    *out_x = int32_t(width);
    *out_y = int32_t(height);
    return pixels.release();
}

// ---- entry points ----

uint8_t *curico_load_memory(const void *data, size_t size, int32_t *x, int32_t *y, int32_t *components) {
    return decode_memory<CurIcoImage>("ICO/CUR", data, size, x, y, components);
}

uint8_t *curico_load_file(const char *path, int32_t *x, int32_t *y, int32_t *components) {
    return decode_file(path, x, y, components, curico_load_memory);
}
