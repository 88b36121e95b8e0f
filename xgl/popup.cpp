/*
 * Paints a popup's root element through a raster device. The device calls back into render_on with
 * the graphics of the frame, which becomes both this popup's surface and, while the element draws,
 * the surface of the view that owns the element. Each is put back afterwards, so a frame may run
 * inside another.
 */
#include "xgl/popup.h"
#include "gool/graphics.h"
#include "html/dom/element.h"
#include "html/view/view.h"
#include "osx/view.h"
#include "tool/scope_exit.h"
#include "xgl/backend_device.h"
#include "xgl/graphics.h"

namespace xgl {

popup::popup() = default;

popup::~popup() {
    if (dev) dev->detach();
}

gool::backend_device* popup::backend_device() {
    if (!dev) setup_backend();
    return dev.get();
}

bool popup::setup_backend() {
    dev = new BackendDevice(this, 4); // popups are always raster
    return dev->attach();
}

void popup::detached(void* native) {
    // The handle leaves dev before the device is detached, and the device goes before the base
    // class handles the loss of the native window.
    if (tool::handle<BackendDevice> d = std::move(dev)) d->detach();
    osx::popup::detached(native);
}

bool popup::render(void* ctx, const html::recti& area) {
    if (!dev) setup_backend();
    if (!dev) return false;
    return dev->render([this, area](graphics* g) { return render_on(g, area); }, area, ctx);
}

bool popup::render_layered(void* ctx, const html::recti&) {
    if (!dev) return false;
    html::recti all(html::pointi(0, 0), client_dim());
    return dev->render_layered([this, all](graphics* g) { return render_on(g, all); }, all, ctx);
}

bool popup::render_on(gool::graphics* g, const html::recti& area) {
    bool was_rendering = rendering;
    gool::graphics* was_current = current;
    rendering = true;
    current = g;
    tool::scope_exit restore([&] {
        rendering = was_rendering;
        current = was_current;
    });
    html::element* el = root();
    tool::handle<html::view> v(el ? el->pview() : nullptr);
    if (!v) return false;
    if (el->layout && (el->state & html::element::STATE_POPUP)) {
        osx::view* ov = dynamic_cast<osx::view*>(v.get());
        // The element draws through its own view, which may be in the middle of a frame, so that
        // view's surface is swapped out and must be restored.
        gool::graphics* was_view_surface = ov ? ov->swap_surface(g) : nullptr;
        tool::scope_exit restore_view([&] {
            if (ov) ov->swap_surface(was_view_surface);
        });
        html::element* was_image_element = g->image_element;
        g->image_element = el;
        g->painted_document = el;
        el->commit_measure(*v);
        g->begin_paint();
        html::pointi pos = el->view_pos(*v);
        const html::recti around = window_distance(*v);
        el->dim();
        // With the root at (100, 40) in its view and a distance of 5 on the left and top, the
        // offset is (-95, -35), and the root lands at (5, 5) in the popup.
        g->offset(html::pointi(around.s.x - pos.x, around.s.y - pos.y));
        el->draw(*v, g, pos, true);
        g->end_paint();
        g->image_element = was_image_element;
    }
    dirty_area = html::recti();
    return true;
}

} // namespace xgl
