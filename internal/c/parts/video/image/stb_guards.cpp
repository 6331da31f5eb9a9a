// Which check an input needs: stb_image tells its formats apart by their first bytes, and so does this
// (no two of its tests take the same first bytes, so the order here does not matter). Photoshop files
// go to the loader's own reader (psd/psd.cpp), which makes its checks itself.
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
    if (is("BM")) return check("BMP", bmp_layout_fault);
    if (is("GIF87a") || is("GIF89a")) return check("GIF", gif_blocks_fault);
    if (is("\x53\x80\xF6\x34")) return check("PIC", pic_packets_fault);
    // A JPEG starts with 0xFF, any 0xFF fill bytes and 0xD8; a TGA file may start with 0xFF as well.
    if (head[0] == 0xFF && (head[1] == 0xFF || head[1] == 0xD8)) return check("JPEG", jpeg_segments_fault);
    if (is("P5") || is("P6")) return check("PNM", pnm_header_fault);
    if (is("#?RADIANCE\n") || is("#?RGBE\n")) return check("HDR", hdr_scanlines_fault);
    // stb_image tries TGA last, whatever the first bytes: its test reads the header's fields.
    return check("TGA", tga_pixels_fault);
}
