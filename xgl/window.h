#pragma once
// xgl::window: the window of the raster back end, the last layer of a window
// object over the platform view. It chooses the graphics layer the window
// asks for, holds the backend device (made on first need) and draws frames:
// the native window's draw handler calls render, the device runs a painter
// that paints the document through the view's paint entry into an
// xgl::graphics over its back buffer, and presents the frame.
//
// Graphics layers (engine option 9): 4 raster, 5 OpenGL, 6 Vulkan, 7 and 9
// Metal, 8 DirectX 12; every layer that has a context falls back to raster
// here, which the window reports as "cairo-raster".
#include "osx/view.h"

namespace html {
struct window_params;
}

namespace xgl {

class BackendDevice;
class popup;

// The graphics layer of new windows of the parameters' window type: popups,
// tool, frame and dialog windows (2, 3, 5, 6) take the application's
// graphics-layer option, every other type raster (4).
int requested_caps(const html::window_params& params);

class window : public osx::view {
public:
    explicit window(const html::window_params& params);
    ~window() override;

    // The cached surface object; null unless set.
    tool::resource* cached_surface() const { return surface_object.get(); }
    // The device, made first when there is none (may still be null).
    gool::backend_device* backend_device() override;
    BackendDevice* device() const { return dev.get(); }

    // The native window draws: the dirty area, or the whole client area for
    // a layered window (the area is not used).
    bool render(void* ctx, const html::recti& area) override;
    bool render_layered(void* ctx, const html::recti& area) override;
    // Paints the whole document into the graphics through the view's paint
    // entry; false without a document. The graphics' states are popped back.
    bool render_on(gool::graphics* g, const html::recti& area);
    // Paints one element (null: the document) over the back buffer, for
    // snapshots; false when no device can be attached.
    bool render_element(html::element* el, bool flag);
    // Draws nothing here: false.
    bool render_element_on(html::element* el, gool::graphics* g) { return false; }

    void detached(void* native) override;
    void set_layered(bool on) override;
    bool set_frame_type(int type) override;
    // Engine option 6: a change replaces the device, which reads the new answer.
    void set_transparent_surface(bool on) override;
    bool transparent_surface() override;
    // The view's own handling, then the device follows the new size.
    void on_size(html::sizei sz) override;
    void on_resolution_changed(gool::sizei ppi) override;
    void stop() override;

    bool uses_gpu() const { return needs_gpu() && !must_use_raster(); }
    bool needs_gpu() const { return graphics_layer > 4; }
    bool must_use_raster() const { return graphics_layer == 1 || graphics_layer == 4; }
    // The device's type, made first when there is none; 0 when still none.
    int graphics_caps() override;
    // "cairo-raster" for type 4, "{unknown}" otherwise.
    tool::ustring graphics_backend() override;
    // Glyph runs draw with the raster back end's glyph drawing.
    void draw_glyph_run(gool::graphics* g, const html::tflow::text_flow& flow, const html::tflow::glyph_run& run,
                        gool::geom::point_t<float> pen, gool::argb color, const html::style* st) override;
    tool::handle<popup> create_popup();
    tool::handle<osx::popup> make_popup() override;
    void release_backend();
    void reset_backend() { release_backend(); }
    // A new device for the window's layer (4 when it must use raster)
    // replaces the held one; answers its attach. A device that could not
    // attach stays held.
    bool setup_backend();

    int32_t transparent = 255; // 255 not set, 0 no, 1 yes
    int32_t graphics_layer = 4;

private:
    tool::handle<tool::resource> surface_object;
    tool::handle<BackendDevice> dev;
};

} // namespace xgl
