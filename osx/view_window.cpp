// The window half of the platform view: geometry, window state, title, icon,
// closing, drawing and the platform's media variables. Every operation goes
// to the native view's desktop window; a view that no native view carries
// answers from its own record, and a bare view from its place in the host.
#include <algorithm>
#include <cmath>
#include "gool/bitmap.h"
#include "gool/image.h"
#include "osx/desktop_pixels.h"
#include "osx/screens.h"
#include "osx/view.h"
#include "osx/window.h"
#include "platform/desktop/backend.h"
#include "platform/desktop/window.h"
#include "tool/environment.h"
#include "tool/value.h"

namespace osx {

// The handle is looked up in the registry on each call, so the answer is null once on_closed has
// taken the native view out. `class` is needed because this method's name hides the type's.
class native_view* view::native_view() const { return find_native_view(native_handle()); }

// Null both without a native view and for a bare native view that has no window; most methods
// below branch on this and then fall back to recorded values.
desktop::window* view::native_window() const {
    class native_view* nv = native_view();
    return nv ? nv->window() : nullptr;
}

// ---- geometry

html::pointi view::screen_pos() {
    // The outer corner, frame included. After closing, the frame kept by remember_place answers; a
    // view that never had one gives its client corner.
    if (desktop::window* w = native_window()) return w->frame().s;
    if (!last_frame.is_empty()) return last_frame.s;
    return client_screen_pos();
}

// native_view calls this on each configure, and in on_closed before it leaves the registry: after
// that native_window() is null and nothing could be recorded.
void view::remember_place() {
    desktop::window* w = native_window();
    if (!w) return;
    // A closed window answers the place it had as it closed, or none.
    const html::recti c = w->client_rect();
    // An empty rectangle would wipe the last good place, so the earlier record stays.
    if (c.is_empty()) return;
    // Two records: `last_frame` is the whole window with its decoration, `frame` the client area
    // alone.
    last_frame = w->frame();
    frame = c;
}

// Asks the window first, then the bounds a host gave a bare view, then the view's own record.
// client_dim goes the same way, so position and size come from one source.
html::pointi view::client_screen_pos() {
    if (desktop::window* w = native_window()) return w->client_rect().s;
    if (class native_view* nv = native_view()) return nv->bounds.s;
    return frame.s;
}

html::pointi view::cursor_pos() {
    desktop::window* w = native_window();
    if (!w) return html::pointi();
    // Both points are on the screen; the difference is in client coordinates. A pointer at (800,
    // 600) over a client area at (100, 150) gives (700, 450).
    html::pointi p = w->pointer(), c = client_screen_pos();
    return html::pointi(p.x - c.x, p.y - c.y);
}

html::sizei view::client_dim() {
    if (desktop::window* w = native_window()) return w->client_rect().size();
    if (class native_view* nv = native_view()) return nv->bounds.size();
    return frame.size();
}

html::sizei view::window_dim() {
    if (desktop::window* w = native_window()) return w->frame().size();
    if (!last_frame.is_empty()) return last_frame.size();
    return client_dim();
}

void view::invalidate(const html::recti& r) {
    desktop::window* w = native_window();
    if (!w) {
        // With no window to repaint, the area is added to what is already waiting in `dirty_area`.
        dirty_area |= r;
        return;
    }
    w->invalidate(r);
    if (rendering) refresh_later(r);
}

void view::update() {
    if (desktop::window* w = native_window()) w->update();
}

html::recti view::screen_workarea() {
    if (desktop::window* w = native_window()) return osx_screen_workarea(w->frame());
    // Without a window the work area is found from the rectangle the view fills on the screen.
    return osx_screen_workarea(html::recti(client_screen_pos(), client_dim()));
}

bool view::is_window_visible() {
    if (desktop::window* w = native_window()) return w->is_visible();
    class native_view* nv = native_view();
    // A view with no native view counts as visible; a bare one follows the flag that replace_child
    // sets.
    return !nv || !nv->hidden;
}

bool view::is_at_position(html::pointi p) {
    desktop::window* w = native_window();
    // With no window there is nothing to test against, and the answer is yes.
    if (!w || w->is_at(p)) return true;
    // A window it owns (a dialog, a tool window) counts as this one, and so
    // does a popup showing part of its document.
    for (const tool::handle<html::view>& o : owned_windows())
        if (auto* ov = dynamic_cast<view*>(o.get()); ov && ov->native_window() && ov->native_window()->is_at(p))
            return true;
    for (const auto& pw : popup_windows)
        if (desktop::window* dw = desktop_window_of(pw.get()); dw && dw->is_at(p)) return true;
    return false;
}

// ---- window

html::recti view::window_decoration() {
    desktop::window* w = native_window();
    return w ? html::recti(w->decoration()) : html::recti();
}

bool view::move_window(const html::recti& r, bool client) {
    // create_frame reads this mark after starting the view: a window that was moved while its
    // document loaded keeps that place instead of getting the default one.
    placement_mark = 1;
    desktop::window* w = native_window();
    // `client` tells whether `r` is the client area or the window with its frame. Without a window
    // `r` becomes the record that client_dim reads just below.
    if (w && client) w->set_client(r);
    else if (w) w->set_frame(r);
    else frame = r;
    // An unmapped window reports no configure, so the document is told its size here. This happens
    // without a window too, though the result is then false.
    on_size(client_dim());
    return w != nullptr;
}

tool::ustring view::get_window_title() {
    desktop::window* w = native_window();
    return w ? w->title() : tool::ustring();
}

bool view::set_window_title(tool::wchars text) {
    desktop::window* w = native_window();
    if (!w) return false;
    w->set_title(text);
    return true;
}

// 0 is no window, 1 normal, 2 minimized, 3 maximized, 4 hidden, 5 full screen. The order decides
// when several hold: a window both maximized and full screen answers 5, and a minimized one
// answers 2 before its visibility is asked.
int view::get_window_state() {
    desktop::window* w = native_window();
    if (!w) return 0;
    unsigned s = w->state();
    if (s & desktop::window_state::minimized) return 2;
    if (!w->is_visible()) return 4;
    if (s & desktop::window_state::fullscreen) return 5;
    if (s & desktop::window_state::maximized) return 3;
    return 1;
}

bool view::set_window_state(int to) {
    // Held, as the calls below may lead to the window being closed and let go by its native view.
    tool::handle<desktop::window> w(native_window());
    if (!w) return false;
    int now = get_window_state();
    if (to == now) return false;
    switch (to) {
    case 2: w->minimize(true); break;
    case 3:
        // Only a normal window's frame is worth going back to; coming from full screen or
        // minimized, the earlier rectangle is kept.
        if (now == 1) restore_rect = w->frame();
        w->maximize(true);
        w->show();
        break;
    case 4: w->hide(); break;
    case 5: w->set_fullscreen(true); break;
    default: {
        // The bits are read once and each is undone on its own, so a window that is both full
        // screen and maximized loses both. State 1 arrives here, as does any value without a case.
        unsigned s = w->state();
        if (s & desktop::window_state::minimized) w->minimize(false);
        if (s & desktop::window_state::fullscreen) w->set_fullscreen(false);
        if (s & desktop::window_state::maximized) {
            w->maximize(false);
            // The frame goes back only after the maximized state is dropped. With no rectangle
            // saved, the size is left as maximize(false) makes it.
            if (!restore_rect.is_empty()) w->set_frame(restore_rect);
        }
        w->show();
        break;
    }
    }
    return true;
}

bool view::set_icon(gool::image* img) {
    if (!img) {
        // No image: the window goes back to having none.
        icon = nullptr;
        if (desktop::window* w = native_window()) w->set_icon(nullptr);
        return true;
    }
    tool::handle<gool::bitmap> bmp = img->get_bitmap(nullptr, gool::sizei(256, 256));
    // An image that gives no bitmap leaves the present icon in place.
    if (!bmp) return false;
    icon = img;
    if (desktop::window* w = native_window()) {
        const desktop::pixel_buffer px = pixels_of(bmp.get());
        w->set_icon(&px);
    }
    return true;
}

void view::set_resizeable(bool on) {
    qjs::xview::set_resizeable(on);
    if (desktop::window* w = native_window()) w->set_resizable(on);
}

bool view::activate(bool bring_to_front) {
    desktop::window* w = native_window();
    if (!w) return false;
    if (bring_to_front) w->activate();
    else w->show();
    return true;
}

bool view::set_focus(html::element* el, int cause, bool force) {
    // Focusing an element brings its window forward, unless `force` is set. A disabled view, such
    // as the owner during show_modal, must not come up over the modal window; a hidden one is not
    // brought up either.
    if (!force && el && is_enabled() && !is_active() && is_window_visible()) activate(true);
    return html::view::set_focus(el, cause, force);
}

void view::enable_ime(bool on) {
    // Recorded even without a window: attach_window applies the setting when one arrives.
    ime_state = on ? 1 : 0;
    if (desktop::window* w = native_window()) w->enable_ime(on);
}

// ---- window behaviours

bool view::set_frame_type(int type) {
    // These kinds have no frame of their own to change, so they are turned down before the base
    // class records the type.
    switch (window_type) {
    case 0:
    case html::TOOLTIP_WINDOW:
    case html::HOSTED_VIEW:
    case html::PRINT_TARGET: return false;
    default: break;
    }
    html::view::set_frame_type(type);
    // X11 has no title bar to draw under: every custom frame is undecorated;
    // only a transparent one asks for a visual with alpha. Shadows are the
    // compositor's.
    if (desktop::window* w = native_window()) {
        w->set_decorated(type == 0);
        // If the window can't be made transparent, it stays undecorated and the view is not marked
        // as layered.
        if (type == 1 && !is_layered() && w->set_transparent(true)) {
            set_layered(true);
            // Remembers that the layering came from the frame type. A view that was layered
            // already, as with create_window's flag 0x40, never sets this, so a later change of
            // frame leaves its layering alone.
            transparent_frame = true;
        } else if (type != 1 && transparent_frame) {
            set_layered(false); // the visual keeps its alpha: frames are drawn opaque
            transparent_frame = false;
        }
    }
    return true;
}

bool view::perform_window_move() {
    desktop::window* w = native_window();
    // A move can begin only while the view is handling an event.
    return w && current_event && w->begin_move();
}

int view::dblclick_timeout() {
    desktop::backend* b = desktop::current();
    return b ? int(b->desktop_settings().double_click_ms) : html::view::dblclick_timeout();
}

void view::push_size_hints() {
    // No ratio is kept as infinity but handed to the window as 0.
    if (desktop::window* w = native_window()) w->set_size_hints(min_size, max_size, std::isfinite(ratio) ? ratio : 0);
}

void view::aspect_ratio(float r) {
    // Zero, negative and NaN all mean no ratio.
    ratio = std::isfinite(r) && r > 0 ? r : __builtin_inff();
    push_size_hints();
}

void view::set_min_size(html::sizei sz) {
    // Negative sizes become 0, which stands for no limit on that side when get_min_size reads it.
    min_size = html::sizei(std::max(sz.x, 0), std::max(sz.y, 0));
    push_size_hints();
}

void view::set_max_size(html::sizei sz) {
    max_size = html::sizei(std::max(sz.x, 0), std::max(sz.y, 0));
    push_size_hints();
}

bool view::get_min_size(html::sizei& out) {
    // A limit is reported only when both sides have one: after set_min_size with 200 by 0 the
    // window still gets that hint, but this answers false.
    if (min_size.x == 0 || min_size.y == 0) return false;
    out = min_size;
    return true;
}

bool view::get_max_size(html::sizei& out) {
    if (max_size.x == 0 || max_size.y == 0) return false;
    out = max_size;
    return true;
}

bool view::set_topmost(bool on) {
    // The wish is recorded in any case; the result tells whether there was a window to apply it
    // to.
    topmost = on;
    desktop::window* w = native_window();
    if (w) w->set_keep_above(on);
    return w != nullptr;
}

bool view::set_minimizable(bool on) {
    minimizable = on;
    // set_functions takes both settings at once, so the other one is passed again unchanged.
    if (desktop::window* w = native_window()) w->set_functions(minimizable, maximizable);
    return true;
}

bool view::set_maximizable(bool on) {
    maximizable = on;
    if (desktop::window* w = native_window()) w->set_functions(minimizable, maximizable);
    return true;
}

bool view::request_attention(int mode) {
    desktop::window* w = native_window();
    // An earlier request is withdrawn first, whatever the new mode. Modes 1 and 2 then set the
    // same urgent mark, and any other mode just clears it.
    if (attention != html::int_undefined) {
        if (w) w->set_urgent(false);
        attention = html::int_undefined;
    }
    if (mode == 1 || mode == 2) {
        if (w) w->set_urgent(true);
        attention = mode;
    }
    return true;
}

bool view::set_blurbehind(uint32_t code) {
    // An unchanged code returns early, which spares the view a rebuild of the media variables and
    // a notification.
    if (code == blur_behind) return true;
    blur_behind = code;
    media_changed();
    return true;
}

html::recti view::screen_workarea_at(int index) {
    html::screen_info si;
    // An unknown index falls back to screen 0, and failing that to the work area around this view.
    if (html::get_screen_info(index, si) || html::get_screen_info(0, si)) return si.workarea;
    return screen_workarea();
}

// ---- drawing

int view::cached_window_state() const {
    // The state native_view::on_state last recorded from the window's notifications, without
    // asking the window as get_window_state does.
    class native_view* nv = native_view();
    return nv ? nv->state : 0;
}

// ---- media variables

namespace {

// Lengths are passed in thousandths of the unit: px(300) hands over 300000.
tool::value px(int n) { return tool::value::make_length(n * 1000, tool::value::PX); }

} // namespace

void view::init_media_vars() {
    // The base class fills its variables first, so that the values set below replace any of the
    // same name.
    qjs::xview::init_media_vars();
    html::media_variables& mv = media_vars;
    auto set = [&mv](const char* name, tool::value v) { mv[tool::string(name)] = std::move(v); };

    gool::sizei screen = osx_screen_dim();
    const int W = screen.x, H = screen.y;
    gool::sizei ppi = pixels_per_inch();
    // These stand when there is no back end or it lists no screen. Depth and physical size come
    // from the first screen alone.
    int bits = 24, mw = 0, mh = 0, monitors = 0;
    bool dark = false;
    if (desktop::backend* b = desktop::current()) {
        tool::array<desktop::screen> all = b->screens();
        monitors = all.size();
        if (monitors > 0) {
            bits = all[0].depth;
            mw = all[0].width_mm;
            mh = all[0].height_mm;
        }
        dark = b->desktop_settings().dark_theme;
    }
    int cx = 0, cy = 0;
    // Dots per centimetre from the physical size: 1920 pixels over 480 mm is 40. A screen that
    // reports no size would divide by zero, so the value then comes from the dots per inch: 96 *
    // 100 / 254 = 37.
    if (mw > 0 && mh > 0) {
        cx = W * 10 / mw;
        cy = H * 10 / mh;
    } else {
        cx = ppi.x * 100 / 254;
        cy = ppi.y * 100 / 254;
    }
    // Before there is a native view the whole screen stands in for the client area.
    html::sizei client = native_view() ? client_dim() : html::sizei(W, H);

    set("width", px(client.x));
    set("height", px(client.y));
    set("min-width", px(0));
    set("min-height", px(0));
    set("max-width", px(W));
    set("max-height", px(H));
    set("aspect-ratio", tool::value(client.y ? double(client.x) / double(client.y) : 0.0));
    set("monitors", tool::value(monitors));
    set("device-width", px(W));
    set("device-height", px(H));
    set("device-aspect-ratio", tool::value(H ? double(W) / double(H) : 0.0));
    set("orientation-portrait", tool::value(W < H));
    set("orientation-landscape", tool::value(H < W));
    set("color", tool::value(bits));
    set("color-index", tool::value(bits > 0 && bits < 31 ? 1 << bits : -1));
    // The exact name is set only when both axes agree; otherwise just the lower and upper bounds
    // are. The bounds are taken with min and max, so the order of the axes doesn't matter.
    auto resolution = [&set](const char* exact, const char* lo, const char* hi, int a, int b) {
        if (a == b) set(exact, tool::value(a));
        set(lo, tool::value(std::min(a, b)));
        set(hi, tool::value(std::max(a, b)));
    };
    resolution("resolution", "min-resolution", "max-resolution", ppi.x, ppi.y);
    resolution("resolution-dpcm", "min-resolution-dpcm", "max-resolution-dpcm", cx, cy);
    for (const char* name : {"high-contrast", "contrast-screen", "has-pen", "has-mouse", "has-mouse-wheel",
                             "has-horizontal-mouse-wheel", "screen-reader", "slow-machine"})
        set(name, tool::value(false));
    set("engine", tool::value(tool::string("ostrel"), 0));
    set("engine-version-minor", tool::value(25));
    set("engine-version-major", tool::value(5));
    set("ostrel", tool::value(5));
    set("os", tool::value(tool::string(tool::environment::get_os_version_name()), 0));
    set("platform", tool::value(tool::string("Linux"), 0));
    set("composition-supported", tool::value(true));
    set("on-glass", tool::value(is_layered()));
    set("graphics-layer", tool::value(graphics_caps()));
    set("ui-ambience", tool::value(tool::string(dark ? "dark" : "light"), 0));
    set("ui-blurbehind", tool::value(false));
}

// The variables are rebuilt before the notification, so whoever reacts to it reads the new values.
// on_scale_changed calls this after `backing_scale` has been updated.
void view::media_changed() {
    init_media_vars();
    notify_media_change();
}

} // namespace osx
