// SVG documents rasterised through librsvg and cairo, with the conventions of the loader's vector path:
// 96 dots per inch, an output of the document's size truncated to whole pixels times the scale, and
// straight (not premultiplied) red, green, blue, alpha bytes whose fully transparent pixels take the
// colour of their visible neighbours. Documents are parsed from memory with no base file, so an SVG can
// never make the loader read other files. librsvg (and cairo and GLib through it, some forty libraries
// in all) is loaded at the first SVG, not at every start of the program.
#include "libzv/src/logging/logging.h"
#include "parts/video/image/decoded_pixels.h"
#include "parts/video/image/image_internal.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <mutex>

namespace {

// The library's functions, found once; all null when it could not be loaded.
struct rsvg_functions {
    decltype(&rsvg_handle_new_from_data) new_from_data;
    decltype(&rsvg_handle_set_dpi) set_dpi;
    decltype(&rsvg_handle_get_intrinsic_size_in_pixels) intrinsic_size_in_pixels;
    decltype(&rsvg_handle_get_intrinsic_dimensions) intrinsic_dimensions;
    decltype(&rsvg_handle_get_geometry_for_layer) geometry_for_layer;
    decltype(&rsvg_handle_render_document) render_document;
    decltype(&g_object_unref) object_unref;
    decltype(&cairo_image_surface_create) image_surface_create;
    decltype(&cairo_surface_status) surface_status;
    decltype(&cairo_create) create;
    decltype(&cairo_scale) scale;
    decltype(&cairo_destroy) destroy;
    decltype(&cairo_surface_flush) surface_flush;
    decltype(&cairo_image_surface_get_data) image_surface_get_data;
    decltype(&cairo_image_surface_get_stride) image_surface_get_stride;
    decltype(&cairo_surface_destroy) surface_destroy;
};
rsvg_functions rsvg{}; // written once under load_once, read-only afterwards
std::once_flag load_once;

// Each name is looked up in librsvg and the libraries it brings (cairo, GObject).
template <typename F> bool find(void *library, const char *name, F *out) {
    *out = reinterpret_cast<F>(dlsym(library, name));
    return *out != nullptr;
}

void load_rsvg() {
    // The soname the package depends on; the library stays loaded for the rest of the process.
    void *lib = dlopen("librsvg-2.so.2", RTLD_NOW | RTLD_LOCAL);
    rsvg_functions f{};
    bool ok = lib && find(lib, "rsvg_handle_new_from_data", &f.new_from_data) &&
              find(lib, "rsvg_handle_set_dpi", &f.set_dpi) &&
              find(lib, "rsvg_handle_get_intrinsic_size_in_pixels", &f.intrinsic_size_in_pixels) &&
              find(lib, "rsvg_handle_get_intrinsic_dimensions", &f.intrinsic_dimensions) &&
              find(lib, "rsvg_handle_get_geometry_for_layer", &f.geometry_for_layer) &&
              find(lib, "rsvg_handle_render_document", &f.render_document) &&
              find(lib, "g_object_unref", &f.object_unref) &&
              find(lib, "cairo_image_surface_create", &f.image_surface_create) &&
              find(lib, "cairo_surface_status", &f.surface_status) && find(lib, "cairo_create", &f.create) &&
              find(lib, "cairo_scale", &f.scale) && find(lib, "cairo_destroy", &f.destroy) &&
              find(lib, "cairo_surface_flush", &f.surface_flush) &&
              find(lib, "cairo_image_surface_get_data", &f.image_surface_get_data) &&
              find(lib, "cairo_image_surface_get_stride", &f.image_surface_get_stride) &&
              find(lib, "cairo_surface_destroy", &f.surface_destroy);
    if (ok)
        rsvg = f;
    else
        LIBZV_LOG(LOGLEVEL_WARN, LOGSCOPE_IMAGE, "Failed to load SVG: %s",
                  lib ? "a function of librsvg is missing" : dlerror());
}

struct document_box {
    double x, y, width, height; // user-space rectangle shown at the output's origin, in pixels
};

// The document's size in pixels; without one, its viewBox; without that, the bounding box of what it
// draws (which then also gives the origin).
bool document_size(RsvgHandle *handle, document_box *box) {
    *box = {0, 0, 0, 0};
    if (rsvg.intrinsic_size_in_pixels(handle, &box->width, &box->height)) return true;
    gboolean has_width, has_height, has_viewbox;
    RsvgLength width, height;
    RsvgRectangle viewbox;
    rsvg.intrinsic_dimensions(handle, &has_width, &width, &has_height, &height, &has_viewbox, &viewbox);
    if (has_viewbox) {
        box->width = viewbox.width, box->height = viewbox.height;
        return true;
    }
    RsvgRectangle viewport = {0, 0, 1e6, 1e6}, ink, logical;
    if (!rsvg.geometry_for_layer(handle, nullptr, &viewport, &ink, &logical, nullptr)) return false;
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
    cairo_surface_t *surface = rsvg.image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    bool drawn = false;
    if (rsvg.surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        cairo_t *cr = rsvg.create(surface);
        rsvg.scale(cr, scale, scale);
        // The unrounded size is the viewport: the truncated one would squeeze the picture.
        RsvgRectangle viewport = {-box.x, -box.y, box.width, box.height};
        if (box.x != 0 || box.y != 0) viewport = {-box.x, -box.y, box.x + box.width, box.y + box.height};
        drawn = rsvg.render_document(handle, cr, &viewport, nullptr);
        rsvg.destroy(cr);
        rsvg.surface_flush(surface);
    }
    if (drawn) {
        unpremultiply(rsvg.image_surface_get_data(surface), rsvg.image_surface_get_stride(surface), out.get(),
                      w, h);
        defringe(out.get(), w, h);
    }
    rsvg.surface_destroy(surface);
    if (!drawn) return nullptr;
    *out_width = w;
    *out_height = h;
    return out.release();
}

} // namespace

uint8_t *svg_rasterize(const char *text, size_t size, int scale, int32_t *width, int32_t *height) {
    std::call_once(load_once, load_rsvg);
    if (!rsvg.new_from_data) return nullptr;
    RsvgHandle *handle = rsvg.new_from_data(reinterpret_cast<const guint8 *>(text), gsize(size), nullptr);
    if (!handle) return nullptr;
    rsvg.set_dpi(handle, 96.0);
    uint8_t *pixels = render(handle, scale, width, height);
    rsvg.object_unref(handle);
    return pixels;
}
