// Numbers as temporary strings: zvs_str with the sign position (a space or a minus sign) that printed
// numbers show, zvs__tostr without it.
#pragma once

#include <cstdint>

struct zvs;

zvs *zvs_str(int64_t v);
zvs *zvs_str(int32_t v);
zvs *zvs_str(int16_t v);
zvs *zvs_str(int8_t v);
zvs *zvs_str(uint64_t v);
zvs *zvs_str(uint32_t v);
zvs *zvs_str(uint16_t v);
zvs *zvs_str(uint8_t v);
zvs *zvs_str(float v);
zvs *zvs_str(double v);
zvs *zvs_str(long double v);

// digits (passed bit 0: given) counts the significant digits of floating values; integers ignore it.
// A negative count given is error 5 (an empty read-only temporary results); a text longer than 31
// characters is error 51 (an empty temporary results).
zvs *zvs__tostr(int64_t v, int32_t digits = 0, int32_t passed = 0);
zvs *zvs__tostr(int32_t v, int32_t digits = 0, int32_t passed = 0);
zvs *zvs__tostr(int16_t v, int32_t digits = 0, int32_t passed = 0);
zvs *zvs__tostr(int8_t v, int32_t digits = 0, int32_t passed = 0);
zvs *zvs__tostr(uint64_t v, int32_t digits = 0, int32_t passed = 0);
zvs *zvs__tostr(uint32_t v, int32_t digits = 0, int32_t passed = 0);
zvs *zvs__tostr(uint16_t v, int32_t digits = 0, int32_t passed = 0);
zvs *zvs__tostr(uint8_t v, int32_t digits = 0, int32_t passed = 0);
zvs *zvs__tostr(float v, int32_t digits = 0, int32_t passed = 0);
zvs *zvs__tostr(double v, int32_t digits = 0, int32_t passed = 0);
zvs *zvs__tostr(long double v, int32_t digits = 0, int32_t passed = 0);
