// The tracked GL state and its setters. Each setter flushes the triangle batch before it changes
// anything, and calls GL only when the state really changes.
#include "render_state.h"

#include "gl_presentation.h"
#include "hardware_images.h"
#include "libzv/src/logging/logging.h"
#include "libzv/src/threads/glut-main-thread.h"

// GLEW must come before any other GL header.
#include <GL/glew.h>

// Keeps a shadow copy of GL settings in one global, so setters compare against it and need not ask
// GL. Filters and wrap are remembered in the image record instead, because GL stores them per
// texture. Code that changes GL directly must correct or reset the shadow copy, or a later setter
// will skip a call that is needed.
render_state_struct render_state = {nullptr, nullptr, -1, -1, 0, -1, -1, -1};

void reset_render_state() {
    render_state = {nullptr, nullptr, -1, -1, 0, -1, -1, -1};
}

void set_alpha(int32_t use_alpha) {
    if (render_state.use_alpha == use_alpha) return;
    hardware_buffer_flush();
    render_state.use_alpha = use_alpha;
    if (!use_alpha) {
        glDisable(GL_BLEND);
        return;
    }
    glEnable(GL_BLEND);
    // With framebuffer objects an image target keeps its alpha where the source is opaque.
    if (framebufferobjects_supported && glBlendFuncSeparate) {
        // Colour is mixed by the source's alpha, while the alpha channel adds source and
        // destination.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
    } else {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
}

void set_depthbuffer(int32_t mode) {
    if (render_state.depthbuffer_mode == mode) return;
    hardware_buffer_flush();
    render_state.depthbuffer_mode = mode;
    if (mode) {
        glEnable(GL_DEPTH_TEST);
        // Less-or-equal lets a later triangle at the same depth replace an earlier one.
        glDepthFunc(GL_LEQUAL);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
}

void set_cull_mode(int32_t mode) {
    if (render_state.cull_mode == mode) return;
    hardware_buffer_flush();
    render_state.cull_mode = mode;
    if (mode) {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
    } else {
        glDisable(GL_CULL_FACE);
    }
}

// View 3 forgets the tracked state, view 0 only marks the projection as not set up, and view 1
// builds the 2D window projection.
void set_view(int32_t view) {
    if (view == 3) {
        hardware_buffer_flush();
        reset_render_state();
        return;
    }
    if (render_state.view == view) return;
    hardware_buffer_flush();
    if (view == 0) {
        render_state.view = 0;
        return;
    }
    if (view != 1) {
        LIBZV_LOG(LOGLEVEL_WARN, LOGSCOPE_LIBZV, "View %i is not offered", view);
        return;
    }
    if (render_state.view != 2) {
        glColor4f(1, 1, 1, 1);
        glDisable(GL_COLOR_MATERIAL);
        glDisable(GL_LIGHTING);
        set_alpha(1);
        glEnable(GL_TEXTURE_2D);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        set_cull_mode(1);
    }
    // The size is read only when the view is built. After a resize the view must first be dropped,
    // with 0 or 3, or set_view(1) returns early with the old size.
    const int32_t w = current_window_width, h = current_window_height;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, w, 0, h, -1, 1);
    // y grows downward from the top-left corner, as on the screen.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The translation applies to a vertex first: with h = 480, y = 0 becomes -480 and then 480,
    // the top edge in GL, while y = 480 becomes 0.
    glScalef(1, -1, 1);
    glTranslatef(0, float(-h), 0);
    glViewport(0, 0, w, h);
    render_state.view = 1;
}

bool set_render_dest(int32_t handle) {
    if (handle != 0) {
        LIBZV_LOG(LOGLEVEL_WARN, LOGSCOPE_LIBZV, "Drawing into hardware image %i is not offered", handle);
        return false;
    }
    if (render_state.dest_handle == 0) return true;
    hardware_buffer_flush();
    if (render_state.dest && framebufferobjects_supported && glBindFramebufferEXT) {
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    }
    render_state.dest = nullptr;
    render_state.dest_handle = 0;
    render_state.view = 0; // projection and viewport follow the window again
    return true;
}

bool set_render_source(int32_t handle) {
    if (handle == -1) {
        if (render_state.source_handle == -1) return true;
        hardware_buffer_flush();
        glBindTexture(GL_TEXTURE_2D, 0);
        render_state.source = nullptr;
        render_state.source_handle = -1;
        return true;
    }
    hardware_img_struct *im = hardware_img_record(handle);
    if (!im) return false;
    // The texture test matters when the record has none yet: it must go on to the upload below.
    if (render_state.source_handle == handle && render_state.source == im && im->texture) return true;
    // Has to precede the upload, which binds another texture; waiting triangles would otherwise be
    // drawn with it.
    hardware_buffer_flush();
    if (!im->texture) {
        if (!im->pixels) return false; // neither a texture nor pixels to make one from
        hardware_img_buffer_to_texture(handle);
    }
    glBindTexture(GL_TEXTURE_2D, im->texture);
    render_state.source = im;
    render_state.source_handle = handle;
    // Forgetting the filters makes the next set_smooth send both again after this bind.
    if (!framebufferobjects_supported) im->filter_mag = im->filter_min = -1;
    return true;
}

void set_smooth(int32_t smooth_min, int32_t smooth_mag) {
    hardware_img_struct *im = render_state.source;
    if (!im) return;
    // GL's default minifying filter expects mipmaps, and a texture without them would not be
    // sampled, so a new image's filter of -1 must lead to a call here.
    if (im->filter_min != smooth_min) {
        hardware_buffer_flush();
        im->filter_min = smooth_min;
        // An image built with mipmaps (mode 2) is filtered linearly even when smoothing is off.
        GLint f = smooth_min || im->pad_mode == 2 ? GL_LINEAR : GL_NEAREST;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
    }
    if (im->filter_mag != smooth_mag) {
        hardware_buffer_flush();
        im->filter_mag = smooth_mag;
        GLint f = smooth_mag || im->pad_mode == 2 ? GL_LINEAR : GL_NEAREST;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
    }
}

void set_texture_wrap(int32_t wrap) {
    // glTexParameteri acts on the bound texture, so without a tracked source there is nothing to
    // set.
    hardware_img_struct *im = render_state.source;
    if (!im || im->wrap == wrap) return;
    hardware_buffer_flush();
    im->wrap = wrap;
    const GLint mode = wrap ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, mode);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, mode);
}
