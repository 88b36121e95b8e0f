#include "osx/popup.h"
#include "engine/xdomjs/runtime/hruntime.h"
#include "html/dom/element.h"
#include "osx/screens.h"
#include "osx/view.h"
#include "platform/desktop/backend.h"
#include "sdk/eom_passport.h"
#include "tool/value.h"

namespace osx {

namespace {

popup* popup_of(eom_asset_t* a) { return dynamic_cast<popup*>(html::iwindow::from_asset(a)); }

bool answer(VALUE* out, bool b) {
    if (out) *reinterpret_cast<tool::value*>(out) = tool::value(b);
    return true;
}

bool perform_move(eom_asset_t* a, UINT, VALUE*, VALUE* out) {
    popup* p = popup_of(a);
    return p && answer(out, p->perform_window_move());
}

bool perform_size(eom_asset_t* a, UINT argc, VALUE* argv, VALUE* out) {
    popup* p = popup_of(a);
    if (!p) return false;
    int edge = argc > 0 && argv ? reinterpret_cast<const tool::value*>(argv)->get_int(0) : 0;
    return answer(out, p->perform_window_size(edge));
}

} // namespace

popup::popup() = default;

popup::~popup() {
    if (win) win->detach();
}

eom_passport_t* popup::asset_get_passport() {
    // Built once: atoms live as long as the process.
    static eom_passport_t* made = [] {
        qjs::hruntime& rt = qjs::hruntime::current();
        static const eom_method_def_t methods[] = {
            {0, rt.symbol_of(tool::chars("performMove")), 0, &perform_move},
            {0, rt.symbol_of(tool::chars("performSize")), 1, &perform_size},
        };
        static eom_passport_t p = {0, rt.symbol_of(tool::chars("window")), nullptr, 0, methods, 2,
                                   nullptr, nullptr, nullptr};
        return &p;
    }();
    return made;
}

bool popup::show_at(const html::recti& r, bool transparent, desktop::window* owner) {
    frame = r;
    if (!win) {
        desktop::backend* b = desktop::current();
        desktop::window_spec spec;
        spec.client = r;
        spec.decorated = false;
        spec.popup = true;
        spec.keep_above = true;
        spec.rgba = transparent;
        spec.transient_for = owner;
        // A menu or a list to choose from closes on a press anywhere else;
        // a tooltip or an element moved out into a window of its own does not.
        spec.holds_pointer = is_popup_window() && mode != 3;
        tool::handle<desktop::window> w = b ? b->create_window(spec, this) : tool::handle<desktop::window>();
        if (!w) return false;
        win = w;
        set_native_handle(w.get());
    } else {
        win->set_frame(r);
    }
    win->show();
    return true;
}

void popup::dismiss() {
    if (tool::handle<desktop::window> w = win) w->close(true);
}

void popup::set_parent_window(html::iwindow* parent) {
    if (win) win->set_transient_for(mode == 3 ? nullptr : desktop_window_of(parent));
}

void popup::on_closed() {
    tool::handle<popup> self(this);
    if (win) win->detach();
    win = nullptr;
    set_native_handle(nullptr);
}

void popup::on_press_outside() {
    tool::handle<html::element> r(root());
    tool::handle<view> v(r ? dynamic_cast<view*>(r->pview()) : nullptr);
    if (!v) return;
    html::close_popups_apart_from(*v, nullptr);
    // The pointer is out of the window: what it last hovered there is left.
    v->pointer_left();
}

void popup::on_draw(void* ctx, const desktop::recti& dirty) { paint_window(ctx, dirty); }

bool popup::on_input(const desktop::input& in) {
    tool::handle<html::element> r(root());
    tool::handle<view> v(r ? dynamic_cast<view*>(r->pview()) : nullptr);
    if (!v || !win) return false;
    tool::handle<popup> self(this); // the view may close this popup while it handles the input
    // Where the keyboard follows the pointer, keys come to the popup under
    // it: they are the view's, as from its own window.
    if (in.kind == desktop::input::key_press || in.kind == desktop::input::key_release) {
        tool::handle<native_view> nv(v->native_view());
        return nv && nv->on_input(in);
    }
    const html::pointi shift = client_screen_pos() - v->client_screen_pos();
    return forward_pointer_input(*v, in, shift, clicks);
}

void popup::on_configure(bool, bool resized) {
    if (resized) on_size(client_dim());
}

html::pointi popup::screen_pos() { return win ? html::pointi(win->frame().s) : frame.s; }

html::pointi popup::client_screen_pos() { return win ? html::pointi(win->client_rect().s) : frame.s; }

html::pointi popup::cursor_pos() {
    if (!win) return html::pointi();
    html::pointi p = win->pointer(), c = client_screen_pos();
    return html::pointi(p.x - c.x, p.y - c.y);
}

html::sizei popup::client_dim() { return win ? html::sizei(win->client_rect().size()) : frame.size(); }

html::sizei popup::window_dim() { return win ? html::sizei(win->frame().size()) : frame.size(); }

void popup::invalidate(const html::recti&) {
    // The view asks in its own coordinates, where the root sits anywhere:
    // a popup is small, so it is drawn whole.
    const html::recti all(html::pointi(0, 0), client_dim());
    dirty_area |= all;
    if (win) win->invalidate(all);
}

void popup::update() {
    if (win) win->update();
}

html::recti popup::screen_workarea() { return osx_screen_workarea(html::recti(screen_pos(), window_dim())); }

bool popup::is_window_visible() { return win && win->is_visible(); }

float popup::backing_scale_factor() { return win ? float(win->scale()) : 1; }

} // namespace osx
