// The spliced view as stb_image's read, skip and end-of-file callbacks. stb_image only ever reads and
// skips forward through them, so the view keeps one position and walks its pieces in order.
#include "spliced_input.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <cstring>

namespace {

// A stretch of the view: bytes of the input from `from`, or inserted bytes.
struct piece {
    uint64_t from = 0, length = 0;
    const uint8_t *inserted = nullptr;
};

struct spliced_view {
    byte_source *input = nullptr;
    std::vector<piece> pieces;
    size_t current = 0;      // the piece the position is in
    uint64_t offset = 0;     // the position within it
    bool positioned = false; // the input is at the position (for a piece of the input)

    // Copies up to n bytes of the current piece; the count copied.
    size_t read_some(uint8_t *out, size_t n) {
        const piece &p = pieces[current];
        size_t part = size_t(std::min<uint64_t>(n, p.length - offset));
        if (p.inserted) {
            memcpy(out, p.inserted + offset, part);
        } else {
            if (!positioned) {
                input->rewind();
                input->skip(p.from + offset);
                positioned = true;
            }
            input->read(out, part);
        }
        advance(part);
        return part;
    }
    void advance(uint64_t n) {
        offset += n;
        while (current < pieces.size() && offset >= pieces[current].length) {
            offset -= pieces[current].length;
            current++;
            positioned = false;
        }
    }
};

int read_view(void *user, char *data, int size) {
    auto &view = *static_cast<spliced_view *>(user);
    size_t done = 0;
    while (done < size_t(size) && view.current < view.pieces.size())
        done += view.read_some(reinterpret_cast<uint8_t *>(data) + done, size_t(size) - done);
    return int(done);
}

void skip_view(void *user, int n) {
    auto &view = *static_cast<spliced_view *>(user);
    if (n <= 0 || view.current >= view.pieces.size()) return;
    view.positioned = view.positioned && view.offset + uint64_t(n) < view.pieces[view.current].length &&
                      view.input->skip(uint64_t(n));
    view.advance(uint64_t(n));
}

int view_at_end(void *user) {
    auto &view = *static_cast<spliced_view *>(user);
    return view.current >= view.pieces.size();
}

} // namespace

uint8_t *stb_load_rgba_spliced(byte_source &input, const std::vector<byte_splice> &splices, int *width,
                               int *height, int *components) {
    spliced_view view;
    view.input = &input;
    uint64_t at = 0, length = input.length();
    for (const byte_splice &s : splices) {
        uint64_t cut = std::min(s.at, length);
        if (cut > at) view.pieces.push_back({at, cut - at, nullptr});
        if (!s.inserted.empty()) view.pieces.push_back({0, s.inserted.size(), s.inserted.data()});
        at = std::max(at, std::min(cut + s.removed, length));
    }
    if (length > at) view.pieces.push_back({at, length - at, nullptr});
    static const stbi_io_callbacks callbacks = {read_view, skip_view, view_at_end};
    return stbi_load_from_callbacks(&callbacks, &view, width, height, components, 4);
}
