// The font library's entry points. This runtime carries no font library: loading fails and nothing is
// rendered or measured, so only the built-in bitmap fonts are ever in use.
#include "font_library.h"

uint8_t *FontLoadFileToMemory(const char *, int32_t *) {
    return nullptr;
}

int32_t FontLoad(const uint8_t *, int32_t, int32_t, int32_t, int32_t &) {
    return 0;
}

void FontFree(int32_t) {}

int32_t FontWidth(int32_t) {
    return 0;
}

bool FontRenderTextUTF32(int32_t, const uint32_t *, int32_t, int32_t, uint8_t **, int32_t *, int32_t *) {
    return false;
}

bool FontRenderTextASCII(int32_t, const uint8_t *, int32_t, int32_t, uint8_t **, int32_t *, int32_t *) {
    return false;
}

int32_t FontPrintWidthUTF32(int32_t, const uint32_t *, int32_t) {
    return 0;
}

int32_t FontPrintWidthASCII(int32_t, const uint8_t *, int32_t) {
    return 0;
}
