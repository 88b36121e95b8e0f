#pragma once
// xgl::BackendDevice: the device a raster window or popup draws its frames
// through. Its window context is a back buffer of premultiplied pixels, the
// client size times the backing scale, made for every graphics layer that
// has a context here (4 to 7 and 9; they all fall back to raster) and shown
// by copying it into the native window from the window's draw handler.
// Without a native window (headless tests) the buffer only keeps the frame.
//
// A frame: the buffer follows the client size and keeps the pixels of the
// frames before; the canvas is clipped to the frame's area (all of it while
// the buffer holds no frame yet), an xgl::graphics over it starts the area's
// pixels transparent, scales by the backing scale (painters work in client
// pixels), runs the painter and the area is presented. Everything runs on the
// main thread.
#include <functional>
#include <memory>
#include "gool/backend_device.h"
#include "html/view/iwindow.h"

namespace html {
class element;
}
namespace raster {
class image;
}

namespace xgl {

class graphics;

using painter_fn = std::function<bool(graphics* g)>;
using layer_painter_fn = std::function<bool(graphics* g, html::element* el)>;

class BackendDevice : public gool::backend_device {
public:
    // Reads the window's transparent-surface answer once; no context yet.
    BackendDevice(html::iwindow* window, int requested_type);
    ~BackendDevice() override;

    bool isRaster() const override { return true; }
    bool is_attached() const override { return context != nullptr; }
    // Requested 4, 5, 6, 7 or 9: a raster context (type 4); anything else
    // attaches nothing and answers false.
    bool attach() override;
    bool detach() override;
    int type() const override { return context ? actual_type : 0; }
    int pixel_width() override;
    int pixel_height() override;
    void* native_view() override;
    // The buffer takes the new size with the next frame.
    void on_dpi_change() override {}
    bool present() override;
    float backing_scale() override;
    void resize_to_window() { resize(pixel_width(), pixel_height()); }
    // The buffer's size in device pixels from the next frame on.
    void resize(int w, int h);

    // The back buffer at the window's current device-pixel size; null
    // without a context or with an empty client area.
    raster::image* getSurface();
    // The buffer as last drawn (tests); null before the first frame.
    raster::image* buffer() const;

    // Paints the area (client pixels) through the painter and presents the
    // frame into the native drawing context; false for an empty area or
    // without a surface, and then nothing is presented.
    bool render(const painter_fn& painter, const html::recti& area, void* native_context);
    // The same over the whole client area.
    bool render_layered(const painter_fn& painter, const html::recti& area, void* native_context);
    // Paints an element over the buffer as it stands: no clearing, no
    // scaling, no presenting. False without a surface.
    bool render_layer(html::element* el, const layer_painter_fn& painter, const html::recti& area,
                      void* native_context);

    const int requested_type; // 4 raster, 5 OpenGL, 6 Vulkan, 7 Metal, 8 DirectX 12, 9 Metal
    int actual_type = 0;      // what attach obtained
    html::iwindow* const window; // not owned: the window holds the device
    const bool transparent;

private:
    struct window_context;
    // The graphics over the buffer: canvas and clip bounds narrowed to the area.
    template <typename Paint> bool paint_frame(const html::recti& area, bool scaled, const Paint& paint);

    std::unique_ptr<window_context> context;
    void* frame_context = nullptr; // the native drawing context of the frame being drawn
    html::recti frame_area;
};

} // namespace xgl
