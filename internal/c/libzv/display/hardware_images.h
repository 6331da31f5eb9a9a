// Hardware images: texture-backed images kept in the thread-safe list hardware_img_handles, named by
// handles from HARDWARE_IMG_HANDLE_OFFSET up (list index + offset). The program thread makes them with
// their pixels waiting in memory; the window thread turns those into textures at first use and draws
// them as textured triangles batched into one vertex array. The display frame's texture is one, too: one
// of the runtime's own, which share the list but never answer to a handle of the program.
#pragma once

#include <atomic>
#include <cstdint>

struct hardware_img_struct {
    int32_t w, h;            // size in pixels
    uint32_t texture;        // GL texture name; 0 while the pixels wait in memory
    uint32_t framebuffer;    // GL framebuffer when the image has been a drawing target, else 0
    uint32_t depth_texture;  // depth texture for 3D drawing, else 0
    int32_t command_word[2]; // kept for the drawing commands of 3D and target drawing; 0 at creation
    uint32_t *pixels;        // pixels waiting for upload (malloc'd, owned), else null
    int32_t blend_off;       // the image's own blending switch (program thread): 1 puts it unblended
    int32_t draw_setting;    // a setting of the 3D drawing commands; 1 at creation
    // HARDWARE_IMG_PROGRAM while the program may use the image; the program thread clears it when it
    // frees the image (the record itself goes when the window thread has let go of it).
    // HARDWARE_IMG_RUNTIME for the runtime's own images, which no handle of the program reaches, not
    // even a stale one whose slot they took. 0 marks a record that is not an image.
    std::atomic<int32_t> valid;
    int32_t filter_mag, filter_min, wrap; // texture state last set (0 or 1); -1 not yet set
    int32_t pad_mode;                     // 0 exact size, 1 padded to powers of two, 2 built with mipmaps
    int32_t target_state;                 // used when the image is a drawing target
    int32_t pad_width, pad_height;        // texture size when pad_mode is 1 or 2
};
static_assert(sizeof(hardware_img_struct) == 80, "the list's records are 80 bytes");

// new_hardware_img flags: keep the pixels in memory and make the texture at first use; with
// HARDWARE_IMG_COPY the pixels are copied, else the record adopts the (malloc'd) pointer.
constexpr int32_t HARDWARE_IMG_DEFER = 1;
constexpr int32_t HARDWARE_IMG_COPY = 2;
// new_hardware_img flag: the runtime's own image (the frame's texture, the letterbox bars).
constexpr int32_t HARDWARE_IMG_OWN = 4;

// What a record's valid holds for an image of the program and for one of the runtime's own.
constexpr int32_t HARDWARE_IMG_PROGRAM = 1;
constexpr int32_t HARDWARE_IMG_RUNTIME = 2;

// Padding to powers of two is forced (1) or used only when an exact-size texture fails (0).
extern int32_t force_NPO2_fix;
// Scratch for padded pixels; only grows. Window thread only.
extern uint32_t *NPO2_buffer;
extern int64_t NPO2_buffer_size_in_pixels;

// The triangle batch, in floats used and floats allocated. Window thread only.
extern float *hardware_buffer_vertices, *hardware_buffer_texcoords;
extern int64_t hardware_buffer_vertices_count, hardware_buffer_texcoords_count;
extern int64_t hardware_buffer_vertices_max, hardware_buffer_texcoords_max;

// A new hardware image of width x height. With HARDWARE_IMG_DEFER (any thread) the pixels wait in
// memory; without it (window thread only) the texture is made now from pixels, which stay the caller's.
// HARDWARE_IMG_OWN makes it one of the runtime's own. Returns the handle, or 0 when the record or the
// copy cannot be allocated (logged).
int32_t new_hardware_img(int32_t width, int32_t height, uint32_t *pixels, int32_t flags);
// Window thread: deletes the image's GL objects, frees waiting pixels and releases the record. A handle
// that names no record gives the alert "free_hardware_img: image does not exist".
void free_hardware_img(int32_t handle);
// The record of a handle, valid or not; null when the handle names no record.
hardware_img_struct *hardware_img_record(int32_t handle);
// The record of an image the program may use (valid, and not the runtime's own); null otherwise. Every
// operation of the program resolves its hardware handles through this. Any thread.
hardware_img_struct *hardware_img_live(int32_t handle);
// Window thread: makes the texture of an image whose pixels wait in memory, then frees them.
void hardware_img_buffer_to_texture(int32_t handle);

// Pads pixels (width x height) to power-of-two sides in NPO2_buffer: column width repeats column
// width - 1 and row height repeats row height - 1, the rest stays unset. Sets the padded size and
// returns the buffer, the pixels themselves when both sides are powers of two already, or null when
// the buffer cannot grow (logged).
uint32_t *NPO2_texture_generate(int32_t *width, int32_t *height, uint32_t *pixels);
// The smallest power of two at or above n (n >= 1).
int32_t NPO2_round_up(int32_t n);

// Window thread: draws the source rectangle (inclusive corners) of a hardware image into the destination
// rectangle of the target (0: the window, in screen coordinates). x2 < x1 or y2 < y1 mirrors.
void hardware_img_put(int32_t dst_x1, int32_t dst_y1, int32_t dst_x2, int32_t dst_y2, int32_t src_img,
                      int32_t dst_img, int32_t src_x1, int32_t src_y1, int32_t src_x2, int32_t src_y2,
                      int32_t use_alpha, int32_t smooth);
// The same with the destination already in window pixels (the letterbox bars lie outside the screen).
void hardware_img_put_window(int32_t dst_x1, int32_t dst_y1, int32_t dst_x2, int32_t dst_y2, int32_t src_img,
                             int32_t src_x1, int32_t src_y1, int32_t src_x2, int32_t src_y2,
                             int32_t use_alpha, int32_t smooth);
// Appends two textured triangles for a window rectangle (x2, y2 inclusive) to the batch. Returns false
// when the batch cannot grow (logged; the rectangle is dropped). No GL call.
bool hardware_buffer_add_rect(float x1, float y1, float x2, float y2, float s1, float t1, float s2, float t2);
// Texture coordinates of a source span: the lower end + 0.01 and the upper + 0.99 pixel, over size.
void hardware_img_texcoords(int32_t from, int32_t to, int32_t size, float *c1, float *c2);
// Draws the batched triangles and empties the batch.
void hardware_buffer_flush();
