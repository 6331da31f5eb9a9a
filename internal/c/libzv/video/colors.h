// Colour settings of an image (default, background and clear colour, blending, alpha, palette entries)
// and the colour values built and taken apart for an image: 0xAARRGGBB for 32-bit images, a palette
// index found by nearest-colour matching otherwise. Program thread.
#pragma once

#include <cstdint>

uint32_t func__defaultcolor(int32_t handle, int32_t passed);
uint32_t func__backgroundcolor(int32_t handle, int32_t passed);
uint32_t func__clearcolor(int32_t handle, int32_t passed);
// passed bit 0 the none option, bit 1 colour, bit 2 handle.
void sub__clearcolor(uint32_t col, int32_t handle, int32_t passed);
int32_t func__blend(int32_t handle, int32_t passed);
void sub__blend(int32_t handle, int32_t passed);
void sub__dontblend(int32_t handle, int32_t passed);
// passed bit 0 colour1, bit 1 handle, bit 2 colour2.
void sub__setalpha(int32_t alpha, uint32_t c1, uint32_t c2, int32_t handle, int32_t passed);
uint32_t func__palettecolor(int32_t index, int32_t handle, int32_t passed);
void sub__palettecolor(int32_t index, uint32_t col, int32_t handle, int32_t passed);
// passed bit 0 source, bit 1 destination.
void sub__copypalette(int32_t src, int32_t dst, int32_t passed);

uint32_t func__rgb(int32_t r, int32_t g, int32_t b, int32_t handle, int32_t passed);
uint32_t func__rgba(int32_t r, int32_t g, int32_t b, int32_t a, int32_t handle, int32_t passed);
int32_t func__alpha(uint32_t col, int32_t handle, int32_t passed);
int32_t func__red(uint32_t col, int32_t handle, int32_t passed);
int32_t func__green(uint32_t col, int32_t handle, int32_t passed);
int32_t func__blue(uint32_t col, int32_t handle, int32_t passed);
// The nearest palette entry of the destination (or of image index i): sum of absolute channel
// differences, ties to the lowest index.
uint32_t matchcol(int32_t r, int32_t g, int32_t b);
uint32_t matchcol(int32_t r, int32_t g, int32_t b, uint32_t i);
