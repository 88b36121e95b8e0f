#pragma once
// html::iwindow: what the engine knows of a native window: its geometry, its
// invalidation and painting entry, its frame attributes, its native handle and
// the asset header through which a host sees it. Views and popup windows are
// iwindows; the platform layer implements the operations marked "platform".
#include <cstdint>
#include "gool/geom.h"
#include "sdk/eom_asset.h"
#include "tool/resource.h"
#include "tool/slice.h"

namespace gool {
class application;
class backend_device;
class graphics;
class image;
} // namespace gool

namespace html {

class element;

using pointi = gool::geom::point_t<int>;
using sizei = gool::geom::size_t<int>;
using recti = gool::geom::rect_t<int>;

// gool::WINDOW_TYPE values kept by a window.
enum WINDOW_TYPE : uint8_t {
    TOOLTIP_WINDOW = 1,
    POPUP_WINDOW = 2,
    TOOL_WINDOW = 3,
    HOSTED_VIEW = 4, // a bare view inside a host's window
    FRAME_WINDOW = 5,
    DIALOG_WINDOW = 6,
    PRINT_TARGET = 7,
};

// The name every asset of the system answers in asset_query_interface.
inline constexpr const char* asset_interface_id = "ostrel.om.asset";

// A tri-state int counts as set when it is neither 0, -1 nor 255.
inline bool is_set(int32_t v) { return v != 0 && v != -1 && v != 255; }
// The undefined 32-bit value.
inline constexpr int32_t int_undefined = int32_t(0x80000000u);

class iwindow : public virtual tool::resource {
public:
    iwindow();
    ~iwindow() override;

    // The host-visible asset. Its count does not keep the window alive.
    virtual long asset_add_ref() { return 0; }
    virtual long asset_release() { return 0; }
    // True, with the window's asset in `out`, only for asset_interface_id;
    // any other name answers false and leaves `out` alone.
    virtual bool asset_query_interface(const char* name, void** out);
    virtual eom_passport_t* asset_get_passport() { return nullptr; }
    eom_asset_t* asset() { return &asset_box.header; }
    // The window behind an asset header made by asset(); null for null.
    static iwindow* from_asset(eom_asset_t* a);

    virtual void set_window_type(uint8_t t) { window_type = t; }
    // The drawing surface of the window (platform).
    virtual gool::graphics* surface() { return nullptr; }
    // The device the window presents its frames through; none here.
    virtual gool::backend_device* backend_device() { return nullptr; }
    // Whether frames keep their transparency on the screen: set per window
    // (engine option 6) where the back end supports it, else the layered state.
    virtual void set_transparent_surface(bool on) {}
    virtual bool transparent_surface() { return is_layered(); }
    // The device pixels per client pixel.
    virtual float backing_scale_factor() { return 1; }
    // Geometry in screen pixels (platform).
    virtual pointi screen_pos() = 0;
    virtual pointi client_screen_pos() = 0;
    virtual pointi cursor_pos() = 0; // in client coordinates
    virtual sizei client_dim() = 0;
    virtual sizei window_dim() = 0;
    recti client_screen_rect() { return recti(client_screen_pos(), client_dim()); }
    recti window_screen_rect() { return recti(screen_pos(), window_dim()); }
    // Marks the rectangle of the client area for repaint (platform).
    virtual void invalidate(const recti& r) = 0;
    virtual void on_animation_tick() {}
    virtual bool has_animations() const { return false; }
    // Invalidates the rectangle; an empty one means the whole client area.
    virtual void refresh_rect(const recti& r);
    // Draws now (platform).
    virtual void update() = 0;
    // Renders into the platform drawing context: the whole client area for a
    // layered window, else the rectangle.
    virtual void paint_window(void* ctx, const recti& r);
    virtual bool render(void* ctx, const recti& r) { return false; }
    virtual bool render_layered(void* ctx, const recti& r) { return false; }
    virtual void attached(void* native) {}
    virtual void detached(void* native) {}
    void* native_handle() const { return native; }
    // Non-null: stores it and calls attached (detaching another stored one
    // first). Null: clears the stored handle and calls detached with it;
    // nothing when none was stored.
    virtual void set_native_handle(void* h);
    virtual void dismiss() {}
    // The window whose native window this one stays with (above it, moved
    // and hidden with it); the platform's popups follow it.
    virtual void set_parent_window(iwindow* parent) {}
    bool is_popup_kind() const { return is_popup_window() || is_tool_window() || is_tooltip_window(); }
    bool is_popup_window() const { return window_type == POPUP_WINDOW; }
    bool is_tool_window() const { return window_type == TOOL_WINDOW; }
    bool is_tooltip_window() const { return window_type == TOOLTIP_WINDOW; }
    bool is_hosted_view() const { return window_type == HOSTED_VIEW; }
    // The view's document or the popup's root element.
    virtual element* root() const = 0;
    // A popup's anchor and the element its closing gives the focus back to;
    // none for other windows, which ignore an anchor given.
    virtual element* anchor() const { return nullptr; }
    virtual void anchor(element* el) {}
    virtual element* pfocus() const { return nullptr; }
    // The window state the window was last told (1 shown, 2 minimised, 3
    // maximised, 5 full screen; 0 none) and the two tests reading it.
    virtual int cached_window_state() const { return 0; }
    bool is_minimized() const { return cached_window_state() == 2; }
    bool is_shown() const { return cached_window_state() == 1; }
    virtual bool is_layered() const { return is_set(layered); }
    virtual void set_layered(bool on) { layered = on ? 1 : 0; }
    virtual void update_window_frame() {}
    virtual bool set_icon(gool::image* img) { return false; }
    virtual gool::image* get_icon() { return nullptr; }
    virtual bool show(int state) { return false; }
    // The work area of the window's screen (platform).
    virtual recti screen_workarea() = 0;
    virtual bool is_window_visible() { return true; }
    virtual bool set_frame_type(int type) { return false; }
    virtual int get_frame_type() const { return 0; }
    virtual void set_resizeable(bool on) { resizeable = on ? 1 : 0; }
    virtual bool get_resizeable() const { return resizeable != 0 && resizeable != int_undefined; }
    virtual bool set_topmost(bool on) { return false; }
    virtual bool get_topmost() { return false; }
    virtual bool activate(bool bring_to_front) { return false; }
    virtual bool set_minimizable(bool on) { return false; }
    virtual bool get_minimizable() { return false; }
    virtual bool set_maximizable(bool on) { return false; }
    virtual bool get_maximizable() { return false; }
    virtual bool set_blurbehind(uint32_t code) { return false; }
    virtual uint32_t get_blurbehind() const { return blur_behind; }
    // The corner style a "window-corners" code names; no window of this
    // platform draws its own corners.
    virtual bool set_window_corners(int32_t code) { return false; }
    virtual void set_translucent(bool on) {}
    virtual bool is_translucent() const { return false; }
    virtual bool set_enabled(bool on) { return false; }
    virtual bool is_enabled() const { return true; }
    virtual void on_visibility_changed(bool visible) {}
    virtual void notify_media_change() {}
    // Stores the client size and repaints it all.
    virtual void on_size(sizei sz);

    // Set while a frame drag or resize loop runs and while the window renders.
    uint8_t busy = 0;
    uint8_t window_type = 0;
    recti dirty_area;
    int32_t layered = 255;
    bool rendering = false;
    int32_t visible = 255;
    uint32_t blur_behind = 0;
    int32_t resizeable = int_undefined;
    sizei client_size;
    tool::handle<gool::application> application; // outlives every window

private:
    void* native = nullptr;
    // The header a host sees; `owner` finds the window again.
    struct box {
        eom_asset_t header;
        int64_t count;
        iwindow* owner;
    } asset_box;
};

// Window attribute keyword lists ("light ultra"): pieces cut at spaces, each
// compared without case against "inherit" (0x80000001) and then the table; a
// code 0 clears what came before, other codes are OR-ed in. Unknown pieces are
// skipped; false when none was recognised (the code stays 0x80000000).
bool parse_blur_behind(tool::wchars text, int32_t& code);
bool parse_window_corners(tool::wchars text, int32_t& code);

} // namespace html
