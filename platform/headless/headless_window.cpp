/*
 * Plays a window without a display: frame, state bits and pixels live in the object, and changes
 * of frame and state are reported to the sink. Marked areas gather in dirty until update passes
 * them to the sink's on_draw; present takes a drawn image into pixels, which screen_shot reads.
 * The owner's window list doubles as the stacking order, last on top, for raise, is_at and
 * screen_shot. Timed draws and close-button presses run from the GLib main loop, each holding a
 * reference to the window until it is done.
 */
#include "platform/headless/headless_window.h"
#include <glib.h>
#include <algorithm>
#include <cstring>
#include "platform/cairo/image.h"
#include "platform/headless/headless.h"

namespace desktop {

namespace {

// The second argument is four margins, not a rectangle: its s holds left and top, its e right and
// bottom. A frame of (100, 100, 500, 400) with margins (4, 24, 4, 4) gives (104, 124, 496, 396).
recti deflate(const recti& r, const recti& by) { return recti(r.s.x + by.s.x, r.s.y + by.s.y, r.e.x - by.e.x, r.e.y - by.e.y); }

// The screen under the rectangle's centre, else the first one.
const screen* screen_under(headless* h, const recti& r) {
    if (!h || h->monitors.is_empty()) return nullptr;
    pointi c((r.s.x + r.e.x) / 2, (r.s.y + r.e.y) / 2);
    for (const screen& s : h->monitors)
        if (c.x >= s.monitor.s.x && c.x < s.monitor.e.x && c.y >= s.monitor.s.y && c.y < s.monitor.e.y) return &s;
    return &h->monitors[0];
}

} // namespace

headless_window::headless_window(headless* o, const window_spec& sp, window_sink* s) : spec(sp), owner(o) {
    sink = s;
    frame_rect = spec.client;
    if (owner) owner->windows.push(this);
}

// close already takes the window off the list and clears owner; this covers a window released
// without being closed, whose bare pointer would otherwise stay listed.
headless_window::~headless_window() {
    if (owner) {
        int i = owner->windows.index_of(this);
        if (i >= 0) owner->windows.remove(i);
    }
}

recti headless_window::client_rect() { return deflate(frame_rect, frame_insets); }

void headless_window::set_frame(const recti& r) {
    recti old_client = client_rect();
    bool moved = r.s != frame_rect.s;
    frame_rect = r;
    recti now = client_rect();
    // Position is judged by the frame's corner, size by the client area: going from (0, 0, 800,
    // 600) to (10, 0, 810, 600) reports a move and no resize, and an unchanged frame reports
    // nothing.
    if (sink && (moved || now.size() != old_client.size())) sink->on_configure(moved, now.size() != old_client.size());
}

void headless_window::set_state(unsigned bit, bool on) {
    unsigned old = state_bits;
    state_bits = on ? old | bit : old & ~bit;
    if (old != state_bits && sink) sink->on_state(old, state_bits);
}

void headless_window::maximize(bool on) {
    if (on && !(state_bits & window_state::maximized)) {
        if (const screen* s = screen_under(owner, frame_rect)) set_frame(s->workarea);
    }
    // note: like a window manager without memory, un-maximising keeps the frame.
    set_state(window_state::maximized, on);
}

void headless_window::set_fullscreen(bool on) {
    bool was = state_bits & window_state::fullscreen;
    // The frame is saved on entering alone; a repeated call would otherwise store the monitor's
    // rectangle and lose the one to go back to.
    if (on && !was) {
        restore_rect = frame_rect;
        if (const screen* s = screen_under(owner, frame_rect)) set_frame(s->monitor);
    } else if (!on && was) {
        set_frame(restore_rect);
    }
    set_state(window_state::fullscreen, on);
}

void headless_window::set_menu_bar(menu* bar) { menu_bar = bar; }

bool headless_window::set_icon(const pixel_buffer* image) {
    icon = image ? image->owner : nullptr;
    return image != nullptr;
}

void headless_window::close(bool force) {
    if (closed) return;
    if (!force && sink && !sink->on_close_request()) return;
    closed = true;
    visible = false;
    // on_closed may drop the last outside reference; without this hold the members used below
    // could be gone.
    tool::handle<headless_window> hold(this);
    if (window_sink* s = sink) {
        // Cleared before the call, so nothing this window does during on_closed reaches the sink
        // again.
        sink = nullptr;
        s->on_closed();
    }
    if (owner) {
        int i = owner->windows.index_of(this);
        if (i >= 0) owner->windows.remove(i);
        owner = nullptr;
    }
}

bool headless::close_requested(window* w) { return static_cast<headless_window*>(w)->closes_waiting.load() > 0; }

void headless_window::press_close_button() {
    ++closes_waiting;
    auto* p = new tool::handle<headless_window>(this);
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            headless_window* w = static_cast<tool::handle<headless_window>*>(data)->get();
            --w->closes_waiting;
            w->request_close();
            return G_SOURCE_REMOVE;
        },
        p, [](gpointer data) { delete static_cast<tool::handle<headless_window>*>(data); });
}

void headless_window::invalidate(const recti& r) {
    invalidations.push(r);
    dirty |= r;
    if (owner && owner->draws_frames && !frame_pending) schedule_frame(headless::frame_ms);
}

void headless_window::schedule_frame(unsigned ms) {
    frame_pending = true;
    add_ref(); // the scheduled draw holds the window
    // GLib calls the release after frame_due has returned G_SOURCE_REMOVE, so the window outlives
    // the draw even if the sink lets go of it.
    g_timeout_add_full(G_PRIORITY_DEFAULT, ms, &frame_due, this,
                       [](void* p) { static_cast<headless_window*>(p)->release(); });
}

void headless_window::raise() {
    if (!owner) return;
    for (int i = 0; i < owner->windows.size(); ++i)
        if (owner->windows[i] == this) {
            owner->windows.remove(i);
            owner->windows.push(this);
            return;
        }
}

void headless_window::show() {
    visible = true;
    if (!owner || !owner->draws_frames) return;
    recti all(pointi(0, 0), client_rect().size());
    invalidations.push(all);
    dirty |= all;
    // Mapping exposes the whole window at once, not a frame later: the first
    // frame comes at the loop's next pass (a frame already scheduled finds
    // nothing left to draw).
    schedule_frame(0);
}

int headless_window::frame_due(void* p) {
    auto* self = static_cast<headless_window*>(p);
    // Cleared before drawing, so that an invalidate from inside on_draw can schedule the next
    // frame. A hidden or minimised window skips the draw and keeps its dirty area.
    self->frame_pending = false;
    if (self->visible && !self->closed && !(self->state_bits & window_state::minimized)) self->update();
    return G_SOURCE_REMOVE;
}

void headless_window::update() {
    if (dirty.is_empty() || !sink) return;
    recti d = dirty;
    // Emptied before the call, so areas marked during on_draw stay for the next update instead of
    // being wiped.
    dirty = recti();
    sink->on_draw(nullptr, d);
}

void headless_window::draw() {
    if (dirty.is_empty()) dirty = recti(pointi(0, 0), client_rect().size());
    update();
}

void headless_window::set_scale(int s) {
    if (s == device_scale) return;
    device_scale = s;
    if (sink) sink->on_scale_changed();
}

// The rectangle is in layout units and the images in device pixels. For a 400 × 300 client at
// scale 2 the kept image is 800 × 600, and a partial r of (10, 10, 50, 40) copies columns 20 to 99
// and rows 20 to 79.
void headless_window::present(void*, raster::image* img, const recti& r) {
    if (!img) return;
    const int s = device_scale;
    sizei size = client_rect().size();
    size = sizei(size.x * s, size.y * s);
    img->flush();
    // A client image of the window's size is what the window shows once it
    // has been presented whole: kept, not copied (the device draws every
    // frame into it and presents again).
    if (img->width() == size.x && img->height() == size.y &&
        (pixels.get() == img || (r.s.x <= 0 && r.s.y <= 0 && r.e.x * s >= size.x && r.e.y * s >= size.y))) {
        pixels = img;
        pixels_borrowed = true;
        pixels->notify_changed();
        return;
    }
    // A missing image or one of another size, as after a resize or a new scale, is replaced; its
    // old contents are not carried over.
    if (!pixels || pixels->width() != size.x || pixels->height() != size.y) {
        pixels = raster::image::make(size.x, size.y);
        pixels_borrowed = false;
    } else if (pixels_borrowed) {
        // Part of another image lands on what is shown: on a copy of its own,
        // never in the image it borrowed.
        tool::handle<raster::image> own = raster::image::make(size.x, size.y);
        if (!own) return;
        std::memcpy(own->pixels(), pixels->pixels(), size_t(size.x) * size_t(size.y) * sizeof(uint32_t));
        pixels = own;
        pixels_borrowed = false;
    }
    if (!pixels) return;
    int x0 = std::max(r.s.x * s, 0), y0 = std::max(r.s.y * s, 0);
    // The end is cut to both images, since img may be smaller than the window; the x0 < x1 test
    // below keeps a negative width from turning into a huge size_t.
    int x1 = std::min({r.e.x * s, size.x, img->width()}), y1 = std::min({r.e.y * s, size.y, img->height()});
    for (int y = y0; y < y1 && x0 < x1; ++y)
        std::memcpy(pixels->pixels() + size_t(y) * size_t(size.x) + x0, img->pixels() + size_t(y) * size_t(img->width()) + x0,
                    size_t(x1 - x0) * sizeof(uint32_t));
    pixels->notify_changed();
}

tool::handle<window> headless::create_window(const window_spec& spec, window_sink* sink) {
    return new headless_window(this, spec, sink);
}

bool headless::screen_shot(int index, pixel_store& into) {
    if (index < 0 || index >= monitors.size()) return false;
    const recti m = monitors[index].monitor;
    const pixel_buffer out = into.make(m.size(), false);
    if (out.is_empty()) return false;
    for (int y = 0; y < m.height(); ++y) {
        uint32_t* row = out.row(y);
        std::fill(row, row + m.width(), 0xFF303030u);
    }
    for (headless_window* w : windows) {
        if (!w->is_visible() || (w->state_bits & window_state::minimized) || !w->pixels) continue;
        // One sample per layout pixel of a scaled window.
        recti c = w->client_rect();
        const int s = std::max(1, w->device_scale);
        for (int y = 0; y < w->pixels->height() / s; ++y) {
            // From desktop to monitor coordinates: a client at y = 1100 on a monitor starting at y
            // = 1080 begins in row 20.
            int sy = c.s.y + y - m.s.y;
            if (sy < 0 || sy >= m.height()) continue;
            uint32_t* row = out.row(sy);
            const uint32_t* from = w->pixels->pixels() + size_t(y) * size_t(s) * size_t(w->pixels->width());
            for (int x = 0; x < w->pixels->width() / s; ++x) {
                int sx = c.s.x + x - m.s.x;
                if (sx >= 0 && sx < m.width()) row[sx] = from[size_t(x) * size_t(s)];
            }
        }
    }
    return true;
}

} // namespace desktop

namespace desktop {

bool headless_window::is_at(pointi p) {
    auto covers = [p](headless_window* w) {
        recti f = w->frame_rect;
        return w->is_visible() && !(w->state_bits & window_state::minimized) && p.x >= f.s.x && p.x < f.e.x &&
               p.y >= f.s.y && p.y < f.e.y;
    };
    if (!covers(this)) return false;
    if (!owner) return true;
    // Windows opened later lie above.
    for (int i = owner->windows.index_of(this) + 1; i > 0 && i < owner->windows.size(); ++i)
        if (covers(owner->windows[i])) return false;
    return true;
}

int headless_window::drag(const transfer_list& offer, unsigned actions, const pixel_buffer* icon, pointi hot) {
    // close clears owner, so a drag from a closed window also ends with 0.
    return owner && owner->drop_site ? owner->drop_site(offer, actions, icon, hot) : 0;
}

} // namespace desktop

namespace desktop {

// The view pointer is the key: a second call updates the entry it already has, so a view appears
// once and children keep the order they were first placed in.
void headless_window::place_child(void* view, const recti& r, bool shown) {
    for (child& c : children)
        if (c.view == view) {
            c.frame = r;
            c.shown = shown;
            return;
        }
    children.push(child{view, r, shown});
}

} // namespace desktop
