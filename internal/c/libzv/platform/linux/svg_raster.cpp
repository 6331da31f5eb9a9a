// SVG documents rasterised through librsvg and cairo, with the conventions of the loader's vector path:
// 96 dots per inch, an output of the document's size truncated to whole pixels times the scale, and
// straight (not premultiplied) red, green, blue, alpha bytes whose fully transparent pixels take the
// colour of their visible neighbours. Documents are parsed from memory with no base file, so an SVG can
// never make the loader read other files.
#include "parts/video/image/decoded_pixels.h"
#include "parts/video/image/image_internal.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cmath>
#include <cstring>

namespace {

struct document_box {
    double x, y, width, height; // user-space rectangle shown at the output's origin, in pixels
};

// The document's size in pixels; without one, its viewBox; without that, the bounding box of what it
// draws (which then also gives the origin).
bool document_size(RsvgHandle *handle, document_box *box) {
    *box = {0, 0, 0, 0};
    if (rsvg_handle_get_intrinsic_size_in_pixels(handle, &box->width, &box->height)) return true;
    gboolean has_width, has_height, has_viewbox;
    RsvgLength width, height;
    RsvgRectangle viewbox;
    rsvg_handle_get_intrinsic_dimensions(handle, &has_width, &width, &has_height, &height, &has_viewbox,
                                         &viewbox);
    if (has_viewbox) {
        box->width = viewbox.width, box->height = viewbox.height;
        return true;
    }
    RsvgRectangle viewport = {0, 0, 1e6, 1e6}, ink, logical;
    if (!rsvg_handle_get_geometry_for_layer(handle, nullptr, &viewport, &ink, &logical, nullptr))
        return false;
    *box = {ink.x, ink.y, ink.width, ink.height};
    return true;
}

// Premultiplied cairo words (B, G, R, A in memory here) into straight R, G, B, A bytes: colour times
// 255 over alpha, truncated.
void unpremultiply(const uint8_t *surface, int stride, uint8_t *out, int32_t width, int32_t height) {
    for (int32_t y = 0; y < height; y++) {
        const uint32_t *row = reinterpret_cast<const uint32_t *>(surface + size_t(y) * size_t(stride));
        uint8_t *o = out + size_t(y) * size_t(width) * 4;
        for (int32_t x = 0; x < width; x++, o += 4) {
            uint32_t v = row[x], a = v >> 24;
            uint32_t r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
            if (a) r = r * 255 / a, g = g * 255 / a, b = b * 255 / a;
            o[0] = uint8_t(r), o[1] = uint8_t(g), o[2] = uint8_t(b), o[3] = uint8_t(a);
        }
    }
}

// A fully transparent pixel next to visible ones (left, right, above, below) takes their integer
// average colour, alpha staying 0, so that scaling or filtering later does not pull in black edges.
void defringe(uint8_t *px, int32_t width, int32_t height) {
    auto visible = [&](int32_t x, int32_t y) {
        return px[(size_t(y) * size_t(width) + size_t(x)) * 4 + 3] != 0;
    };
    for (int32_t y = 0; y < height; y++) {
        for (int32_t x = 0; x < width; x++) {
            uint8_t *p = px + (size_t(y) * size_t(width) + size_t(x)) * 4;
            if (p[3]) continue;
            uint32_t r = 0, g = 0, b = 0, n = 0;
            auto add = [&](int32_t nx, int32_t ny) {
                if (nx < 0 || ny < 0 || nx >= width || ny >= height || !visible(nx, ny)) return;
                const uint8_t *q = px + (size_t(ny) * size_t(width) + size_t(nx)) * 4;
                r += q[0], g += q[1], b += q[2], n++;
            };
            add(x - 1, y), add(x + 1, y), add(x, y - 1), add(x, y + 1);
            if (n) p[0] = uint8_t(r / n), p[1] = uint8_t(g / n), p[2] = uint8_t(b / n);
        }
    }
}

uint8_t *render(RsvgHandle *handle, int scale, int32_t *out_width, int32_t *out_height) {
    document_box box;
    if (!document_size(handle, &box)) return nullptr;
    int32_t w = 0, h = 0;
    if (!svg_output_size(box.width, box.height, scale, &w, &h)) return nullptr;
    decoded_pixels out = allocate_decoded_pixels(uint64_t(w), uint64_t(h));
    if (!out) return nullptr;
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    bool drawn = false;
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        cairo_t *cr = cairo_create(surface);
        cairo_scale(cr, scale, scale);
        // The unrounded size is the viewport: the truncated one would squeeze the picture.
        RsvgRectangle viewport = {-box.x, -box.y, box.width, box.height};
        if (box.x != 0 || box.y != 0) viewport = {-box.x, -box.y, box.x + box.width, box.y + box.height};
        drawn = rsvg_handle_render_document(handle, cr, &viewport, nullptr);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
    }
    if (drawn) {
        unpremultiply(cairo_image_surface_get_data(surface), cairo_image_surface_get_stride(surface),
                      out.get(), w, h);
        defringe(out.get(), w, h);
    }
    cairo_surface_destroy(surface);
    if (!drawn) return nullptr;
    *out_width = w;
    *out_height = h;
    return out.release();
}

} // namespace

uint8_t *svg_rasterize(const char *text, size_t size, int scale, int32_t *width, int32_t *height) {
    RsvgHandle *handle =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8 *>(text), gsize(size), nullptr);
    if (!handle) return nullptr;
    rsvg_handle_set_dpi(handle, 96.0);
    uint8_t *pixels = render(handle, scale, width, height);
    g_object_unref(handle);
    return pixels;
}
