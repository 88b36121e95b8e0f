/*
 * Connects a view to the GLib main loop and to the desktop back end: timers, idle work, delayed
 * redraws, closing, hot keys and the tray icon. Callbacks are given the native handle or a record
 * holding it, not the view's address, and look the view up through live, so one that comes too
 * late finds nothing. Each running platform timer holds a reference to the view, which set_timer
 * with 0 ms or stop_timers gives back. The view is therefore freed only after its timers are
 * stopped, which stop does along with releasing everything else.
 */
#include "osx/view.h"
#include <glib.h>
#include <algorithm>
#include <cstdlib>
#include "gool/bitmap.h"
#include "gool/cursor.h"
#include "gool/image.h"
#include "html/dom/element.h"
#include "html/view/event.h"
#include "osx/application.h"
#include "osx/desktop_pixels.h"
#include "osx/screens.h"
#include "platform/desktop/backend.h"
#include "platform/cairo/image.h"
#include "platform/desktop/window.h"
#include "tool/functor.h"
#include "tool/value.h"

namespace osx {

namespace {

int timer_fired(void* native) {
    // The source being dispatched identifies the timer, since all timers share this callback. A
    // handler that stops its timer destroys the source, and GLib then ignores G_SOURCE_CONTINUE.
    if (tool::handle<view> v = view::live(native)) v->handle_timer(g_main_current_source());
    return G_SOURCE_CONTINUE;
}

int idle_fired(void* native) {
    tool::handle<view> v = view::live(native);
    if (!v) return G_SOURCE_CONTINUE;
    // A true answer from on_idle means that no work is left. stop_request_idle still checks the
    // queue itself before it lets the source go.
    if (!v->native_handle() || v->on_idle()) v->stop_request_idle();
    else application::wake(); // work is left: the next turn comes at once
    return G_SOURCE_CONTINUE;
}

// The redraw after an invalidation made while painting.
int refresh_fired(void* native) {
    if (tool::handle<view> v = view::live(native)) {
        // The pending source and area are cleared before the redraw, so an invalidation made
        // during it can schedule a new one. Only the reference is dropped here; returning
        // G_SOURCE_REMOVE makes GLib destroy the source.
        if (GSource* s = static_cast<GSource*>(std::exchange(v->refresh_pending, nullptr))) g_source_unref(s);
        v->refresh_rect(std::exchange(v->refresh_area, html::recti()));
    }
    return G_SOURCE_REMOVE;
}

void destroy_source(void* s) {
    if (!s) return;
    GSource* src = static_cast<GSource*>(s);
    // Destroying detaches the source from its main context; the unref then gives back the
    // reference held since its creation. Both are needed, and null is accepted so callers can pass
    // an exchanged member directly.
    g_source_destroy(src);
    g_source_unref(src);
}

} // namespace

// The lock covers only the lookup. The handle taken under it keeps the view alive for the caller,
// and a view of another class gives null.
tool::handle<view> view::live(void* native) {
    tool::handle<html::view> v;
    {
        tool::critical_section cs(html::view::all_guard);
        html::view::all.find(reinterpret_cast<unsigned long long>(native), v);
    }
    return tool::handle<view>(dynamic_cast<view*>(v.get()));
}

void view::refresh_later(const html::recti& area) {
    // An empty area stands for the whole window, and stays so.
    if (!refresh_pending) refresh_area = area;
    else if (area.is_empty()) refresh_area = area;
    else if (!refresh_area.is_empty()) refresh_area |= area;
    // Later calls before the redraw only widen the area: two invalidations within one frame_ms
    // give one redraw of their union, and one empty area among them makes it the whole window.
    if (refresh_pending) return;
    GSource* s = g_timeout_source_new(frame_ms);
    g_source_set_callback(s, refresh_fired, native_handle(), nullptr);
    g_source_attach(s, g_main_context_default());
    refresh_pending = s;
}

timer_def::~timer_def() { cancel(); }

void timer_def::cancel() { destroy_source(std::exchange(source, nullptr)); }

view::view() { init_media_vars(); }

view::view(const html::window_params& params) : qjs::xview(params) { init_media_vars(); }

view::~view() {
    void* idle = nullptr;
    {
        tool::critical_section cs(guard);
        idle = std::exchange(idle_source, nullptr);
    }
    // The idle source is taken under the guard but destroyed outside it, so that no GLib call is
    // made with the lock held.
    destroy_source(idle);
    destroy_source(std::exchange(refresh_pending, nullptr));
    // Running timers hold the view: by now stop_timers has emptied the list.
    timers_head = nullptr;
}

void* view::create_platform_timer(uint32_t ms, int (*callback)(void*)) {
    GSource* s = g_timeout_source_new(ms);
    if (!s) return nullptr;
    g_source_set_callback(s, reinterpret_cast<GSourceFunc>(callback), native_handle(), nullptr);
    g_source_attach(s, g_main_context_default());
    // The caller owns the reference returned here and must end the timer with destroy_source.
    return s;
}

// ---- timers

void view::set_timer(uint64_t id, uint32_t ms, uint64_t&) {
    if (ms > 0 && quiet_watch) return;
    if (ms > 0) {
        void* source = create_platform_timer(ms, timer_fired);
        if (!source) {
            debug_printf(0, 1, "cannot create a timer of %u ms\n", unsigned(ms));
            return;
        }
        tool::handle<timer_def> t(new timer_def());
        t->source = source;
        t->id = id;
        t->next = timers_head;
        timers_head = t;
        add_ref(); // the running timer holds the view
        return;
    }
    // With 0 ms the timer is stopped. One call removes one record, the most recently started with
    // this id, and gives back the one reference taken for it. That release may be the last, so
    // nothing of the view is touched after it.
    tool::handle<timer_def> prev;
    for (tool::handle<timer_def> t = timers_head; t; prev = t, t = t->next) {
        if (t->id != id) continue;
        if (prev) prev->next = t->next;
        else timers_head = t->next;
        t->next = nullptr;
        t->cancel();
        release();
        return;
    }
}

void view::handle_timer(void* source) {
    tool::handle<timer_def> t = timers_head;
    while (t && t->source != source) t = t->next;
    if (!t) return; // stopped meanwhile
    // `t` and `self` are held: a timer stopped by its own handler, even the
    // view's last one, is freed only once the handler returned.
    tool::handle<view> self(this);
    if (t->id == frame_timer_id) animation_step();
    else fire_due_timers(t->id);
    // The polling watch ends once the pointer is back over a window that
    // will report its leaving.
    if (t->id == pointer_watch && t->source && pointer_watch_running())
        if (desktop::window* w = native_window(); w && w->reports_pointer_leave() && w->is_at(w->pointer())) {
            uint64_t unused = 0;
            set_timer(t->id, 0, unused);
        }
}

// Runs the handlers of every timer due by now, not just the one that fired, in order of their due
// time. The wrapped comparison holds across the tick counter's overflow: 0xFFFFFFF0 is before
// 0x10, as the signed difference is −32.
void view::fire_due_timers(uint64_t fired) {
    // Ticks wrap round: compare by the signed difference.
    auto before = [](uint32_t a, uint32_t b) { return int32_t(a - b) < 0; };
    // GLib may fire a little before the recorded due time. If the tick is 1000 and the fired timer
    // is due at 1005, the limit becomes 1005, and another one due at 1003 runs before it.
    uint32_t until = get_ticks();
    for (const html::timer_def& x : timers)
        if (x.uid == fired && before(until, x.due)) until = x.due;
    struct due_timer {
        uint32_t due;
        uint64_t uid;
    };
    // The due timers are copied out before any handler runs, because handlers may change the list
    // being walked here.
    tool::array<due_timer> due;
    for (const html::timer_def& x : timers) {
        if (x.uid != fired && before(until, x.due)) continue;
        bool running = false; // a quiet pointer watch has no source and stays quiet
        for (timer_def* p = timers_head.get(); p && !running; p = p->next.get()) running = p->id == x.uid;
        if (running) due.push({x.due, x.uid});
    }
    if (due.is_empty()) { // not one of the view's timer records
        on_timer(fired);
        return;
    }
    std::sort(due.begin(), due.end(), [&](const due_timer& a, const due_timer& b) {
        return a.due != b.due ? before(a.due, b.due) : a.uid < b.uid;
    });
    // Each handler may stop or start timers: a uid gone meanwhile does nothing.
    for (const due_timer& d : due) {
        if (timer_slice_spent()) break; // those left stay due
        on_timer(d.uid);
    }
}

html::timer_def* view::start_timer(html::element* el, uint32_t ms, uint64_t id, html::TIMER_KIND kind) {
    if (el || kind != html::TIMER_INTERNAL || id != pointer_watch_id) return qjs::xview::start_timer(el, ms, id, kind);
    // A pointer that is not over the window now (held by a capture outside
    // it, or over a popup) will not be reported leaving: that watch polls.
    desktop::window* w = native_window();
    // While this flag is set, set_timer returns without making a source, so the base class keeps
    // its timer record but nothing polls. The flag must cover only this one call, or other timers
    // would stay silent too.
    quiet_watch = w && w->reports_pointer_leave() && w->is_at(w->pointer());
    html::timer_def* t = qjs::xview::start_timer(el, ms, id, kind);
    quiet_watch = false;
    pointer_watch = t ? t->uid : 0;
    pointer_watch_ms = ms;
    return t;
}

// Looks in the engine's timer records, not in timers_head, so a quiet watch without a source
// counts as running too.
bool view::pointer_watch_running() const {
    if (!pointer_watch) return false;
    for (const html::timer_def& t : timers)
        if (t.uid == pointer_watch) return true;
    return false;
}

// Runs the watch's handler at once when the window reports the leaving. If the handler keeps the
// watch and it has no source yet, it goes on by polling at the period saved in start_timer.
void view::pointer_left() {
    if (!pointer_watch_running()) return;
    tool::handle<view> self(this);
    on_timer(pointer_watch);
    if (pointer_watch_running() && timer_ids().index_of(pointer_watch) < 0) {
        uint64_t unused = 0;
        set_timer(pointer_watch, pointer_watch_ms, unused);
    }
}

void view::stop_timers() {
    // The list is detached first, so a lookup made meanwhile finds no timers. Each release matches
    // one add_ref in set_timer, and `self` keeps the view alive until the loop is done.
    tool::handle<timer_def> t = std::move(timers_head);
    tool::handle<view> self(this);
    while (t) {
        t->cancel();
        tool::handle<timer_def> next = std::move(t->next);
        t = std::move(next);
        release();
    }
}

tool::array<uint64_t> view::timer_ids() const {
    tool::array<uint64_t> ids;
    for (timer_def* t = timers_head.get(); t; t = t->next.get()) ids.push(t->id);
    return ids;
}

bool view::request_animation_frame() {
    if (!html::view::request_animation_frame()) return false;
    // set_timer does not check for duplicates: without this test each request would add another
    // frame timer and another reference.
    if (timer_ids().index_of(frame_timer_id) < 0) {
        uint64_t unused = 0;
        set_timer(frame_timer_id, frame_ms, unused);
    }
    return true;
}

void view::animation_step() {
    // Cleared before the tick, so that a request made during it shows afterwards and keeps the
    // timer running.
    animation_frame_requested = false;
    on_animation_tick();
    if (animation_frame_requested) return;
    uint64_t unused = 0;
    set_timer(frame_timer_id, 0, unused); // nothing asked for another frame
}

// ---- idle

void view::do_request_idle() {
    tool::critical_section cs(guard);
    if (!idle_source) idle_source = create_platform_timer(frame_ms, idle_fired);
}

void view::stop_request_idle() {
    // Asked before the lock: the task queue's lock must never be taken under
    // the view's.
    bool keep = !html::is_set(stopped) && items_in_idle_queue() > 0;
    void* gone = nullptr;
    {
        tool::critical_section cs(guard);
        // Before the view is stopped, queued idle items keep the source alive; once it is stopped,
        // the source goes whatever the queue holds.
        if (keep) return;
        gone = std::exchange(idle_source, nullptr);
    }
    destroy_source(gone);
}

void* view::idle_timer() const {
    tool::critical_section cs(guard);
    return idle_source;
}

// ---- metrics and resolution

int view::get_window_metrics(int which) const {
    using v = tool::value;
    // The scrollbar, small icon and border values equal those of gool::theme_osx, so a change must
    // be made in both places.
    switch (which) {
    case v::SYSTEM_SCROLLBAR_HEIGHT:
    case v::SYSTEM_SCROLLBAR_WIDTH: return 16;
    case v::SYSTEM_SMALL_ICON_HEIGHT:
    case v::SYSTEM_SMALL_ICON_WIDTH: return 18;
    case v::SYSTEM_BORDER_WIDTH: return 1;
    case v::SYSTEM_BORDER_3D_WIDTH: return 2;
    case v::WINDOW_CAPTION_HEIGHT: return 22;
    case v::WINDOW_BUTTON_HEIGHT:
    case v::WINDOW_BUTTON_WIDTH: return 20;
    case v::WINDOW_FRAME_WIDTH: return 0;
    default: return 10;
    }
}

gool::sizei view::physical_pixels_per_inch() const { return osx_physical_pixels_per_inch(backing_scale); }

// ---- closing

bool view::ask_close_window() {
    if (closing) return false;
    tool::handle<view> self(this);
    // The question is posted rather than asked here, and the functor's handle keeps the view alive
    // until it has run.
    return post(new tool::void_function_functor([self] { self->rq_close_window(); }), true);
}

void view::rq_close_window() {
    if (html::is_set(animating)) return;
    uint8_t was = closing;
    closing = 1;
    if (ask_unload(doc(), 0)) close_window();
    // This writes to the view after close_window, so the caller must hold a handle, as the functor
    // in ask_close_window does. Restoring the value lets the user be asked again after refusing to
    // close.
    closing = was;
}

bool view::close_window() {
    void* native = native_handle();
    if (!native) return false;
    tool::handle<view> self(this);
    if (desktop::window* w = native_window()) {
        // Keeps the window object alive through its own close, which unbinds it from the view.
        tool::handle<desktop::window> hold(w);
        w->close(true); // the native view stops and unbinds the view
        return true;
    }
    stop();
    set_native_handle(nullptr);
    return true;
}

// ---- hot keys

namespace {

// X11's modifier masks of the engine's bits.
unsigned x11_modifiers(unsigned engine) {
    // Bits without a counterpart here are dropped: 0x5 gives control and alt, 0x8 alone gives 0.
    unsigned m = 0;
    if (engine & 0x1) m |= desktop::input::control;
    if (engine & 0x2) m |= desktop::input::shift;
    if (engine & 0x4) m |= desktop::input::alt;
    if (engine & 0x10) m |= desktop::input::mod4;
    return m;
}

// The X11 key code the key table maps to the engine code; 0 for none.
unsigned x11_keycode(unsigned engine) {
    // X11 key codes start at 8. If several map to the same engine code, the lowest is taken.
    for (unsigned i = 8; i < 256; ++i)
        if (html::event_key::keycodes[i] == int(engine)) return i;
    return 0;
}

} // namespace

bool view::register_hot_key(uint64_t id, unsigned key, unsigned modifiers, tool::resource* action) {
    if (key >= 512 || key == 0) return false;
    const unsigned code = x11_keycode(key);
    desktop::backend* b = desktop::current();
    if (!code || !b) return false;
    // An earlier key under this id is released only after the new one has passed the checks above,
    // so an unknown key leaves it in place.
    unregister_hot_key(id);
    tool::handle<hot_key> k(new hot_key());
    k->keycode = code;
    k->modifiers = x11_modifiers(modifiers);
    k->id = id;
    k->native = native_handle();
    k->action = action;
    // The back end gets a bare pointer to the record. The handle in hot_keys keeps it alive, so
    // the key must be ungrabbed before its entry is removed, as unregister_hot_key does.
    if (!b->grab_key(k->keycode, k->modifiers, &view::hot_key_pressed, k.get())) return false;
    hot_keys(id) = k;
    return true;
}

bool view::unregister_hot_key(uint64_t id) {
    tool::handle<hot_key> k;
    if (!hot_keys.find(id, k)) return false;
    if (k)
        if (desktop::backend* b = desktop::current()) b->ungrab_key(k->keycode, k->modifiers);
    return hot_keys.remove(id);
}

void view::release_hot_keys() {
    // The ids are collected first because unregister_hot_key removes entries from the map being
    // walked.
    tool::array<uint64_t> ids;
    hot_keys.each([&ids](const unsigned long long& id, const tool::handle<hot_key>&) { ids.push(id); });
    for (uint64_t id : ids) unregister_hot_key(id);
}

void view::hot_key_pressed(void* record) {
    auto* k = static_cast<hot_key*>(record);
    if (tool::handle<view> v = live(k->native)) v->on_hot_key(k->id);
}

bool view::has_hot_key(uint64_t id) const { return hot_keys.exists(id); }

void view::on_hot_key(uint64_t id) {
    tool::handle<hot_key> k;
    if (!hot_keys.find(id, k) || !k) return;
    // Held separately, since the handler may unregister this very key. A key whose handler answers
    // false is unregistered.
    tool::handle<tool::resource> action = k->action;
    if (!handle_hotkey(id, action.get())) unregister_hot_key(id);
}

// ---- tray icon

void view::tray_clicked(void* native, desktop::pointi at, unsigned buttons, int clicks) {
    // Only the main button's clicks count; the others open nothing here.
    if (buttons != 1) return;
    if (tool::handle<view> v = live(native)) v->trayicon_notify(at, buttons, clicks == 2 ? 5 : 0xFF);
}

bool view::trayicon_setup(const tray_icon_params& p) {
    desktop::backend* b = desktop::current();
    if (!tray) {
        if (!b) return false;
        tray = b->create_tray_icon(&view::tray_clicked, native_handle());
        if (!tray) return false;
    }
    tool::handle<gool::bitmap> bmp;
    if (p.image) {
        desktop::recti at;
        // The picture is made at the size the icon has in the tray, or at 24 × 24 while no place
        // is known.
        const desktop::sizei size = tray->place(at) && !at.is_empty() ? at.size() : desktop::sizei(24, 24);
        bmp = p.image->get_bitmap(nullptr, gool::sizei(std::abs(size.x), std::abs(size.y)));
        if (!bmp) return false;
    }
    const desktop::pixel_buffer px = pixels_of(bmp.get());
    return tray->set(bmp ? &px : nullptr, p.text.chars());
}

bool view::trayicon_remove() { return std::exchange(tray, nullptr) != nullptr; }

bool view::trayicon_place(html::recti& out) {
    desktop::recti at;
    if (!tray || !tray->place(at)) return false;
    out = at;
    return true;
}

bool view::on_activate(int mode) {
    const bool answer = qjs::xview::on_activate(mode);
    // Owned windows are raised after the base class has handled the activation, so that they stay
    // above their owner.
    if (mode != 0 && native_window())
        for (const tool::handle<html::view>& o : owned_windows())
            if (auto* ov = dynamic_cast<view*>(o.get()))
                if (desktop::window* w = ov->native_window()) w->raise();
    return answer;
}

// ---- life

void view::set_cursor(gool::cursor* c) {
    if (!c) return;
    c->set();
    if (desktop::backend* b = desktop::current()) {
        const desktop::cursor_shape shape = shape_of(c);
        b->show_cursor(gdk_window, &shape);
    }
}

void view::stop() {
    // Read before the base class stops, while the return value is still there. A repeated stop
    // leaves the stored answer alone.
    if (in_modal && !html::is_set(stopped)) modal_retval = !get_retval().is_undefined();
    // The hot keys' actions are script functions: they go before the
    // script view lets its runtime go.
    release_hot_keys();
    qjs::xview::stop();
    tray = nullptr;
    // Comes after the base class's stop, because stop_request_idle may keep its source as long as
    // the view does not count as stopped.
    stop_request_idle();
    // This gives back the timers' references, and a member is still used below, so whoever calls
    // stop must hold the view.
    stop_timers();
    destroy_source(std::exchange(refresh_pending, nullptr));
}

} // namespace osx
