#include "osx/window.h"
#include "html/dom/document.h"
#include "html/dom/trust.h"
#include "html/dom/element.h"
#include "html/dom/selector_context.h"
#include "html/view/window_params.h"
#include "osx/application.h"
#include "osx/popup.h"
#include "osx/screens.h"
#include "osx/view.h"
#include "platform/desktop/backend.h"
#include "tool/hash_table.h"
#include "tool/mutex.h"
#include "xgl/window.h"

namespace osx {

view* (*create_window_processor)(const html::window_params& params) = [](const html::window_params& params) -> view* {
    return new xgl::window(params);
};

namespace {

// The live native views by address. Host threads look handles up, so it locks.
tool::mutex registry_guard;
tool::hash_table<unsigned long long, tool::handle<native_view>>& registry() {
    static auto* all = new tool::hash_table<unsigned long long, tool::handle<native_view>>(16);
    return *all;
}

unsigned long long key_of(const void* p) { return reinterpret_cast<unsigned long long>(p); }

void enrol(native_view* nv) {
    tool::critical_section cs(registry_guard);
    registry()(key_of(nv)) = nv;
}

void unenrol(native_view* nv) {
    tool::critical_section cs(registry_guard);
    registry().remove(key_of(nv));
}

} // namespace

native_view* find_native_view(void* native) {
    if (!native) return nullptr;
    tool::critical_section cs(registry_guard);
    tool::handle<native_view> nv;
    registry().find(key_of(native), nv);
    return nv.get();
}

desktop::window* desktop_window_of(html::iwindow* w) {
    if (auto* v = dynamic_cast<view*>(w)) return v->native_window();
    if (auto* p = dynamic_cast<popup*>(w)) return p->native_window();
    return nullptr;
}

view* osxview(void* native) {
    native_view* nv = find_native_view(native);
    return nv ? nv->engine() : nullptr;
}

tool::handle<view> osxview_held(void* native) {
    if (!native) return {};
    tool::critical_section cs(registry_guard);
    tool::handle<native_view> nv;
    registry().find(key_of(native), nv);
    return tool::handle<view>(nv ? nv->engine() : nullptr);
}

native_view::native_view(const html::recti& r, const html::window_params& params) : bounds(r) {
    app_factory(); // the first window makes the application
    hview = create_window_processor(params);
    enrol(this);
    if (hview) hview->set_native_handle(this);
}

native_view::~native_view() {
    if (tool::handle<view> v = std::move(hview)) {
        v->stop();
        v->set_native_handle(nullptr);
    }
    if (win) win->detach();
}

void native_view::attach_window(tool::handle<desktop::window> w) {
    win = std::move(w);
    if (!win || !hview) return;
    hview->gdk_window = win->native();
    hview->backing_scale = float(win->scale());
    hview->client_size = win->client_rect().size();
    if (html::is_set(hview->ime_state)) win->enable_ime(hview->ime_state == 1);
}

void native_view::replace_child(const html::recti& r, bool visible) {
    bool resized = r.size() != bounds.size();
    bounds = r;
    hidden = !visible;
    if (resized && hview) hview->on_size(hview->client_dim());
}

// ---- window notifications

void native_view::on_draw(void* ctx, const desktop::recti& dirty) {
    if (tool::handle<view> v = hview) v->paint_window(ctx, dirty);
}

bool native_view::on_close_request() {
    tool::handle<view> v = hview;
    return !v || v->ask_unload(v->doc(), 0);
}

void native_view::on_closed() {
    tool::handle<native_view> self(this);
    if (hview) hview->remember_place();
    unenrol(this); // first: no other thread reaches the view through the handle after this
    if (tool::handle<view> v = std::move(hview)) {
        v->stop();
        v->set_native_handle(nullptr);
    }
    if (win) win->detach();
    win = nullptr;
    if (is_main)
        if (application* a = application::instance) a->stop();
}

void native_view::on_focus(bool in) {
    tool::handle<view> v = hview;
    if (!v) return;
    if (in) {
        v->focus_state = 1;
        v->on_activate(1);
        v->on_focus(true);
    } else {
        v->on_focus(false);
        // Inactive before the view hears of it: the document root gives up
        // its owns-focus state only in an inactive window.
        v->focus_state = 0;
        v->on_activate(0);
    }
}

void native_view::on_state(unsigned old_state, unsigned new_state) {
    tool::handle<view> v = hview;
    auto gained = [&](unsigned bit) { return !(old_state & bit) && (new_state & bit); };
    auto lost = [&](unsigned bit) { return (old_state & bit) && !(new_state & bit); };
    auto notify = [&v] {
        if (v) v->on_window_state_changed();
    };
    using desktop::window_state;
    if (gained(window_state::minimized)) {
        if (state != 2) {
            saved_state = state;
            state = 2;
            notify();
        }
        return;
    }
    if (lost(window_state::minimized)) {
        state = saved_state;
        notify();
    }
    if (gained(window_state::fullscreen)) {
        saved_state = state;
        state = 5;
        notify();
    } else if (lost(window_state::fullscreen) && state != 1) {
        state = 1;
        notify();
    }
    if (new_state & (window_state::minimized | window_state::fullscreen)) return;
    if (gained(window_state::maximized) && state != 3) {
        state = 3;
        notify();
    } else if (lost(window_state::maximized) && state == 3) {
        state = 1;
        notify();
    }
}

void native_view::on_configure(bool moved, bool resized) {
    tool::handle<view> v = hview;
    if (!v) return;
    v->remember_place();
    if (resized) v->on_size(v->client_dim());
    if (moved) v->on_move();
}

void native_view::on_space_changed() {
    if (tool::handle<view> v = hview) v->on_space_changed();
}

void native_view::on_scale_changed() {
    tool::handle<view> v = hview;
    if (!v || !win) return;
    v->backing_scale = float(win->scale());
    // The view's resolution handler takes the new density (lengths, images,
    // the drawing device and its size) and tells the window's scripts.
    v->on_resolution_changed(v->physical_pixels_per_inch());
    v->media_changed();
}

// ---- creators

namespace {

html::recti primary_inset() {
    html::recti m(html::pointi(0, 0), osx_screen_dim());
    if (desktop::backend* b = desktop::current()) {
        tool::array<desktop::screen> screens = b->screens();
        if (screens.size() > 0) m = screens[0].monitor;
    }
    return html::recti(m.s.x + 100, m.s.y + 100, m.e.x - 100, m.e.y - 100);
}

desktop::backend* backend_for_windows() {
    app_factory(); // the application chooses the back end
    return desktop::current();
}

// Shows the view in a new window made with these settings; false (and the
// view stopped) when the back end cannot make one.
bool give_window(native_view* nv, desktop::window_spec spec) {
    desktop::backend* b = backend_for_windows();
    tool::handle<desktop::window> w = b ? b->create_window(spec, nv) : tool::handle<desktop::window>();
    if (!w) {
        nv->on_closed();
        return false;
    }
    nv->attach_window(w);
    return true;
}

} // namespace

native_view* create_window(unsigned flags, const html::recti* r) {
    // The first window makes the application object, which picks the back end
    // that knows the screens: without it the default frame fits no screen.
    if (!r && !(flags & 0x1)) backend_for_windows();
    html::recti client = r ? *r : primary_inset();
    html::window_params params(html::FRAME_WINDOW);
    if (flags & 0x400) params.option = 1;
    if (flags & 0x200) params.debug_mode = 1;
    if (flags & 0x80) params.main_window = 1;
    tool::handle<native_view> nv(new native_view(html::recti(html::pointi(0, 0), client.size()), params));
    view* v = nv->engine();
    if (!v) return nullptr;
    if (flags & 0x1) return nv.get(); // a bare view, not started

    v->set_resizeable((flags & 0x4) != 0);
    if (flags & 0x40) v->set_layered(true);
    nv->set_is_main((flags & 0x80) != 0);
    desktop::window_spec spec;
    spec.client = client;
    spec.decorated = (flags & 0x2) != 0;
    spec.resizable = (flags & 0x4) != 0;
    spec.utility = (flags & 0x100) != 0;
    spec.keep_above = (flags & 0x108) != 0;
    spec.rgba = (flags & 0x40) != 0;
    if (!give_window(nv.get(), spec)) return nullptr;
    v->start(params);
    return nv.get();
}

native_view* create_bare_view(const html::recti* r) {
    html::sizei size = r ? r->size() : html::sizei(400, 300);
    html::window_params params(html::HOSTED_VIEW);
    tool::handle<native_view> nv(new native_view(html::recti(html::pointi(0, 0), size), params));
    view* v = nv->engine();
    if (!v) return nullptr;
    v->start(html::window_params(html::HOSTED_VIEW));
    return nv.get();
}

tool::handle<view> create_frame(const html::window_params& params) {
    tool::handle<native_view> nv(new native_view(html::recti(0, 0, 300, 150), params));
    tool::handle<view> v(nv->engine());
    if (!v) return {};
    desktop::window_spec spec;
    spec.client = html::recti(0, 0, 300, 150);
    switch (params.window_type) {
    case html::POPUP_WINDOW:
        spec.popup = true;
        spec.decorated = false;
        spec.keep_above = true;
        break;
    case html::TOOL_WINDOW: spec.utility = true; break;
    case html::DIALOG_WINDOW:
        spec.resizable = false;
        spec.dialog = true;
        break;
    default: break;
    }
    // A dialog, and a window given an owner, stay above the owner: a click on
    // the owner does not hide them. The creator's window, an owner only by
    // default, is not kept under.
    if (!spec.popup && params.parent && (spec.dialog || !params.implicit_owner))
        if (auto* o = dynamic_cast<view*>(params.parent))
            if (desktop::window* owner = o->native_window()) spec.transient_for = owner;
    if (!give_window(nv.get(), spec)) return {};
    desktop::window* w = nv->window();
    tool::ustring title = params.caption;
    v->start(params);
    html::recti place = v->default_place(params);

    html::frame_attributes fa;
    if (html::document* d = v->doc()) {
        if (html::element* t = html::find_first(v.get(), d, u":root>head>title", false, false)) title = t->get_text(*v);
        v->required_frame_attributes(fa);
    }
    w->set_title(html::window_caption(v->doc(), title.chars()));
    v->set_frame_type(fa.frame_type == html::int_undefined ? 0 : fa.frame_type);
    // A script window is not resizeable unless its document asks for it.
    v->set_resizeable(html::is_set(fa.resizable));
    if (!html::is_set(v->placement_mark) && !place.is_empty()) {
        // A window in the system's frame was sized by its client area: it is
        // placed as that, so that a frame the window manager has not put
        // round it yet goes round it once it maps the window, instead of
        // into it.
        if (v->get_frame_type() == 0) {
            const html::recti dec = w->decoration();
            w->set_client(html::recti(place.s.x + dec.s.x, place.s.y + dec.s.y, place.e.x - dec.e.x, place.e.y - dec.e.y));
        } else
            w->set_frame(place);
        // An unmapped window reports no configure: the document takes the size now.
        v->on_size(v->client_dim());
    }
    return v;
}

} // namespace osx
