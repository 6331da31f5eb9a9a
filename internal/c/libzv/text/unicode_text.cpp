// Character-set conversions between code page 437 bytes, UTF-16 and UTF-32 units, the reverse lookup
// from a code point to code page 437, and the UTF-16 buffer that text of a font is converted into.
#include "fonts.h"

#include <cstdlib>
#include <cstring>

// Replaced by a larger one when a conversion needs more room; never shrinks. Program thread.
uint8_t *unicode16_buf;
int32_t unicode16_buf_size = 1;

namespace {

constexpr int32_t flag_unicode = 32;

// Bytes of one unit of a kind: 1 code page 437, 16 UTF-16, 32 UTF-32; 0 for an unknown kind.
int32_t unit_bytes(int32_t kind) {
    return kind == 1 ? 1 : kind == 16 ? 2 : kind == 32 ? 4 : 0;
}

uint32_t read_unit(int32_t kind, const uint8_t *p) {
    if (kind == 1) return codepage437_to_unicode16[*p];
    if (kind == 16) {
        uint16_t u;
        memcpy(&u, p, 2);
        return u;
    }
    uint32_t u;
    memcpy(&u, p, 4);
    return u;
}

void write_unit(int32_t kind, uint8_t *p, uint32_t u) {
    if (kind == 16) {
        const uint16_t v = uint16_t(u);
        memcpy(p, &v, 2);
    } else {
        memcpy(p, &u, 4);
    }
}

} // namespace

int32_t convert_unicode(int32_t in_kind, const void *in, int32_t n, int32_t out_kind, void *out) {
    const int32_t in_unit = unit_bytes(in_kind), out_unit = unit_bytes(out_kind);
    if (out_unit < 2) return 0; // no output kind to write
    const int64_t units = in_unit && n > 0 ? n / in_unit : 0;
    const uint8_t *src = static_cast<const uint8_t *>(in);
    uint8_t *dst = static_cast<uint8_t *>(out);
    for (int64_t i = 0; i < units; ++i)
        write_unit(out_kind, dst + i * out_unit, read_unit(in_kind, src + i * in_unit));
    write_unit(out_kind, dst + units * out_unit, 0);
    return int32_t(units * out_unit);
}

uint8_t unicode_to_cp437(uint32_t u) {
    for (int b = 0; b < 256; ++b)
        if (codepage437_to_unicode16[b] == u) return uint8_t(b);
    return 0;
}

int32_t convert_text_to_utf16(int32_t f, const void *text, int32_t n) {
    if (n < 0) n = 0;
    const int64_t need = int64_t(n) * 4 + 4;
    if (need > INT32_MAX) return 0;
    if (need > unicode16_buf_size || !unicode16_buf) {
        uint8_t *larger = static_cast<uint8_t *>(malloc(size_t(need)));
        if (!larger) return 0;
        free(unicode16_buf);
        unicode16_buf = larger;
        unicode16_buf_size = int32_t(need);
    }
    if (f > 0 && f <= lastfont && (fontflags[f] & flag_unicode))
        return convert_unicode(32, text, n * 4, 16, unicode16_buf);
    return convert_unicode(1, text, n, 16, unicode16_buf);
}
