// The changeable code page 437 mapping, filled from the code page's table before main runs (that table
// is constant data, ready before any constructor).
#include "unicode_map.h"

#include "../text/codepage437.h"

#include <cstring>

uint16_t codepage437_unicode_map[256];

namespace {

[[maybe_unused]] const bool map_filled = [] {
    std::memcpy(codepage437_unicode_map, codepage437_unicode_table, sizeof codepage437_unicode_map);
    return true;
}();

} // namespace
