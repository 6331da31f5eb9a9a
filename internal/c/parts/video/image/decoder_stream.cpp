// The decoders' read cursor: the failure texts, which the decoders' log lines carry.
#include "decoder_stream.h"

void decoder_stream::Seek(int64_t to) {
    if (to < 0 || uint64_t(to) > size)
        throw decoder_error("Failed to seek to position " + std::to_string(to) + " of " +
                            std::to_string(size));
    position = size_t(to);
}

void decoder_stream::Skip(uint64_t n) {
    if (size - position < n) {
        position = size; // single-byte reads would have consumed everything up to the end
        throw_short_read(1);
    }
    position += size_t(n);
}

const uint8_t *decoder_stream::Take(size_t n) {
    need(n);
    const uint8_t *at = data + position;
    position += n;
    return at;
}

void decoder_stream::throw_short_read(size_t n) const {
    throw decoder_error("Failed to read " + std::to_string(n) + " byte(s) from position " +
                        std::to_string(position) + " of " + std::to_string(size));
}
