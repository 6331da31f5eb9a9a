// The image table and its records: index allocation with a freed-index stack, record initialisation by
// mode, creation, copying and freeing of images, the current images and handle resolution.
#include "images.h"

#include "blend.h"
#include "libzv/display/hardware_commands.h"
#include "libzv/display/hardware_images.h"
#include "libzv/src/errors/error_handle.h"
#include "libzv/src/logging/logging.h"
#include "libzv/src/storage/mem_lock.h"
#include "libzv/text/fonts.h"
#include "palettes.h"

#include <cstdlib>
#include <cstring>

img_struct *img = nullptr;
uint32_t nimg = 0;
uint32_t nextimg = 0;
uint32_t *fimg = nullptr;
uint32_t nfimg = 0;
int32_t lastfimg = -1;
std::mutex img_table_mutex;

uint32_t *page = nullptr;
uint32_t pages = 0;

uint32_t write_page_index = 0, read_page_index = 0;
img_struct *write_page = nullptr, *read_page = nullptr;
std::atomic<uint32_t> display_page_index{0};
std::atomic<img_struct *> display_page{nullptr};
int32_t console_image = -1;

namespace {

// Both the table and the free stack start with this many entries and grow by it.
constexpr uint32_t img_table_step = 4096;

// Indices survive a move of the table but pointers do not. newimg calls this while it still holds
// img_table_mutex, so the display side does not meet a display_page into the old block.
void rederive_current_images() {
    write_page = &img[write_page_index];
    read_page = &img[read_page_index];
    display_page.store(&img[display_page_index.load()]);
}

// The per-mode part of a record's initial state. False for a mode that is not an image mode.
bool apply_mode_settings(img_struct *im) {
    // Common values first, which the cases below override where a mode differs. background_color
    // is set for mode 32 only; other modes rely on a zeroed record, or on imgrevert clearing it
    // beforehand.
    im->pixel_bytes = 1;
    im->font = 16;
    im->default_color = 15;
    im->print_mode = 3;
    im->draw_angle = 0;
    im->draw_scale = 1;
    switch (im->mode) {
    case 0:
        im->pixel_bits = 16;
        im->pixel_bytes = 2;
        im->default_color = 7;
        im->is_text = 1;
        im->cursor_visible = 0;
        im->cursor_first_line = 4;
        im->cursor_last_line = 4;
        break;
    case 1:
        im->pixel_bits = 2, im->font = 8, im->default_color = 3;
        break;
    case 2:
        im->pixel_bits = 1, im->font = 8, im->default_color = 1;
        break;
    case 7:
    case 8:
        im->pixel_bits = 4, im->font = 8;
        break;
    case 9:
        im->pixel_bits = 4, im->font = 14;
        break;
    case 10:
        im->pixel_bits = 2, im->font = 14, im->default_color = 3;
        break;
    case 11:
        im->pixel_bits = 1, im->default_color = 1;
        break;
    case 12:
        im->pixel_bits = 4;
        break;
    case 13:
        im->pixel_bits = 8, im->font = 8;
        break;
    case 256:
        im->pixel_bits = 8;
        break;
    case 32:
        im->pixel_bits = 32;
        im->pixel_bytes = 4;
        im->default_color = 0xFFFFFFFF;
        im->background_color = 0xFF000000;
        break;
    default:
        return false;
    }
    return true;
}

// Mask, cursor, text window and, for graphics records, graphics cursor, viewport and world window.
void apply_geometry(img_struct *im) {
    // Shifting a 32-bit value by 32 is undefined, hence the separate case. 4 bits give 16 - 1 =
    // 15.
    im->color_mask = im->pixel_bits < 32 ? (1u << im->pixel_bits) - 1 : 0xFFFFFFFF;
    im->view_left = im->view_top = im->view_origin_x = im->view_origin_y = 0;
    im->coord_mode = 0;
    im->window_x1 = im->window_y1 = im->window_offset_x = im->window_offset_y = 0;
    im->cursor_column = 1;
    im->cursor_row = 1;
    im->print_top_row = 1;
    // A text image's height already counts rows. For graphics the font number serves as line
    // height: 480 / 16 = 30 rows, so the text window ends at row 29. An image 10 pixels high gives
    // 0 rows, and the bottom is held at 1.
    int32_t rows = im->mode ? int32_t(uint32_t(im->height) / uint32_t(im->font)) : im->height;
    im->print_bottom_row = int16_t(rows - 1 < 1 ? 1 : rows - 1);
    if (!im->mode) return;
    im->last_x = float(im->width) / 2;
    im->last_y = float(im->height) / 2;
    // The edges are inclusive: a width of 320 runs from 0 to 319. With scale 1 and offset 0, world
    // coordinates equal pixel coordinates.
    im->view_right = im->width - 1;
    im->view_bottom = im->height - 1;
    im->window_scale_x = im->window_scale_y = 1;
    im->window_x2 = float(im->view_right);
    im->window_y2 = float(im->view_bottom);
}

// Must accept the same modes as the switch in apply_mode_settings, because imgframe ignores that
// function's result. A mode added to one has to be added to the other.
bool valid_image_mode(int32_t mode) {
    return mode == 0 || mode == 1 || mode == 2 || (mode >= 7 && mode <= 13) || mode == 256 || mode == 32;
}

// The first factor is widened so the whole product is computed in size_t: a 65535 by 65535 image
// of 4-byte cells needs 17179344900 bytes.
size_t cell_bytes(const img_struct *im) {
    return size_t(im->width) * im->height * im->pixel_bytes;
}

void fill_text_cells(img_struct *im) {
    uint16_t *cells = reinterpret_cast<uint16_t *>(im->pixels);
    size_t n = size_t(im->width) * im->height;
    // Low byte 0x20 is a space, high byte 0x07 the attribute, matching the default colour 7 of
    // mode 0.
    for (size_t i = 0; i < n; i++) cells[i] = 0x0720;
}

// The index a handle names when the handle must be a live image's (-index), else 0.
uint32_t live_index_of(int32_t handle) {
    // Negated in 64 bits because the lowest int32_t has no positive counterpart. Handle -5 gives
    // 5; a positive 5 wraps to 4294967291, which lies beyond nextimg and yields 0.
    uint32_t i = uint32_t(-int64_t(handle));
    return image_index_valid(i) ? i : 0;
}

// The image a size query names; null (after an error, or while one is pending) when there is none.
const img_struct *queried_image(int32_t handle, int32_t passed) {
    if (error_pending()) return nullptr;
    uint32_t i = resolve_image_handle(handle, passed & 1);
    return i ? &img[i] : nullptr;
}

// A hardware image's width or height; 0 after error 258 when the handle names no live one.
int32_t hardware_image_side(int32_t handle, bool height) {
    if (error_pending()) return 0;
    const hardware_img_struct *hw = hardware_img_live(handle);
    if (!hw) {
        error(258);
        return 0;
    }
    return height ? hw->h : hw->w;
}

} // namespace

void images_init() {
    // An earlier start's images (only tests start twice) give their memory back with the table.
    for (uint32_t i = 0; img && i < nextimg; i++)
        if (img[i].in_use) imgrelease(i);
    // Freed only after the loop above, since imgrelease still reads the table and pushes onto the
    // free stack. On a first start all three are null, which free accepts.
    free(img);
    free(fimg);
    free(page);
    // Zeroed memory is required: newimg hands out never-used records without clearing them.
    img = static_cast<img_struct *>(calloc(img_table_step, sizeof(img_struct)));
    fimg = static_cast<uint32_t *>(calloc(img_table_step, sizeof(uint32_t)));
    page = static_cast<uint32_t *>(calloc(1, sizeof(uint32_t)));
    if (!img || !fimg || !page) error(502);
    nimg = img_table_step;
    nfimg = img_table_step;
    nextimg = 0;
    lastfimg = -1;
    pages = 1;
    write_page_index = read_page_index = 0;
    display_page_index.store(0);
    rederive_current_images();
    console_image = -1;
    // Both indices stay taken but not in use, so freeimg refuses them and they are not handed out
    // again. That lets index 0 mean failure in this code, and handle -1, returned when an image
    // cannot be made, name no image.
    img[newimg()].in_use = 0;
    img[newimg()].in_use = 0;
}

// Freed indices are reused first, latest first, and only then does nextimg advance. A call may
// move the table, so a record pointer taken before it must be looked up again.
uint32_t newimg() {
    uint32_t i;
    if (lastfimg != -1) {
        i = fimg[lastfimg--];
    } else {
        if (nextimg >= nimg) {
            // Held from the move until the current-image pointers are rebuilt, because the display
            // side follows display_page into this block.
            std::lock_guard<std::mutex> hold(img_table_mutex);
            size_t bytes = (size_t(nimg) + img_table_step) * sizeof(img_struct);
            auto *grown = static_cast<img_struct *>(realloc(img, bytes));
            if (!grown) {
                error(502);
                return 0;
            }
            img = grown;
            // realloc leaves the added part uninitialised, while fresh records must be zero.
            memset(&img[nimg], 0, img_table_step * sizeof(img_struct));
            nimg += img_table_step;
            rederive_current_images();
        }
        i = nextimg++;
    }
    img[i].in_use = 1;
    return i;
}

// Frees neither pixels nor palette; imgrelease does that first for images that own them.
int32_t freeimg(uint32_t i) {
    if (i >= nimg || !img[i].in_use) return 0;
    // The stack grows before the record is touched, so a failure leaves the image live. With nfimg
    // 4096 it is full at lastfimg 4095. The cast keeps the comparison signed, as lastfimg is -1
    // when empty.
    if (lastfimg >= int32_t(nfimg) - 1) {
        auto *grown =
            static_cast<uint32_t *>(realloc(fimg, (size_t(nfimg) + img_table_step) * sizeof(uint32_t)));
        if (!grown) {
            error(503);
            return 0;
        }
        fimg = grown;
        nfimg += img_table_step;
    }
    // Must precede the memset, which erases the pointer to the lock.
    if (img[i].mem_lock_id) free_mem_lock(img[i].mem_lock);
    // Keeps a reused record as blank as a never-used one, which imgframe depends on for the fields
    // it does not set.
    memset(&img[i], 0, sizeof(img_struct));
    fimg[++lastfimg] = i;
    return 1;
}

// The pixels are stored without IMG_FREE_PIXELS, so imgrelease leaves them alone until a caller
// such as imgnew or imgadopt32 sets the flag.
uint32_t imgframe(uint8_t *pixels, int32_t width, int32_t height, int32_t mode) {
    // Sides a record cannot hold are refused, never truncated.
    const int64_t max_side = img_max_side_of_mode(mode);
    if (width <= 0 || height <= 0 || width > max_side || height > max_side) return 0;
    if (!valid_image_mode(mode)) return 0;
    uint32_t i = newimg();
    if (!i) return 0;
    img_struct *im = &img[i];
    im->pixels = pixels;
    im->width = uint16_t(width);
    im->height = uint16_t(height);
    im->mode = uint16_t(mode);
    // Runs before apply_geometry, which needs the pixel bits and font set here, and after the mode
    // is stored, which it switches on.
    apply_mode_settings(im);
    im->draw_color = im->default_color;
    if (mode != 32) {
        // 256 entries whatever the depth, since the palette routines accept any index up to 255.
        // Zeroed because restorepalette fills only part of it for most modes, two entries for mode
        // 2.
        im->palette = static_cast<uint32_t *>(calloc(256, sizeof(uint32_t)));
        if (!im->palette) {
            freeimg(i);
            return 0;
        }
        im->flags |= IMG_FREE_PALETTE;
        restorepalette(im);
        im->clear_color = -1;
    }
    apply_geometry(im);
    return i;
}

uint32_t imgnew(int32_t width, int32_t height, int32_t mode) {
    uint32_t i = imgframe(nullptr, width, height, mode);
    if (!i) return 0;
    img_struct *im = &img[i];
    // The blend table is built once, when the first 32-bit image is made.
    if (mode == 32 && !cblend) init_blend();
    // Text cells are all written by fill_text_cells, so only graphics cells need zeroed memory.
    im->pixels = static_cast<uint8_t *>(mode == 0 ? malloc(cell_bytes(im)) : calloc(cell_bytes(im), 1));
    if (!im->pixels) {
        sub__freeimage(-int32_t(i), 1);
        return 0;
    }
    if (mode == 0) fill_text_cells(im);
    // Set only once the allocation has succeeded, so the flag stands for memory that imgrelease
    // has to free.
    im->flags |= IMG_FREE_PIXELS;
    return i;
}

uint32_t imgadopt32(uint8_t *pixels, int32_t width, int32_t height) {
    uint32_t i = imgframe(pixels, width, height, 32);
    if (!i) return 0;
    if (!cblend) init_blend();
    img[i].flags |= IMG_FREE_PIXELS;
    return i;
}

// The flags decide what is freed, so a palette shared with page 0 or cells owned by a caller
// survive. freeimg comes last because it wipes the pointers and flags read here.
void imgrelease(uint32_t i) {
    img_struct *im = &img[i];
    if (im->flags & IMG_FREE_PIXELS) free(im->pixels);
    if (im->flags & IMG_FREE_PALETTE) free(im->palette);
    freeimg(i);
}

// Size, mode, pixel buffer and palette buffer stay in place; the record is set up again around
// them.
void imgrevert(uint32_t i) {
    img_struct *im = &img[i];
    im->pixel_bytes = 1;
    im->font = 16;
    im->default_color = 15;
    im->print_mode = 3;
    im->background_color = 0;
    im->draw_angle = 0;
    im->draw_scale = 1;
    apply_mode_settings(im);
    im->draw_color = im->default_color;
    if (im->mode != 32) {
        // Writes into the existing palette, so pages sharing it change too. Entries the mode's
        // default does not cover keep their values.
        restorepalette(im);
        im->clear_color = -1;
    }
    apply_geometry(im);
    if (im->is_text)
        fill_text_cells(im);
    else
        memset(im->pixels, 0, cell_bytes(im));
}

// n must not be negative; resolve_image_handle passes only page numbers from 0 up.
int32_t validatepage(int32_t n) {
    if (uint32_t(n) >= pages) {
        auto *grown = static_cast<uint32_t *>(realloc(page, (size_t(n) + 1) * sizeof(uint32_t)));
        if (!grown) {
            error(502);
            return 0;
        }
        page = grown;
        // Entry 0 means not created, so added entries must be cleared. With pages 1 and n 3,
        // entries 1 to 3 are zeroed and pages becomes 4.
        memset(&page[pages], 0, (size_t(n) + 1 - pages) * sizeof(uint32_t));
        pages = uint32_t(n) + 1;
    }
    if (page[n]) return 1;
    // Page 0 is the model for size, mode and font. While it is unset this is the blank record 0,
    // whose zero width makes imgnew fail, and the call ends in error 7.
    const img_struct *p0 = &img[page[0]];
    // A page whose memory cannot be allocated stays uncreated: the caller raises nothing more than the
    // allocation failure itself, and no entry names a dead record.
    uint32_t i = imgnew(p0->width, p0->height, p0->mode);
    if (!i) {
        error(7);
        return 0;
    }
    img_struct *im = &img[i];
    p0 = &img[page[0]]; // imgnew may have moved the table
    if (im->mode != 32) {
        // The new page gives up its own palette for that of page 0. Clearing the flag keeps
        // imgrelease from freeing the shared one along with this page.
        free(im->palette);
        im->flags &= ~IMG_FREE_PALETTE;
        im->palette = p0->palette;
    }
    // Makes sub__freeimage and freeallimages leave the page alone, as page[n] goes on naming its
    // index.
    im->flags |= IMG_SCREEN_PAGE;
    selectfont(p0->font, im);
    page[n] = i;
    return 1;
}

// Needs a palette buffer in place unless the mode is 32. Entries a case does not name are left as
// they were.
void restorepalette(img_struct *im) {
    uint32_t *pal = im->palette;
    switch (im->mode) {
    case 32:
        return;
    case 1:
        pal[0] = palette_256[0], pal[1] = palette_256[3], pal[2] = palette_256[5], pal[3] = palette_256[7];
        return;
    case 2:
    case 11:
        pal[0] = 0, pal[1] = 0xFFFFFF;
        return;
    case 9:
        for (int c = 0; c < 6; c++) pal[c] = palette_64[c];
        pal[6] = palette_64[20];
        pal[7] = palette_64[7];
        // Entries 8 to 15 come from 56 to 63 of the 64-colour table.
        for (int c = 8; c < 16; c++) pal[c] = palette_64[c + 48];
        return;
    case 10:
        pal[4] = 0, pal[5] = 4, pal[6] = 6, pal[7] = 8;
        return;
    case 13:
    case 256:
        memcpy(pal, palette_256, 256 * sizeof(uint32_t));
        return;
    default:
        memcpy(pal, palette_256, 16 * sizeof(uint32_t));
        return;
    }
}

// Creating a page can move the table, so callers should take record pointers only after this
// returns, as sub__copypalette does.
uint32_t resolve_image_handle(int32_t handle, int32_t passed) {
    if (!passed) return write_page_index;
    if (handle >= 0) {
        if (!validatepage(handle)) return 0;
        return page[handle];
    }
    uint32_t i = live_index_of(handle);
    if (!i) error(258);
    return i;
}

// Bad arguments return 0 with error 5, while an image that could not be made returns -1. Without a
// mode, the new image takes the mode and the settings copied below from the current destination.
int32_t func__newimage(int32_t width, int32_t height, int32_t mode, int32_t passed) {
    if (error_pending()) return 0;
    if (width <= 0 || height <= 0) {
        error(5);
        return 0;
    }
    if (!passed) {
        mode = write_page->mode;
    } else if (!valid_image_mode(mode)) {
        error(5);
        return 0;
    }
    // Sides a record cannot hold (beyond 65535, or 32767 cells of a text image) are a bad argument too.
    const int64_t max_side = img_max_side_of_mode(mode);
    if (width > max_side || height > max_side) {
        error(5);
        return 0;
    }
    uint32_t i = imgnew(width, height, mode);
    if (!i) return -1;
    if (!passed) {
        img_struct *im = &img[i];
        // Read after imgnew, which may have moved the table and rebuilt write_page.
        const img_struct *d = write_page;
        if (d->palette) memcpy(im->palette, d->palette, 256 * sizeof(uint32_t));
        sub__font(d->font, -int32_t(i), 1);
        im->default_color = d->default_color;
        im->background_color = d->background_color;
        im->clear_color = d->clear_color;
        im->blend_off = d->blend_off;
        im->print_mode = d->print_mode;
    }
    return -int32_t(i);
}

void sub__freeimage(int32_t handle, int32_t passed) {
    if (error_pending()) return;
    uint32_t i;
    if (passed & 1) {
        // Only negative handles can be freed; zero and above are page numbers.
        if (handle >= 0) {
            error(5);
            return;
        }
        if (is_hardware_img_handle(handle)) {
            // The window thread owns the texture: the image is handed to it to be freed.
            if (!hardware_img_live(handle)) {
                error(258);
                return;
            }
            hardware_img_queue_free(handle);
            return;
        }
        i = live_index_of(handle);
        if (!i) {
            error(258);
            return;
        }
    } else {
        // Without a handle the current destination is freed.
        i = write_page_index;
    }
    img_struct *im = &img[i];
    if (im->flags & IMG_SCREEN_PAGE) {
        error(5);
        return;
    }
    // An image in use as destination or source is replaced by the display page first; otherwise
    // write_page or read_page would be left on a wiped record.
    if (i == write_page_index) sub__dest(-int32_t(display_page_index.load()));
    if (i == read_page_index) sub__source(-int32_t(display_page_index.load()));
    imgrelease(i);
}

int32_t func__copyimage(int32_t handle, int32_t mode, int32_t passed) {
    if (error_pending()) return 0;
    uint32_t src = resolve_image_handle(handle, 1);
    if (!src) return 0;
    // A mode is accepted if it equals the source's own, or if it is 33 for a 32-bit source, which
    // makes a hardware image. Anything else is error 5.
    if ((passed & 1) && mode != img[src].mode) {
        if (mode == 33 && img[src].mode == 32) {
            // A hardware image keeps a copy of the pixels; the window thread makes its texture at first use.
            const int32_t h = new_hardware_img(img[src].width, img[src].height,
                                               reinterpret_cast<uint32_t *>(img[src].pixels),
                                               HARDWARE_IMG_DEFER | HARDWARE_IMG_COPY);
            return h ? h : -1;
        }
        error(5);
        return -1;
    }
    uint32_t i = newimg();
    if (!i) return -1;
    img_struct *im = &img[i];
    *im = img[src]; // located after newimg, which may move the table
    // The lock copied with the record belongs to the source; kept here, freeing the copy would
    // release it.
    im->mem_lock = nullptr;
    im->mem_lock_id = 0;
    size_t bytes = cell_bytes(im);
    // malloc(0) may return null, which would look like a failed allocation, so at least one byte
    // is requested.
    im->pixels = static_cast<uint8_t *>(malloc(bytes ? bytes : 1));
    if (!im->pixels) {
        // Not imgrelease: the record still carries the source's palette pointer and flags, and
        // releasing it would free the source's palette.
        freeimg(i);
        return -1;
    }
    memcpy(im->pixels, img[src].pixels, bytes);
    // The palette flag stays off until the copy has a palette of its own. The page flag is dropped
    // so that a copy of a screen page can be freed.
    im->flags = (im->flags & ~(IMG_FREE_PALETTE | IMG_SCREEN_PAGE)) | IMG_FREE_PIXELS;
    if (img[src].palette) {
        im->palette = static_cast<uint32_t *>(malloc(256 * sizeof(uint32_t)));
        if (!im->palette) {
            free(im->pixels);
            freeimg(i);
            return -1;
        }
        memcpy(im->palette, img[src].palette, 256 * sizeof(uint32_t));
        im->flags |= IMG_FREE_PALETTE;
    }
    return -int32_t(i);
}

int32_t func__dest() {
    return -int32_t(write_page_index);
}

// Index and pointer change together, and a handle that fails to resolve leaves the current
// destination in place.
void sub__dest(int32_t handle) {
    if (error_pending()) return;
    uint32_t i = resolve_image_handle(handle, 1);
    if (!i) return;
    write_page_index = i;
    write_page = &img[i];
}

int32_t func__source() {
    return -int32_t(read_page_index);
}

void sub__source(int32_t handle) {
    if (error_pending()) return;
    uint32_t i = resolve_image_handle(handle, 1);
    if (!i) return;
    read_page_index = i;
    read_page = &img[i];
}

int32_t func__display() {
    return -int32_t(display_page_index.load());
}

// With no console image in this runtime, the console branches of the size queries never apply.
int32_t func__width(int32_t handle, int32_t passed) {
    // The range test counts only when a handle was passed; otherwise its value means nothing and
    // the destination is measured.
    if ((passed & 1) && is_hardware_img_handle(handle)) return hardware_image_side(handle, false);
    const img_struct *im = queried_image(handle, passed);
    return im ? im->width : 0;
}

int32_t func__height(int32_t handle, int32_t passed) {
    if ((passed & 1) && is_hardware_img_handle(handle)) return hardware_image_side(handle, true);
    const img_struct *im = queried_image(handle, passed);
    return im ? im->height : 0;
}

int32_t func__pixelsize(int32_t handle, int32_t passed) {
    const img_struct *im = queried_image(handle, passed);
    if (!im) return 0;
    // Goes by mode rather than pixel_bytes, so a text image gives 0 although its cells take 2
    // bytes. A failed lookup gives 0 as well.
    return im->mode == 32 ? 4 : im->mode == 0 ? 0 : 1;
}

// Starts at 2 to pass over the reserved indices. Freeing neither moves the table nor lowers
// nextimg, so the loop bound holds.
void freeallimages() {
    for (uint32_t i = 2; i < nextimg; i++) {
        if (!img[i].in_use || int64_t(i) == std::abs(int64_t(console_image))) continue;
        // Skipped up front, because sub__freeimage would raise error 5 for a page, and a pending
        // error makes it return early for the images that follow.
        if (img[i].flags & IMG_SCREEN_PAGE) continue;
        sub__freeimage(-int32_t(i), 1);
    }
}
