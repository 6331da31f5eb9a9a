// Hardware image records, their textures (exact size, padded to powers of two, or mipmaps as the last
// resort), and drawing them as batched textured triangles.
#include "hardware_images.h"

#include "environment_2d.h"
#include "libzv/src/errors/error_handle.h"
#include "libzv/src/logging/logging.h"
#include "libzv/src/threads/list.h"
#include "libzv/startup.h"
#include "libzv/video/image_handles.h"
#include "render_state.h"

// GLEW must come before any other GL header.
#include <GL/glew.h>

#include <GL/glu.h>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

// Turns 32-bit pixels into GL textures and draws them as pairs of triangles gathered in two
// growing float arrays. A deferred image starts as a list record holding only memory;
// set_render_source has it made into a texture when it is first drawn. A put converts its
// rectangle to window pixels, sets the render state, works out texture coordinates and appends to
// the batch, which reaches GL only at hardware_buffer_flush. The whole batch is drawn with the
// texture and state current at that moment, so state changes must flush first. The batch arrays
// and padding buffer are globals without a lock.
int32_t force_NPO2_fix = 0;
uint32_t *NPO2_buffer = nullptr;
int64_t NPO2_buffer_size_in_pixels = 1;

float *hardware_buffer_vertices = nullptr, *hardware_buffer_texcoords = nullptr;
int64_t hardware_buffer_vertices_count = 0, hardware_buffer_texcoords_count = 0;
int64_t hardware_buffer_vertices_max = 1, hardware_buffer_texcoords_max = 1;

namespace {

// The list is made by start-up; a runtime brought up without start-up's lists (unit tests) gets it on
// the first hardware image, before any other thread could use it.
list *image_list() {
    if (!hardware_img_handles) hardware_img_handles = list_new_threadsafe(sizeof(hardware_img_struct));
    return hardware_img_handles;
}

int64_t index_of(int32_t handle) {
    return int64_t(handle) - HARDWARE_IMG_HANDLE_OFFSET;
}

// Uploads pixels as the bound texture's image: exact size, padded, or mipmaps, in that order.
void upload_texture(hardware_img_struct *im, uint32_t *pixels) {
    const int32_t w = im->w, h = im->h;
    // glGetError hands back one recorded error per call, hence the loop. A leftover error would
    // make a good exact-size upload look failed and send it on to padding.
    while (glGetError() != GL_NO_ERROR) {
    } // errors of earlier calls are not this upload's
    GLenum failed = GL_NO_ERROR;
    if (!force_NPO2_fix) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
        failed = glGetError();
        if (failed == GL_NO_ERROR) return;
    }
    int32_t pw = w, ph = h;
    // With both sides already powers of two this returns the caller's pixels and leaves the size
    // alone, so mode 1 then gives the same coordinates as mode 0. Otherwise the result lies in the
    // shared NPO2_buffer, which may be reused afterwards because glTexImage2D copies the data
    // before it returns.
    uint32_t *padded = NPO2_texture_generate(&pw, &ph, pixels);
    if (padded) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, pw, ph, 0, GL_BGRA, GL_UNSIGNED_BYTE, padded);
        if (glGetError() == GL_NO_ERROR) {
            im->pad_mode = 1;
            im->pad_width = pw;
            im->pad_height = ph;
            return;
        }
    }
    // gluBuild2DMipmaps scales the image to fill the whole texture and leaves no margin, so
    // coordinates still divide by the image's own size.
    GLint mip = gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, w, h, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    if (mip != 0) gui_alert("gluBuild2DMipmaps failed: %i", int(glGetError()));
    im->pad_mode = 2;
    im->pad_width = w;
    im->pad_height = h;
}

// Ends with no texture bound and no tracked source: a caller that wants to draw with the new
// texture must bind it afterwards, as set_render_source does.
void make_texture(hardware_img_struct *im, uint32_t *pixels) {
    GLuint name = 0;
    glGenTextures(1, &name);
    im->texture = name;
    glBindTexture(GL_TEXTURE_2D, name);
    upload_texture(im, pixels);
    // The binding above went around the tracked state: make the next source bind for real.
    render_state.source_handle = -2;
    render_state.source = nullptr;
    set_render_source(-1);
}

} // namespace

// Does not look at valid, so the window thread can still draw and free an image the program has
// already let go of.
hardware_img_struct *hardware_img_record(int32_t handle) {
    if (!is_hardware_img_handle(handle) || !hardware_img_handles) return nullptr;
    return static_cast<hardware_img_struct *>(list_get(hardware_img_handles, index_of(handle)));
}

// The acquire load pairs with the release store at the end of new_hardware_img: a thread that sees
// HARDWARE_IMG_PROGRAM also sees the size and pixels written before it.
hardware_img_struct *hardware_img_live(int32_t handle) {
    hardware_img_struct *im = hardware_img_record(handle);
    return im && im->valid.load(std::memory_order_acquire) == HARDWARE_IMG_PROGRAM ? im : nullptr;
}

// Secures the pixels first, then a list slot, then fills the record and publishes it through
// valid. Each failure undoes the steps before it and returns 0.
int32_t new_hardware_img(int32_t width, int32_t height, uint32_t *pixels, int32_t flags) {
    list *l = image_list();
    uint32_t *kept = nullptr;
    if ((flags & HARDWARE_IMG_DEFER) && (flags & HARDWARE_IMG_COPY)) {
        const size_t bytes = size_t(width) * size_t(height) * 4;
        // malloc(0) may return null, which would be taken for lack of memory, so an empty image
        // asks for one byte.
        kept = static_cast<uint32_t *>(malloc(bytes ? bytes : 1));
        if (!kept) {
            LIBZV_LOG(LOGLEVEL_WARN, LOGSCOPE_LIBZV, "No memory for a %ix%i hardware image", width, height);
            return 0;
        }
        if (bytes) memcpy(kept, pixels, bytes);
    } else if (flags & HARDWARE_IMG_DEFER) {
        kept = pixels;
    }
    const int64_t index = l ? list_add(l) : 0;
    // Handles stop below SOFTWARE_IMG_HANDLE_MIN: an index past that has no handle.
    if (index > 0 && index + HARDWARE_IMG_HANDLE_OFFSET >= SOFTWARE_IMG_HANDLE_MIN) {
        list_remove(l, index);
        LIBZV_LOG(LOGLEVEL_WARN, LOGSCOPE_LIBZV, "No hardware image handle left");
        // Only a copy made here is freed. A pointer that was to be adopted stays with the caller
        // when 0 is returned.
        if (flags & HARDWARE_IMG_COPY) free(kept);
        return 0;
    }
    if (index <= 0) {
        LIBZV_LOG(LOGLEVEL_WARN, LOGSCOPE_LIBZV, "No memory for a hardware image record");
        if (flags & HARDWARE_IMG_COPY) free(kept);
        return 0;
    }
    // Value-initialising in place zeroes the fields, so nothing of an earlier image in the same
    // slot, such as its texture name or pad mode, carries over.
    auto *im = new (list_get(l, index)) hardware_img_struct{};
    im->w = width;
    im->h = height;
    im->draw_setting = 1;
    // -1 differs from both 0 and 1, so the first set_smooth and set_texture_wrap on this image
    // really reach GL.
    im->filter_mag = im->filter_min = im->wrap = -1;
    if (flags & HARDWARE_IMG_DEFER) {
        im->pixels = kept;
    } else {
        make_texture(im, pixels);
    }
    // Must stay the last write to the record, since it is what makes the image visible to
    // hardware_img_live.
    im->valid.store((flags & HARDWARE_IMG_OWN) ? HARDWARE_IMG_RUNTIME : HARDWARE_IMG_PROGRAM,
                    std::memory_order_release);
    return int32_t(index + HARDWARE_IMG_HANDLE_OFFSET);
}

// Does nothing when a texture exists or no pixels wait, so repeated calls are harmless. The pixels
// can go after the upload because GL holds its own copy.
void hardware_img_buffer_to_texture(int32_t handle) {
    hardware_img_struct *im = hardware_img_record(handle);
    if (!im || im->texture || !im->pixels) return;
    make_texture(im, im->pixels);
    free(im->pixels);
    im->pixels = nullptr;
}

void free_hardware_img(int32_t handle) {
    hardware_img_struct *im = hardware_img_record(handle);
    if (!im) {
        gui_alert("free_hardware_img: image does not exist");
        return;
    }
    hardware_buffer_flush(); // batched triangles may still sample this texture
    // The record is about to leave the list. Keeping it as the tracked source would leave a stale
    // pointer, and a later image in the same slot could pass for the bound one.
    if (render_state.source == im) set_render_source(-1);
    if (im->framebuffer && glDeleteFramebuffersEXT) {
        GLuint fb = im->framebuffer;
        glDeleteFramebuffersEXT(1, &fb);
    }
    if (im->depth_texture) {
        GLuint t = im->depth_texture;
        glDeleteTextures(1, &t);
    }
    if (im->texture) {
        GLuint t = im->texture;
        glDeleteTextures(1, &t);
    }
    free(im->pixels);
    im->pixels = nullptr;
    im->valid.store(0, std::memory_order_relaxed);
    list_remove(hardware_img_handles, index_of(handle));
}

// Doubles from 1, so 100 gives 128, 64 stays 64, and 1 or less gives 1. The 1 << 30 limit keeps
// the shift from overflowing.
int32_t NPO2_round_up(int32_t n) {
    int32_t p = 1;
    while (p < n && p < (1 << 30)) p <<= 1;
    return p;
}

uint32_t *NPO2_texture_generate(int32_t *width, int32_t *height, uint32_t *pixels) {
    const int32_t w = *width, h = *height;
    const int32_t pw = NPO2_round_up(w), ph = NPO2_round_up(h);
    if (pw == w && ph == h) return pixels;
    const int64_t need = int64_t(pw) * ph;
    if (need > NPO2_buffer_size_in_pixels || !NPO2_buffer) {
        // The old buffer and its recorded size are replaced only after realloc succeeds, so a
        // failure leaves them usable for smaller images.
        void *grown = realloc(NPO2_buffer, size_t(need) * 4);
        if (!grown) {
            LIBZV_LOG(LOGLEVEL_WARN, LOGSCOPE_LIBZV, "No memory to pad a %ix%i texture", w, h);
            return nullptr;
        }
        NPO2_buffer = static_cast<uint32_t *>(grown);
        NPO2_buffer_size_in_pixels = need;
    }
    for (int32_t y = 0; y < h; y++) {
        uint32_t *row = NPO2_buffer + int64_t(y) * pw;
        memcpy(row, pixels + int64_t(y) * w, size_t(w) * 4);
        // Linear filtering at the right and bottom edges then blends with the edge, not with junk.
        if (pw > w) row[w] = row[w - 1];
    }
    if (ph > h) {
        // For a 5x3 image padded to 8x4, rows 0 to 2 hold 6 set pixels each and row 3 copies those
        // 6 from row 2, so the corner beyond both edges is filled too.
        const int32_t n = pw > w ? w + 1 : w;
        memcpy(NPO2_buffer + int64_t(h) * pw, NPO2_buffer + int64_t(h - 1) * pw, size_t(n) * 4);
    }
    *width = pw;
    *height = ph;
    return NPO2_buffer;
}

// A span of 0 to 3 in a size of 4 gives 0.0025 and 0.9975; 3 to 0 gives the same two values
// swapped, which is how mirroring reaches the triangles.
void hardware_img_texcoords(int32_t from, int32_t to, int32_t size, float *c1, float *c2) {
    // The insets keep nearest sampling inside each source pixel.
    if (from <= to) {
        *c1 = (float(from) + 0.01f) / float(size);
        *c2 = (float(to) + 0.99f) / float(size);
    } else {
        *c1 = (float(from) + 0.99f) / float(size);
        *c2 = (float(to) + 0.01f) / float(size);
    }
}

bool hardware_buffer_add_rect(float x1, float y1, float x2, float y2, float s1, float t1, float s2,
                              float t2) {
    // Room for a 3D rectangle's 18 floats, so both kinds of batch grow alike.
    if (hardware_buffer_vertices_count + 18 > hardware_buffer_vertices_max) {
        // From a capacity of 1 the first rectangle allocates 1 * 2 + 18 = 20 floats; the second
        // needs 12 + 18 = 30 and grows it to 58.
        const int64_t cap = hardware_buffer_vertices_max * 2 + 18;
        void *grown = realloc(hardware_buffer_vertices, size_t(cap) * sizeof(float));
        if (!grown) {
            LIBZV_LOG(LOGLEVEL_WARN, LOGSCOPE_LIBZV, "No memory to batch a rectangle; it is not drawn");
            return false;
        }
        hardware_buffer_vertices = static_cast<float *>(grown);
        hardware_buffer_vertices_max = cap;
    }
    if (hardware_buffer_texcoords_count + 12 > hardware_buffer_texcoords_max) {
        const int64_t cap = hardware_buffer_texcoords_max * 2 + 12;
        void *grown = realloc(hardware_buffer_texcoords, size_t(cap) * sizeof(float));
        if (!grown) {
            LIBZV_LOG(LOGLEVEL_WARN, LOGSCOPE_LIBZV, "No memory to batch a rectangle; it is not drawn");
            return false;
        }
        hardware_buffer_texcoords = static_cast<float *>(grown);
        hardware_buffer_texcoords_max = cap;
    }
    // The corners are inclusive but triangles end at an edge: x from 10 to 19 must span 10 to 20
    // to cover ten pixels.
    x2 += 1;
    y2 += 1;
    // Two triangles share the diagonal from top right to bottom left. Both arrays list the six
    // corners in the same order, so each position keeps its own texture coordinate.
    const float v[12] = {x1, y1, x2, y1, x1, y2, x1, y2, x2, y1, x2, y2};
    const float t[12] = {s1, t1, s2, t1, s1, t2, s1, t2, s2, t1, s2, t2};
    memcpy(hardware_buffer_vertices + hardware_buffer_vertices_count, v, sizeof v);
    memcpy(hardware_buffer_texcoords + hardware_buffer_texcoords_count, t, sizeof t);
    hardware_buffer_vertices_count += 12;
    hardware_buffer_texcoords_count += 12;
    return true;
}

void hardware_buffer_flush() {
    if (hardware_buffer_vertices_count) {
        // The counts tell the kind of batch: a 2D rectangle adds 12 and 12 floats, a 3D one 18 and
        // 12. One batch must therefore never mix the two.
        if (hardware_buffer_vertices_count == hardware_buffer_texcoords_count) {
            glVertexPointer(2, GL_FLOAT, 8, hardware_buffer_vertices);
            glTexCoordPointer(2, GL_FLOAT, 8, hardware_buffer_texcoords);
            glDrawArrays(GL_TRIANGLES, 0, GLsizei(hardware_buffer_vertices_count / 2));
        } else {
            glVertexPointer(3, GL_FLOAT, 12, hardware_buffer_vertices);
            glTexCoordPointer(2, GL_FLOAT, 8, hardware_buffer_texcoords);
            glDrawArrays(GL_TRIANGLES, 0, GLsizei(hardware_buffer_vertices_count / 3));
        }
    }
    hardware_buffer_vertices_count = 0;
    hardware_buffer_texcoords_count = 0;
}

void hardware_img_put_window(int32_t dst_x1, int32_t dst_y1, int32_t dst_x2, int32_t dst_y2, int32_t src_img,
                             int32_t src_x1, int32_t src_y1, int32_t src_x2, int32_t src_y2,
                             int32_t use_alpha, int32_t smooth) {
    // The order matters: a change of target invalidates the view, and smoothing and wrap act on
    // the source bound just before them.
    if (!set_render_dest(0)) return;
    set_view(1);
    if (!set_render_source(src_img)) return;
    hardware_img_struct *im = render_state.source;
    set_smooth(smooth, smooth);
    set_alpha(use_alpha);
    set_depthbuffer(0);
    // The corners run clockwise in the window, which GL by default takes for a back face, so with
    // culling on the rectangle would vanish.
    set_cull_mode(0);
    set_texture_wrap(0);
    // Coordinates divide by the texture's size: a 100-pixel-wide image padded to 128 spans 0.01 /
    // 128 to 99.99 / 128, about 0 to 0.78.
    const int32_t tw = im->pad_mode ? im->pad_width : im->w;
    const int32_t th = im->pad_mode ? im->pad_height : im->h;
    if (tw <= 0 || th <= 0) return;
    float s1, s2, t1, t2;
    hardware_img_texcoords(src_x1, src_x2, tw, &s1, &s2);
    hardware_img_texcoords(src_y1, src_y2, th, &t1, &t2);
    hardware_buffer_add_rect(float(dst_x1), float(dst_y1), float(dst_x2), float(dst_y2), s1, t1, s2, t2);
}

void hardware_img_put(int32_t dst_x1, int32_t dst_y1, int32_t dst_x2, int32_t dst_y2, int32_t src_img,
                      int32_t dst_img, int32_t src_x1, int32_t src_y1, int32_t src_x2, int32_t src_y2,
                      int32_t use_alpha, int32_t smooth) {
    if (dst_img < 0) dst_img = 0;
    // A reversed destination mirrors: the source runs the other way across it.
    if (dst_x2 < dst_x1) {
        // Both pairs swap together: destination 99 to 0 with source 0 to 49 becomes 0 to 99 with
        // source 49 to 0.
        std::swap(dst_x1, dst_x2);
        std::swap(src_x1, src_x2);
    }
    if (dst_y2 < dst_y1) {
        std::swap(dst_y1, dst_y2);
        std::swap(src_y1, src_y2);
    }
    // Only the window is offered as a target.
    if (!set_render_dest(dst_img)) return;
    const window_rect r = environment_2d__screen_to_window_rect(dst_x1, dst_y1, dst_x2, dst_y2);
    hardware_img_put_window(r.x1, r.y1, r.x2, r.y2, src_img, src_x1, src_y1, src_x2, src_y2, use_alpha,
                            smooth);
}
