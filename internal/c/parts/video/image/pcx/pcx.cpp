// The PCX decoder: header checks, palette choice, run-length decoding and the planar-to-pixel
// assembly. Every size is checked before it is used; all byte counts are 64-bit.
#include "pcx.h"

#include "parts/video/image/decoder_entry.h"

#include "libzv/src/logging/logging.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Takes 0xRRGGBB, the layout of the built-in tables; the top byte is ignored and alpha is set to
// 255.
PCXImage::Color opaque(uint32_t rgb) {
    return {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 0xFF};
}

// Plane 0 holds the lowest byte of an accumulated value: red, then green, blue and alpha.
PCXImage::Color from_planes(uint32_t v) {
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

void put(uint8_t *out, PCXImage::Color c) {
    out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a;
}

[[noreturn]] void unsupported_palette_size(size_t count) {
    throw decoder_error("Unsupported palette size: " + std::to_string(count));
}

} // namespace

// ---- Header ----

void PCXImage::Header::Read(Stream &stream) {
    // The reads follow the file's byte order and must stay in it. They add up to 128 bytes (16 +
    // 48 + 6 + 58), which leaves the stream at the start of the image data.
    manufacturer = stream.ReadU8();
    version = stream.ReadU8();
    encoding = stream.ReadU8();
    bitsPerPixel = stream.ReadU8();
    xMin = stream.ReadU16();
    yMin = stream.ReadU16();
    xMax = stream.ReadU16();
    yMax = stream.ReadU16();
    hDpi = stream.ReadU16();
    vDpi = stream.ReadU16();
    std::memcpy(colorMap, stream.Take(sizeof colorMap), sizeof colorMap);
    reserved = stream.ReadU8();
    planes = stream.ReadU8();
    bytesPerLine = stream.ReadU16();
    paletteInfo = stream.ReadU16();
    std::memcpy(filler, stream.Take(sizeof filler), sizeof filler);
}

// ---- Palette ----

void PCXImage::Palette::LoadFromEGAPalette(EGAPalette kind) {
    // Indexed by the EGAPalette value, so the order here must match the enum.
    static const uint32_t *const tables[] = {MONO_PALETTE, CGA_PALETTE, EGA_PALETTE};
    if (kind > EGA) throw decoder_error("Unsupported EGAPalette type: " + std::to_string(uint32_t(kind)));
    colors.resize(16);
    for (size_t i = 0; i < 16; i++) colors[i] = opaque(tables[kind][i]);
}

void PCXImage::Palette::LoadFromColorMap(const uint8_t *colorMap, size_t size) {
    if (size != Header::COLOR_MAP_SIZE)
        throw decoder_error("Trying to read an unsupported palette size (" + std::to_string(size) +
                            ") from a header ColorMap");
    colors.resize(16);
    for (size_t i = 0; i < 16; i++)
        colors[i] = {colorMap[3 * i], colorMap[3 * i + 1], colorMap[3 * i + 2], 0xFF};
}

void PCXImage::Palette::LoadFromStream(Stream &stream, size_t count) {
    // Checked first, so a bad count neither moves the stream nor changes the palette.
    if (count != 16 && count != 256) unsupported_palette_size(count);
    const uint8_t *rgb = stream.Take(count * 3);
    colors.resize(count);
    for (size_t i = 0; i < count; i++) colors[i] = {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2], 0xFF};
}

void PCXImage::Palette::Resize(size_t count) {
    if (count != 2 && count != 16 && count != 256) unsupported_palette_size(count);
    colors.resize(count, Color{0, 0, 0, 0xFF});
}

// ---- ByteReader ----

uint8_t PCXImage::ByteReader::ReadCode() {
    // A byte with both top bits set starts a run: its low six bits are the count and the next byte
    // is the value. 0xC5 0x07 returns 7 now and leaves four more for Read. A literal of 0xC0 or
    // above therefore has to be stored as a run of one, such as 0xC1 0xFF.
    uint8_t c = stream.ReadU8();
    if ((c & 0xC0) != 0xC0) return c;
    uint32_t count = c & 0x3F;
    runValue = stream.ReadU8();
    // A count of 0 never runs out within the row.
    if (count == 0)
        endlessRun = true;
    else
        runCount = count - 1;
    return runValue;
}

// An endless run ends the loop at once, since dropping its bytes changes nothing. Otherwise each
// pass uses up a pending run or reads the next code. With 4 repetitions pending and n = 10, 4 go
// first; a code 0xC8 then gives one byte through Read and 5 of its remaining 7, so 2 stay pending
// for the next read.
void PCXImage::ByteReader::Skip(uint64_t n) {
    if (!encoded) return stream.Skip(n);
    while (n && !endlessRun) {
        if (runCount) {
            uint32_t take = uint32_t(std::min<uint64_t>(runCount, n));
            runCount -= take;
            n -= take;
        } else {
            Read();
            n--;
        }
    }
}

// ---- IndexReader ----

PCXImage::IndexReader::IndexReader(ByteReader &bytes, uint32_t bitsPerPixel)
    : bytes(bytes), bitsPerPixel(bitsPerPixel), mask((1u << bitsPerPixel) - 1) {
    // These widths all divide 8, so a value never straddles two bytes and bitsLeft comes down to
    // exactly 0.
    if (bitsPerPixel != 1 && bitsPerPixel != 2 && bitsPerPixel != 4 && bitsPerPixel != 8)
        throw decoder_error("bitsPerPixel must be 1, 2, 4 or 8. Got: " + std::to_string(bitsPerPixel));
}

uint32_t PCXImage::IndexReader::Read() {
    if (!bitsLeft) {
        current = bytes.Read();
        bitsLeft = 8;
    }
    // Counting down takes the high bits first: at 2 bits per pixel, 0xB4 gives 2, 3, 1, 0.
    bitsLeft -= bitsPerPixel;
    return (current >> bitsLeft) & mask;
}

// ---- decoding ----

void PCXImage::LoadFromMemory(const void *data, size_t size, uint8_t **out_data, int32_t *out_x,
                              int32_t *out_y) {
    *out_data = nullptr;
    if (!decode_arguments_valid(data, size, out_x, out_y)) return;
    Stream stream(static_cast<const uint8_t *>(data), size);
    header.Read(stream);

    if (header.manufacturer != 10) {
        LIBZV_LOG(LOGLEVEL_WARN, LOGSCOPE_IMAGE, "Not a PCX file");
        return;
    }
    if (header.version > 5 || header.version == 1 || header.version == 4) {
        LIBZV_LOG(LOGLEVEL_WARN, LOGSCOPE_IMAGE, "Unsupported PCX version: %d", header.version);
        return;
    }
    uint32_t bpp = header.bitsPerPixel;
    if (bpp != 1 && bpp != 2 && bpp != 4 && bpp != 8) {
        LIBZV_LOG(LOGLEVEL_WARN, LOGSCOPE_IMAGE, "Unsupported PCX bits per pixel: %d", int(bpp));
        return;
    }
    int32_t xSpan = int32_t(header.xMax) - header.xMin, ySpan = int32_t(header.yMax) - header.yMin;
    if (xSpan < -1 || xSpan > 65534 || ySpan < -1 || ySpan > 65534) {
        LIBZV_LOG(LOGLEVEL_WARN, LOGSCOPE_IMAGE, "Invalid image dimensions: (%d, %d) - (%d, %d)", header.xMin,
                  header.yMin, header.xMax, header.yMax);
        return;
    }
    uint32_t width = uint32_t(xSpan + 1), height = uint32_t(ySpan + 1);
    uint32_t depth = bpp * header.planes;
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 24 && depth != 32) {
        LIBZV_LOG(LOGLEVEL_WARN, LOGSCOPE_IMAGE, "Unsupported PCX bit depth: %d", int(depth));
        return;
    }
    LIBZV_LOG(LOGLEVEL_TRACE, LOGSCOPE_IMAGE, "Loading: %i x %i pixels @ %i bpp, %i planes, %i bits / plane",
              int(width), int(height), int(depth), int(header.planes), int(bpp));

    palette.LoadFromEGAPalette(Palette::EGA);
    switch (depth) {
    case 1:
        // Two-colour images are black and white whatever the header's colour map says.
        palette.LoadFromEGAPalette(Palette::MONO);
        break;
    case 2:
    case 4:
        // Versions 0 and 3 carry no colour map of their own.
        if (header.version == 0 || header.version == 3)
            palette.LoadFromEGAPalette(depth == 2 ? Palette::CGA : Palette::EGA);
        else
            palette.LoadFromColorMap(header.colorMap, sizeof header.colorMap);
        break;
    case 8:
        // 256 colours: a marker byte and 768 palette bytes end the file.
        stream.Seek(int64_t(size) - 769);
        if (stream.ReadU8() != 12) {
            LIBZV_LOG(LOGLEVEL_WARN, LOGSCOPE_IMAGE, "PCX palette marker not present in file");
            return;
        }
        palette.LoadFromStream(stream, 256);
        stream.Seek(Header::SIZE);
        break;
    default:
        palette.Resize(256); // true colour: the palette goes unused
        break;
    }

    // A run gives at most 63 bytes of a row and takes at least a byte, and a row's runs start afresh: a
    // header declaring more rows than the data could hold that way is refused before its pixels are
    // allocated (a file cut short later is refused when its data runs out, as before).
    if (!decoded_size_allowed(width, height)) return;
    uint64_t row_bytes = uint64_t(header.planes) * ((uint64_t(width) * bpp + 7) / 8);
    if (uint64_t(height) * ((row_bytes + 62) / 63) > size - std::min<uint64_t>(size, Header::SIZE))
        throw decoder_error("the header declares more pixels than the data can hold");

    decoded_pixels pixels = allocate_decoded_pixels(width, height);
    if (!pixels) return;
    std::memset(pixels.get(), 0xFF, uint64_t(width) * height * 4);
    DecodeRows(stream, width, height, pixels.get());
    *out_x = int32_t(width);
    *out_y = int32_t(height);
    *out_data = pixels.release();
}

void PCXImage::DecodeRows(Stream &stream, uint32_t width, uint32_t height, uint8_t *pixels) {
    uint32_t bpp = header.bitsPerPixel, planes = header.planes, depth = bpp * planes;
    // Pixel values in one plane's line, which may be more or fewer than the width. If fewer, the
    // rest of the row keeps the value 0.
    uint64_t samples = uint64_t(header.bytesPerLine) * 8 / bpp;
    // Samples beyond the width are dropped: skipped in bulk rather than decoded one by one, so an
    // endless run in a wide plane line costs nothing.
    uint64_t kept = std::min<uint64_t>(samples, width);
    // With a width of 10 at 1 bit and 4 bytes per line, 10 of 32 samples are kept; they take 2
    // bytes and 2 are dropped. kept never exceeds samples, so this cannot go below zero.
    uint64_t droppedBytes = header.bytesPerLine - (kept * bpp + 7) / 8;
    ByteReader bytes(stream, header.encoding == 1);
    IndexReader indices(bytes, bpp);
    std::vector<uint32_t> line(width);

    for (uint32_t y = 0; y < height; y++) {
        // Neither runs nor bits carry over from one row to the next.
        std::fill(line.begin(), line.end(), 0);
        bytes.ResetRun();
        indices.ResetBits();
        if (samples) {
            for (uint32_t p = 0; p < planes; p++) {
                // Each plane supplies the next higher bits, combined by OR, which is why line is
                // cleared for every row. With four 1-bit planes, bits set in planes 1 and 3 give 2
                // + 8 = 10.
                uint32_t shift = bpp * p;
                if (bpp == 8) // whole bytes: no bit unpacking
                    for (uint64_t s = 0; s < kept; s++) line[s] |= uint32_t(bytes.Read()) << shift;
                else
                    for (uint64_t s = 0; s < kept; s++) line[s] |= indices.Read() << shift;
                // Each plane starts on a new byte. Without this, the unused low bits of the last
                // byte would become the first pixels of the next plane.
                indices.ResetBits();
                // The run state is kept here, so a run may continue from one plane into the next
                // within a row.
                bytes.Skip(droppedBytes);
            }
        }

        uint8_t *out = pixels + uint64_t(y) * width * 4;
        // Only at this depth does alpha come from the file; at 24 bits it is forced to 255.
        if (depth == 32)
            for (uint32_t x = 0; x < width; x++) put(out + 4 * x, from_planes(line[x]));
        else if (depth == 24)
            for (uint32_t x = 0; x < width; x++) put(out + 4 * x, from_planes(line[x] | 0xFF000000u));
        else // a value of depth bits always indexes the palette chosen for that depth
            for (uint32_t x = 0; x < width; x++) put(out + 4 * x, palette[line[x]]);
    }
}

// ---- entry points ----

uint8_t *pcx_load_memory(const void *data, size_t size, int32_t *x, int32_t *y, int32_t *components) {
    return decode_memory<PCXImage>("PCX", data, size, x, y, components);
}

uint8_t *pcx_load_file(const char *path, int32_t *x, int32_t *y, int32_t *components) {
    return decode_file(path, x, y, components, pcx_load_memory);
}
