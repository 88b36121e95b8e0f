/*
 * Runs a window's frames through a device that is made when first needed and released when the
 * native window goes, the view stops or surface transparency changes. The render methods give the
 * device a callback; it supplies a graphics, which is installed as the view's surface for the
 * length of the paint and then swapped back. Since the render methods make a device when there is
 * none, a release costs only its rebuilding.
 */
#include "xgl/window.h"
#include "gool/graphics.h"
#include "html/dom/document.h"
#include "html/view/update_queue.h"
#include "html/view/window_params.h"
#include "osx/flow_run.h"
#include "xgl/application.h"
#include "tool/scope_exit.h"
#include "xgl/backend_device.h"
#include "xgl/graphics.h"
#include "xgl/popup.h"

namespace xgl {

int requested_caps(const html::window_params& params) {
    switch (params.window_type) {
    case html::POPUP_WINDOW:
    case html::TOOL_WINDOW:
    case html::FRAME_WINDOW:
    case html::DIALOG_WINDOW:
        // The application's option as it stood when it was made; without one
        // (a window made before the application, in tests) the option now.
        return application::instance ? application::instance->gfx_layer : gool::application::requested_gfx_layer;
    // Other window types get 4, the device type that graphics_backend names as the raster one.
    default: return 4;
    }
}

window::window(const html::window_params& params) : osx::view(params), graphics_layer(requested_caps(params)) {
    // The platform view set the variables before this layer existed.
    media_vars[tool::string("graphics-layer")] = tool::value(graphics_caps());
}

window::~window() {
    release_backend();
    surface_object = nullptr;
}

bool window::setup_backend() {
    dev = new BackendDevice(this, must_use_raster() ? 4 : graphics_layer);
    return dev->attach();
}

void window::release_backend() {
    if (tool::handle<BackendDevice> d = std::move(dev)) d->detach();
}

gool::backend_device* window::backend_device() {
    if (!dev) setup_backend();
    return dev.get();
}

int window::graphics_caps() {
    if (!dev) setup_backend();
    return dev ? dev->type() : 0;
}

tool::ustring window::graphics_backend() { return graphics_caps() == 4 ? u"cairo-raster" : u"{unknown}"; }

void window::draw_glyph_run(gool::graphics* g, const html::tflow::text_flow& flow, const html::tflow::glyph_run& run,
                            gool::geom::point_t<float> pen, gool::argb color, const html::style* st) {
    // The qualified name is needed: inside this member a plain draw_glyph_run would find the
    // method itself.
    osx::draw_flow_run(*this, g, flow, run, pen, color, st, &xgl::draw_glyph_run);
}

tool::handle<popup> window::create_popup() { return new popup(); }

tool::handle<osx::popup> window::make_popup() { return create_popup().get(); }

bool window::render(void* ctx, const html::recti& area) {
    if (!dev) setup_backend();
    if (!dev) return false;
    return dev->render([this, area](graphics* g) { return render_on(g, area); }, area, ctx);
}

bool window::render_layered(void* ctx, const html::recti&) {
    if (!dev) setup_backend();
    if (!dev) return false;
    html::recti all(html::pointi(0, 0), client_dim());
    return dev->render_layered([this, all](graphics* g) { return render_on(g, all); }, all, ctx);
}

bool window::render_on(gool::graphics* g, const html::recti&) {
    if (!doc()) return false;
    // Painting may drop the last outside reference to this window. The handle is declared before
    // the scope guard, so the guard still restores a live object before the reference goes.
    tool::handle<window> self(this);
    bool was_rendering = rendering;
    gool::graphics* was_surface = swap_surface(g);
    rendering = true;
    const int level = g->push_state();
    tool::scope_exit restore([&] {
        // States that the paint left open are popped too, while g is still the surface. A failing
        // pop_state ends the loop, so it cannot spin.
        while (g->n_states() > level && g->pop_state()) {}
        swap_surface(was_surface);
        rendering = was_rendering;
    });
    g->registers()->layer_count = 0;
    // The device narrowed the bounds to the frame's area: what lies outside
    // keeps the pixels of the frames before.
    g->clip_bounds &= html::recti(html::pointi(0, 0), client_dim());
    paint(nullptr, true);
    return true;
}

bool window::render_element(html::element* el, bool flag) {
    if (!dev || !dev->isGpu()) {
        // The element path needs a GPU device and asks for graphics_layer directly, without the
        // must_use_raster test of setup_backend. The new device stays in dev and serves later
        // frames as well.
        dev = new BackendDevice(this, graphics_layer);
        if (!dev->attach()) return false;
    }
    // A null element stands for the whole document.
    html::element* target = el ? el : doc();
    html::recti all(html::pointi(0, 0), client_dim());
    return dev->render_layer(
        target,
        [this, flag](graphics* g, html::element* e) {
            bool was_rendering = rendering;
            gool::graphics* was_surface = swap_surface(g);
            rendering = true;
            tool::scope_exit restore([&] {
                swap_surface(was_surface);
                rendering = was_rendering;
            });
            // Updates are committed with the new surface already in place, and before the state
            // level is taken for the paint.
            commit_update(false);
            const int level = g->push_state();
            g->registers()->layer_count = 0;
            paint(e, flag);
            while (g->n_states() > level && g->pop_state()) {}
            return true;
        },
        all, nullptr);
}

void window::detached(void* native) {
    release_backend();
    osx::view::detached(native);
}

void window::set_layered(bool on) {
    osx::view::set_layered(on);
    surface_object = nullptr;
    notify_media_change();
}

bool window::set_frame_type(int type) {
    surface_object = nullptr;
    return osx::view::set_frame_type(type);
}

void window::set_transparent_surface(bool on) {
    const bool known = transparent == 0 || transparent == 1;
    // A repeated request must not cost a new device. While the variable is neither 0 nor 1, a
    // request for off also returns and leaves it undecided; a request for on goes through.
    if (known ? (transparent == 1) == on : !on) return;
    // The frame follows once, with the surface already changed.
    html::window_frame_updater updater(this);
    transparent = on ? 1 : 0;
    surface_object = nullptr;
    release_backend(); // the next frame makes a device reading the new answer
}

bool window::transparent_surface() { return html::is_set(transparent) ? true : is_layered(); }

void window::on_size(html::sizei sz) {
    osx::view::on_size(sz);
    if (dev) {
        // The device is sized in backing pixels: a 300 by 200 client area at scale 2 gives 600 by
        // 400. Fractions are cut off, so 101 at scale 1.5 gives 151.
        const float s = dev->backing_scale();
        dev->resize(int(float(sz.x) * s), int(float(sz.y) * s));
    }
}

void window::on_resolution_changed(gool::sizei ppi) {
    osx::view::on_resolution_changed(ppi);
    if (dev) dev->on_dpi_change();
    else setup_backend();
    // The device's pixel size depends on the scale, so it is set again even when the client size
    // has not changed.
    on_size(client_dim());
}

void window::stop() {
    osx::view::stop();
    // The device is released only after the base class has stopped the view; a later call to
    // render would make a new one.
    release_backend();
}

} // namespace xgl
