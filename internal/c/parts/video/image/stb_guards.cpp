// Which check an input needs: stb_image tells its formats apart by their first bytes, and so does this.
#include "stb_guards.h"

#include <cstring>

stb_refusal stb_input_refusal(byte_source &input) {
    uint8_t head[11];
    input.rewind();
    input.read(head, sizeof head); // zeros past the end
    input.rewind();
    auto is = [&](const char *text) { return memcmp(head, text, strlen(text)) == 0; };
    auto check = [&](const char *format, const char *(*fault)(byte_source &)) {
        const char *why = fault(input);
        return why ? stb_refusal{format, why} : stb_refusal{};
    };
    if (is("\x89PNG\r\n\x1a\n")) return check("PNG", png_chunks_fault);
    if (head[0] == 0xFF) return check("JPEG", jpeg_segments_fault);
    if (is("P5") || is("P6")) return check("PNM", pnm_header_fault);
    if (is("BM")) return check("BMP", bmp_layout_fault);
    if (is("#?RADIANCE\n") || is("#?RGBE\n")) return check("HDR", hdr_scanlines_fault);
    return {};
}
