#include "xgl/backend_device.h"
#include <algorithm>
#include <cmath>
#include <utility>
#include "html/view/iwindow.h"
#include "osx/window.h"
#include "platform/cairo/canvas.h"
#include "platform/cairo/image.h"
#include "platform/desktop/window.h"
#include "xgl/graphics.h"

namespace xgl {

// The raster window context: the back buffer and the size it is to have.
struct BackendDevice::window_context {
    int width = 0, height = 0;
    tool::handle<raster::image> pixels;
    bool fresh = true; // the pixels hold no frame yet

    void resize(int w, int h) {
        width = w;
        height = h;
    }
    // A new buffer's content is undefined: every frame starts by clearing it.
    // The native window makes it where it has one, in memory it presents
    // from without a copy.
    raster::image* backbuffer(desktop::window* native, void* native_context) {
        if (width <= 0 || height <= 0) return nullptr;
        if (!pixels || pixels->width() != width || pixels->height() != height) {
            pixels = native ? native->make_buffer(native_context, width, height) : raster::image::make(width, height);
            fresh = true;
        } else if (native)
            if (tool::handle<raster::image> next = native->replace_buffer(pixels.get())) pixels = next;
        return pixels.get();
    }
};

BackendDevice::BackendDevice(html::iwindow* w, int requested)
    : requested_type(requested), window(w), transparent(w && w->transparent_surface()) {}

BackendDevice::~BackendDevice() = default;

bool BackendDevice::attach() {
    switch (requested_type) {
    case 4:
    case 5:
    case 6:
    case 7:
    case 9:
        // note: no GPU here: every layer that has a context falls back to raster.
        context = std::make_unique<window_context>();
        actual_type = 4;
        return true;
    default: context = nullptr; return false;
    }
}

bool BackendDevice::detach() {
    context = nullptr;
    return true;
}

float BackendDevice::backing_scale() { return window ? window->backing_scale_factor() : 1; }

int BackendDevice::pixel_width() { return window ? int(float(window->client_dim().x) * backing_scale()) : 0; }

int BackendDevice::pixel_height() { return window ? int(float(window->client_dim().y) * backing_scale()) : 0; }

void* BackendDevice::native_view() { return window ? window->native_handle() : nullptr; }

void BackendDevice::resize(int w, int h) {
    if (context) context->resize(w, h);
}

raster::image* BackendDevice::getSurface() {
    if (!context) return nullptr;
    const int w = pixel_width(), h = pixel_height();
    if (w != context->width || h != context->height) context->resize(w, h);
    return context->backbuffer(osx::desktop_window_of(window), frame_context);
}

raster::image* BackendDevice::buffer() const { return context ? context->pixels.get() : nullptr; }

bool BackendDevice::present() {
    if (!context) return false;
    if (desktop::window* w = osx::desktop_window_of(window))
        if (context->pixels) w->present(frame_context, context->pixels.get(), frame_area);
    return true;
}

// A frame paints only its area: the buffer keeps the pixels of the frames
// before it, so a scrolled list is drawn again and the chart beside it is
// not. A buffer that holds no frame yet is painted whole.
template <typename Paint> bool BackendDevice::paint_frame(const html::recti& area, bool scaled, const Paint& paint) {
    raster::image* img = getSurface();
    if (!img) return false;
    const float s = scaled ? backing_scale() : 1.f;
    const html::recti client(0, 0, int(std::ceil(float(img->width()) / s)), int(std::ceil(float(img->height()) / s)));
    html::recti shown = area;
    if (scaled && std::exchange(context->fresh, false)) shown = client;
    shown &= client;
    const float w = float(img->width()), h = float(img->height());
    raster::surface_canvas canvas(img);
    canvas.clip_rect(raster::rect{float(shown.s.x) * s, float(shown.s.y) * s, std::min(float(shown.e.x) * s, w),
                                  std::min(float(shown.e.y) * s, h)},
                     false);
    tool::handle<graphics> g = new graphics(&canvas, transparent, graphics::no_background);
    g->clip_bounds = shown;
    if (scaled && s != 1) g->scale(gool::sizef(s, s), gool::pointf(0, 0));
    paint(g.get());
    g = nullptr; // pops what the painter left open before the canvas goes
    canvas.flush();
    return true;
}

bool BackendDevice::render(const painter_fn& painter, const html::recti& area, void* native_context) {
    if (area.is_empty()) return false;
    frame_context = native_context;
    html::recti painted = area;
    bool drawn = paint_frame(area, true, [&](graphics* g) {
        painted = g->clip_bounds;
        g->begin_paint();
        painter(g);
        g->end_paint();
    });
    if (drawn) {
        frame_area = painted;
        present();
    }
    frame_context = nullptr;
    return drawn;
}

bool BackendDevice::render_layered(const painter_fn& painter, const html::recti&, void* native_context) {
    return render(painter, html::recti(0, 0, pixel_width(), pixel_height()), native_context);
}

bool BackendDevice::render_layer(html::element* el, const layer_painter_fn& painter, const html::recti& area,
                                 void*) {
    return paint_frame(area, false, [&](graphics* g) { painter(g, el); });
}

} // namespace xgl
