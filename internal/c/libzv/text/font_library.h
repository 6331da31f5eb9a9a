// The entry points of the font library for loaded fonts. This runtime has none: every call reports
// failure, so only the built-in fonts exist.
#pragma once

#include <cstdint>

uint8_t *FontLoadFileToMemory(const char *path, int32_t *size);
int32_t FontLoad(const uint8_t *bytes, int32_t count, int32_t height, int32_t font_index, int32_t &options);
void FontFree(int32_t id);
int32_t FontWidth(int32_t id);
bool FontRenderTextUTF32(int32_t id, const uint32_t *text, int32_t count, int32_t options, uint8_t **bitmap,
                         int32_t *width, int32_t *height);
bool FontRenderTextASCII(int32_t id, const uint8_t *text, int32_t count, int32_t options, uint8_t **bitmap,
                         int32_t *width, int32_t *height);
int32_t FontPrintWidthUTF32(int32_t id, const uint32_t *text, int32_t count);
int32_t FontPrintWidthASCII(int32_t id, const uint8_t *text, int32_t count);
