// Segment selection for byte peeks and pokes.
#include "libzv/src/storage/defseg.h"

#include "libzv/src/errors/error_handle.h"
#include "libzv/src/storage/cmem.h"

uint8_t *defseg = nullptr;

void defseg_init() {
    defseg = dblock;
}

void sub_defseg(int32_t segment, int32_t passed) {
    if (error_pending()) return;
    if (!(passed & 1)) {
        defseg = dblock;
        return;
    }
    if (segment < -65536 || segment > 65535) {
        error(6);
        return;
    }
    // Segments wrap like 16-bit words: a negative segment counts down from the top, so -1 is segment
    // 65,535 and -65,536 is segment 0. The top segment's 64 KiB still end inside cmem. (C++'s % would
    // keep the sign and address below cmem.)
    uint32_t wrapped = uint32_t(segment) & 0xFFFFu;
    defseg = cmem + 16 * int64_t(wrapped);
}
