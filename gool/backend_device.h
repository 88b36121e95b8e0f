#pragma once
// gool::backend_device: the device through which one window or popup presents
// its frames. It holds the window's back buffer (a GPU surface where the back
// end has one, else raster pixels), sizes it to the client area in device
// pixels and shows each finished frame in the native window. The back end
// adds the render operations, which run a painter over its own surface.
#include "tool/resource.h"

namespace gool {

class backend_device : public tool::resource {
public:
    // True without a context or when frames do not go through a GPU.
    virtual bool isRaster() const = 0;
    bool isGpu() const { return !isRaster(); }
    // A context for the requested graphics layer exists.
    virtual bool is_attached() const = 0;
    // Makes the context; false when the requested layer has none here.
    virtual bool attach() = 0;
    // Destroys the context; true.
    virtual bool detach() = 0;
    // The graphics layer obtained (4 raster, 5 OpenGL, 7 Metal); 0 without a context.
    virtual int type() const = 0;
    // The client size times the backing scale, truncated.
    virtual int pixel_width() = 0;
    virtual int pixel_height() = 0;
    // The window's native view.
    virtual void* native_view() = 0;
    // The screen's scale changed.
    virtual void on_dpi_change() {}
    // Shows the frame just drawn; false without a context.
    virtual bool present() = 0;
    // Device pixels per client pixel.
    virtual float backing_scale() = 0;
    // Reserved slots without a caller.
    virtual void reserved_operation() {}
    virtual void reserved_operation_2() {}
    virtual int reserved_query() { return 0; }
};

} // namespace gool
