// The GL state the window thread last set: the drawing target, the bound source texture, the view and
// the blending, depth and culling modes. Each setter compares with what it remembers and calls GL only
// on a change; every setter first draws the batched triangles, so one batch never mixes states.
// Window thread only (the only thread with the GL context).
#pragma once

#include <cstdint>

struct hardware_img_struct;

struct render_state_struct {
    hardware_img_struct *dest;   // the target image's record, null for the window or when unset
    hardware_img_struct *source; // the bound texture's record, null when none
    int32_t dest_handle;         // 0 the window, -1 unset
    int32_t source_handle;       // -1 none or unset
    int32_t view;                // 0 none, 1 2D on the window, 2 3D
    int32_t use_alpha;           // -1 unset, 0 blending off, 1 on
    int32_t depthbuffer_mode;    // -1 unset, 0 depth test off, 1 on
    int32_t cull_mode;           // -1 unset, 0 off, 1 back faces culled
};
extern render_state_struct render_state;

// Puts the record back to its start: no target or source, no view, every mode unset, so that the first
// call of each setter reaches GL. Static initialisation already leaves it so.
void reset_render_state();

// 0: forget the view (the window was resized, the next 2D drawing sets projection and viewport again);
// 1: 2D in window pixels, origin at the top-left corner, y downward; 3: forget every tracked state.
// Nothing happens when the view is unchanged. A 3D view (2) is not offered here.
void set_view(int32_t view);
// The drawing target: 0 the window. Returns false (after a log line) for anything else: drawing into
// hardware images is not offered here.
bool set_render_dest(int32_t handle);
// Binds a hardware image's texture (making it first when its pixels still wait in memory); -1 unbinds.
// Returns false when the handle names no image.
bool set_render_source(int32_t handle);
// 0 blending off; 1 source alpha over the target.
void set_alpha(int32_t use_alpha);
// 0 depth test off; 1 on.
void set_depthbuffer(int32_t mode);
// 0 no culling; 1 back faces culled.
void set_cull_mode(int32_t mode);
// Filters of the bound source: 1 linear, 0 nearest (linear for an image built with mipmaps).
void set_smooth(int32_t smooth_min, int32_t smooth_mag);
// Wrap of the bound source on both axes: 0 clamp to edge, 1 repeat.
void set_texture_wrap(int32_t wrap);
