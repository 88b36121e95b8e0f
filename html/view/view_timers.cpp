// Timers of the view: its own and those of its document's elements.
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/view/event.h"
#include "html/view/view.h"
#include "html/layout/layout_data.h"
#include "html/view/scrollbar.h"
#include "tool/environment.h"

namespace html {

namespace {

uint64_t uid_counter = 0;

// The view's own timers (kind TIMER_INTERNAL, no element).
enum VIEW_TIMER : uint64_t {
    POINTER_WATCH = 11, // is the pointer still over the window
    IDLE_TIMER = 12,
    TICK_FIRST = 13,
    TICK_NEXT = 14,
    GESTURE_STEP = 15,
};

constexpr unsigned SOURCE_TIMER = 4;

struct timer_slice {
    bool open = false;
    uint32_t since = 0;
};
thread_local timer_slice slice;

// A dead weak handle counts as no element.
bool same_element(const timer_def& t, element* el) { return t.el.ptr() == el; }

bool script_timer_of(const timer_def& t, const document* d) {
    if (t.kind != TIMER_SCRIPT_TIMEOUT && t.kind != TIMER_SCRIPT_INTERVAL && t.kind != TIMER_SCRIPT_ELEMENT)
        return false;
    element* el = t.el.ptr();
    return el && el->doc() == d;
}

} // namespace

uint64_t get_timer_uid() {
    uint64_t next = uid_counter + 1;
    if (next < 1000) next = 1001;
    return uid_counter = next;
}

bool element::on_timer(view& v, timer_def& t) {
    // The overlay scrollbars' expansion timers; both bars share each id.
    if (t.kind == TIMER_INTERNAL && (t.id == scrollbar_indicator::TIMER_STEP ||
                                     t.id == scrollbar_indicator::TIMER_COLLAPSE ||
                                     t.id == scrollbar_indicator::TIMER_EXPAND)) {
        if (!layout || !layout->scroll.is_active()) return false;
        return layout->scroll.on_timer_tick(v, *this, t.id);
    }
    // The delayed measure runs once; its timer ends with it.
    if (t.id == DELAYED_MEASURE_TIMER && t.kind == TIMER_INTERNAL) {
        do_delayed_measure(v);
        return false;
    }
    return v.on_element_timer(this, t);
}

uint32_t view::get_ticks() { return uint32_t(tool::get_ticks()); }

timer_def* view::start_timer(element* el, uint32_t ms, uint64_t id, TIMER_KIND kind) {
    stop_timer(el, id, kind);
    timer_def t;
    t.el = el;
    t.had_element = el != nullptr;
    t.uid = get_timer_uid();
    t.id = id;
    t.interval = ms;
    t.due = get_ticks() + ms;
    t.kind = kind;
    set_timer(t.uid, ms, t.platform_handle);
    timers.push(std::move(t));
    return &timers.last();
}

void view::stop_timer(element* el, uint64_t id, TIMER_KIND kind) {
    for (int i = timers.size() - 1; i >= 0; --i) {
        timer_def& t = timers[i];
        // A view's own timer never matches a timer whose element died.
        if (!same_element(t, el) || t.kind != kind || t.id != id || (!el && t.had_element)) continue;
        set_timer(t.uid, 0, t.platform_handle);
        timers.remove(i);
        return;
    }
}

void view::stop_timer_if(element* el, const std::function<bool(uint64_t id, TIMER_KIND kind)>& pred) {
    for (int i = timers.size() - 1; i >= 0; --i) {
        if (i >= timers.size()) continue; // the predicate may stop timers itself
        timer_def& t = timers[i];
        if (!same_element(t, el) || (!el && t.had_element) || !pred(t.id, t.kind)) continue;
        set_timer(t.uid, 0, t.platform_handle);
        timers.remove(i);
    }
}

int view::script_timers_of(const document* d) const {
    int n = 0;
    for (const timer_def& t : timers) n += script_timer_of(t, d);
    return n;
}

void view::stop_script_timers(const document* d) {
    for (int i = timers.size() - 1; i >= 0; --i) {
        if (!script_timer_of(timers[i], d)) continue;
        timer_def t = timers.remove(i);
        set_timer(t.uid, 0, t.platform_handle);
    }
}

void view::stop_all_timers() {
    while (!timers.is_empty()) {
        timer_def t = timers.remove(timers.size() - 1);
        set_timer(t.uid, 0, t.platform_handle);
    }
}

bool view::on_timer(uint64_t uid) {
    if (uid < 1000) return false;
    int i = timers.size() - 1;
    while (i >= 0 && timers[i].uid != uid) --i;
    if (i < 0) return false;
    tool::handle<element> el = timers[i].el.get();
    view_update_scope scope(*this, view_update_scope::forced::yes);
    if (!el) {
        // A timer whose element is gone ends at its next expiry, whatever its
        // kind; only the view's own timers reach handle_view_timer.
        if (timers[i].had_element) {
            timer_def t = timers.remove(i);
            set_timer(t.uid, 0, t.platform_handle);
            return false;
        }
        uint64_t id = timers[i].id;
        return handle_view_timer(id, timers[i].kind);
    }
    if (!doc()) return false;
    timer_def t = timers.remove(i);
    set_timer(t.uid, 0, t.platform_handle);
    // The element's document must still be shown by this view: its own
    // document or one in a frame of it.
    document* d = el->doc();
    if (!d || (d != doc() && d->pview() != this) || !el->on_timer(*this, t)) return false;
    set_timer(t.uid, t.interval, t.platform_handle);
    t.due = get_ticks() + t.interval;
    timers.push(std::move(t));
    return true;
}

bool view::handle_view_timer(uint64_t& id, TIMER_KIND kind) {
    if (kind != TIMER_INTERNAL) return false;
    switch (id) {
    case POINTER_WATCH:
        if (is_set(pointer_inside)) {
            pointi at = client_screen_pos() + cursor_pos();
            if (!is_at_position(at)) {
                handle_mouse(MOUSE_LEAVE, last_mouse_buttons, 0, cursor_pos(), SOURCE_TIMER);
                pointer_inside = 0;
                stop_timer(nullptr, POINTER_WATCH, TIMER_INTERNAL);
                stop_timer(nullptr, IDLE_TIMER, TIMER_INTERNAL);
            }
        }
        return true;
    case IDLE_TIMER:
        if (is_set(pointer_inside)) {
            stop_timer(nullptr, IDLE_TIMER, TIMER_INTERNAL);
            handle_mouse(MOUSE_IDLE, 0, last_alts_keys_state, last_mouse_pos, SOURCE_TIMER);
        }
        return true;
    case TICK_FIRST:
    case TICK_NEXT:
        if (id == TICK_FIRST) stop_timer(nullptr, TICK_FIRST, TIMER_INTERNAL);
        if (handle_mouse(MOUSE_TICK, last_mouse_buttons, last_alts_keys_state, last_mouse_pos, SOURCE_TIMER))
            start_timer(nullptr, 51, TICK_NEXT, TIMER_INTERNAL);
        return true;
    case GESTURE_STEP:
        stop_timer(nullptr, GESTURE_STEP, TIMER_INTERNAL);
        on_gesture_timer();
        return true;
    default:
        return false;
    }
}

void view::check_timers_overdue() {
    view_update_scope scope(*this, view_update_scope::forced::yes);
    uint32_t now = get_ticks();
    // The due ones first: a timer re-armed with 0 ms is due again at once and
    // would otherwise be met again at the end of the list.
    tool::array<uint64_t> due;
    for (const timer_def& t : timers)
        if (t.due <= now) due.push(t.uid);
    for (uint64_t uid : due) {
        if (timer_slice_spent()) break;
        on_timer(uid);
    }
    on_idle();
}

void view::timers_next_turn() { slice.open = false; }

bool view::timer_slice_spent() {
    uint32_t now = uint32_t(tool::get_ticks());
    // Without turns of a loop (a caller of its own), a spent slice opens
    // again after as long.
    if (!slice.open || now - slice.since >= 2 * timer_slice_ms) {
        slice.open = true;
        slice.since = now;
        return false;
    }
    return now - slice.since >= timer_slice_ms;
}

void view::check_timers_overdue_in_all_views() {
    static thread_local unsigned calls = 0;
    if ((++calls & 15) != 0) return;
    tool::array<tool::handle<view>> views;
    {
        tool::critical_section cs(all_guard);
        views = all.elements();
    }
    for (const tool::handle<view>& v : views) v->check_timers_overdue();
}

} // namespace html
