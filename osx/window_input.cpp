// Input translation: what the desktop reports, as calls of the view with
// engine commands, codes, positions and modifier bits. Positions are client
// pixels truncated toward zero; every event comes from source 4 (pointer) or
// 5 (touchpad).
#include <cmath>
#include <utility>
#include <cstdlib>
#include "gool/cursor.h"
#include "html/behaviors/ctl.h"
#include "html/dom/element.h"
#include "html/view/event.h"
#include "osx/view.h"
#include "osx/window.h"
#include "osx/clipboard.h"
#include "platform/desktop/backend.h"
#include "tool/unicode.h"

namespace osx {

using desktop::input;

namespace {

constexpr unsigned pointer_source = 4, touch_source = 5;
constexpr double touch_points_per_unit = 30;

html::pointi position(const input& in) { return html::pointi(int(std::trunc(in.x)), int(std::trunc(in.y))); }

// Keeps the event in the view's current-event slot while its handler runs.
struct current_event_scope {
    current_event_scope(view* v, const input* e) : v(v), was(v->current_event) { v->current_event = e; }
    ~current_event_scope() { v->current_event = was; }
    view* v;
    const input* was;
};

// The event being translated; main thread only.
const input* translating = nullptr;

int16_t engine_key(unsigned keycode) { return keycode < 512 ? html::event_key::keycodes[keycode] : int16_t(-1); }

bool deliver_pointer(view& v, const input& in, html::pointi shift, click_counter& clicks);
bool deliver_wheel_notches(view& v, const input& in, html::pointi shift);

} // namespace

unsigned alts_of(unsigned s) {
    unsigned a = 0;
    if (s & input::control) a |= 0x1;
    if (s & input::shift) a |= 0x2;
    if (s & input::alt) a |= 0x4;
    if (s & (input::super | input::mod4)) a |= 0x10;
    return a;
}

unsigned buttons_of(unsigned s) {
    unsigned b = 0;
    if (s & input::button1) b |= 1;
    if (s & input::button3) b |= 2;
    if (s & input::button2) b |= 4;
    return b;
}

bool is_deliverable_char(char32_t cp) {
    using namespace tool;
    if (cp == 0x20 || cp == 0x09) return true;
    constexpr unsigned bit = 1;
    constexpr unsigned lmns1 = bit << UC_MN | bit << UC_MC | bit << UC_ME | bit << UC_ND | bit << UC_NL | bit << UC_NO |
                               bit << UC_LU | bit << UC_LL | bit << UC_LT | bit << UC_LM | bit << UC_LO | bit << UC_PC |
                               bit << UC_PD | bit << UC_PS | bit << UC_PE | bit << UC_PO | bit << UC_SM | bit << UC_SC |
                               bit << UC_SK | bit << UC_SO;
    constexpr unsigned quotes2 = bit << (UC_PI - 32) | bit << (UC_PF - 32);
    return ucisprop(unsigned(cp), lmns1, quotes2);
}

void native_view::on_pointer_left() {
    if (tool::handle<view> v = hview) v->pointer_left();
}

bool native_view::on_input(const input& in) {
    if (!hview) return false;
    if (view::drag_state* d = hview->dragging) {
        // Escape cancels the drag.
        if (in.kind == input::key_press && (in.keyval == 0xff1b || engine_key(in.keycode) == 256)) {
            d->done = d->cancelled = true;
            return true;
        }
        if (in.kind == input::button_release) d->done = true; // and the release reaches the view
    }
    const input* was = std::exchange(translating, &in);
    bool handled = translate(in);
    translating = was;
    return handled;
}

bool native_view::translate(const input& in) {
    switch (in.kind) {
    case input::button_press:
    case input::button_release:
    case input::motion: return mouse(in);
    case input::scroll: return wheel(in);
    case input::key_press: return key_down(in);
    case input::key_release: {
        int16_t k = engine_key(in.keycode);
        return k >= 0 && hview->on_key(1, k, alts_of(in.state), int(in.keycode));
    }
    case input::pinch: {
        html::gesture g;
        if (in.phase == input::begin) g.kind = 0;
        else if (in.phase == input::end) g.kind = 1;
        else if (hview->gesture_request_flags & 4) {
            g.kind = 5;
            g.scale = float(in.scale);
        } else {
            return false;
        }
        return hview->handle_gesture(g, touch_source);
    }
    case input::touch_begin:
    case input::touch_end: {
        html::gesture g;
        g.kind = in.kind == input::touch_begin ? 0 : 1;
        if (in.kind == input::touch_begin) hview->last_mouse_pos = position(in);
        return hview->handle_gesture(g, touch_source);
    }
    }
    return false;
}

int click_counter::next(const input& in) {
    desktop::settings s;
    if (desktop::backend* b = desktop::current()) s = b->desktop_settings();
    html::pointi p = position(in);
    bool again = count > 0 && in.button == button && in.time - time <= s.double_click_ms &&
                 std::abs(p.x - pos.x) <= s.double_click_distance && std::abs(p.y - pos.y) <= s.double_click_distance;
    count = again ? count + 1 : 1;
    button = in.button;
    time = in.time;
    pos = p;
    return count;
}

namespace {

// A button press or release or a pointer move as the view's mouse command;
// false when the view did not handle it or the button means nothing to
// documents.
bool deliver_pointer(view& v, const input& in, html::pointi shift, click_counter& clicks) {
    tool::handle<view> hold(&v);
    unsigned alts = alts_of(in.state);
    html::pointi pt = position(in) + shift;
    if (in.kind == input::motion) {
        current_event_scope scope(&v, &in);
        return v.on_mouse(2, buttons_of(in.state), alts, pt, pointer_source);
    }
    unsigned button = 0;
    switch (in.button) {
    case 1: button = 1; break;
    case 2: button = 4; break;
    case 3: button = 2; break;
    default: return false; // the extra buttons mean nothing to documents
    }
    int cmd = 3;
    if (in.kind == input::button_press) {
        int count = clicks.next(in);
        // Only the main button double and triple clicks.
        cmd = button != 1 ? 4 : count == 2 ? 5 : count == 3 ? 15 : 4;
    }
    current_event_scope scope(&v, &in);
    return v.on_mouse(cmd, button, alts, pt, pointer_source);
}

} // namespace

namespace {

// Frame hit-test codes with an action of the platform's own.
constexpr int HT_SYSMENU = 3, HT_MAXBUTTON = 9;

// The keypad point of the side or corner of a frame hit-test code (10..17).
int edge_of(int code) {
    static const int edges[] = {4, 6, 8, 7, 9, 2, 1, 3};
    return code >= 10 && code <= 17 ? edges[code - 10] : 0;
}

// The resize cursor of a frame hit-test code, else null.
gool::cursor* border_cursor(int code) {
    switch (edge_of(code)) {
    case 7:
    case 3: return gool::cursor::system(5); // "nwse-resize"
    case 9:
    case 1: return gool::cursor::system(6); // "nesw-resize"
    case 4:
    case 6: return gool::cursor::system(7); // "ew-resize"
    case 8:
    case 2: return gool::cursor::system(8); // "ns-resize"
    default: return nullptr;
    }
}

} // namespace

bool native_view::mouse(const input& in) {
    tool::handle<view> v = hview;
    // A frame the document draws acts where the window manager's own frame
    // would: its band resizes the window (and shows the resize cursors), the
    // icon opens the window menu and the maximise button toggles on release.
    const bool drawn_frame = v->get_frame_type() != 0 && win && !v->dragging;
    const bool band = drawn_frame && v->get_resizeable();
    // A press starts afresh (the release of the last one may have gone elsewhere).
    if (in.kind == input::button_press) frame_press = 0;
    if (frame_press) {
        // The pointer belongs to the frame's button until it is released.
        if (in.kind == input::button_release && in.button == 1) {
            const bool over = std::exchange(frame_press, 0) == v->frame_hit_test(position(in));
            if (over && v->get_maximizable()) v->set_window_state(v->get_window_state() == 3 ? 1 : 3);
        }
        return true;
    }
    if (drawn_frame && in.kind == input::button_press && in.button == 1) {
        const int code = v->frame_hit_test(position(in));
        current_event_scope scope(v.get(), &in);
        if (const int edge = band ? edge_of(code) : 0; edge && win->begin_resize(edge)) return true;
        if (code == HT_SYSMENU && win->show_window_menu()) return true;
        if (code == HT_MAXBUTTON) {
            frame_press = code;
            return true;
        }
    }
    bool handled = deliver_pointer(*v, in, html::pointi(), clicks);
    if (band && in.kind == input::motion && !buttons_of(in.state) && hview)
        if (gool::cursor* c = border_cursor(v->frame_hit_test(position(in)))) v->set_cursor(c);
    return handled;
}

bool forward_pointer_input(view& v, const input& in, html::pointi shift, click_counter& clicks) {
    const input* was = std::exchange(translating, &in);
    bool handled = false;
    switch (in.kind) {
    case input::button_press:
    case input::button_release:
    case input::motion: handled = deliver_pointer(v, in, shift, clicks); break;
    case input::scroll: handled = deliver_wheel_notches(v, in, shift); break;
    default: break;
    }
    translating = was;
    return handled;
}

bool native_view::wheel(const input& in) {
    tool::handle<view> v = hview;
    if (in.direction == input::smooth && in.touchpad) {
        // The first delta after a stop begins a gesture, so that the element
        // under the pointer names the axes it pans; the stop flings and ends it.
        if (!touch_scrolling) {
            if (in.is_stop) return false;
            touch_scrolling = true;
            v->last_mouse_pos = position(in);
            html::gesture start;
            start.kind = 0;
            v->handle_gesture(start, touch_source);
        }
        html::gesture g;
        if (in.is_stop) {
            touch_scrolling = false;
            bool handled = false;
            if (v->gesture_request_flags & 3) {
                g.kind = 4; // a swipe: the view computes the velocity
                handled = v->handle_gesture(g, touch_source);
            }
            html::gesture end;
            end.kind = 1;
            v->handle_gesture(end, touch_source);
            return handled;
        }
        if (!(v->gesture_request_flags & 3)) return false;
        // Up and left positive, as the wheel counts. X11 counts touchpad
        // travel in wheel units, not points: one unit moves about as far as
        // the desktop's own scrolled views move for it.
        g.kind = 3;
        g.dx = float(-in.dx * touch_points_per_unit);
        g.dy = float(-in.dy * touch_points_per_unit);
        return v->handle_gesture(g, touch_source);
    }
    return deliver_wheel_notches(*v, in, html::pointi());
}

namespace {

// A wheel notch (or a notch-sized smooth step) as the view's wheel command.
bool deliver_wheel_notches(view& v, const input& in, html::pointi shift) {
    tool::handle<view> hold(&v);
    int h = 0, vert = 0; // whole notches
    switch (in.direction) {
    case input::up: vert = 1; break;
    case input::down: vert = -1; break;
    case input::left: h = 1; break;
    case input::right: h = -1; break;
    case input::smooth:
        h = -int(std::trunc(in.dx));
        vert = -int(std::trunc(in.dy));
        break;
    }
    if (!h && !vert) return false;
    // A notch is 120: wheel_delta then reads whole notches.
    unsigned packed = (unsigned(uint16_t(int16_t(h * 120))) << 16) | unsigned(uint16_t(int16_t(vert * 120)));
    current_event_scope scope(&v, &in);
    return v.on_mouse(6, packed, alts_of(in.state), position(in) + shift, pointer_source);
}

} // namespace

bool native_view::key_down(const input& in) {
    tool::handle<view> v = hview;
    current_event_scope scope(v.get(), &in);
    unsigned alts = alts_of(in.state);
    key_consumed = false;
    int16_t k = engine_key(in.keycode);
    if (!has_marked_text() && k >= 0 && v->on_key(0, k, alts, int(in.keycode))) return true;
    if (html::is_set(v->ime_state) && win && win->filter_key(in)) key_consumed = true;
    if (key_consumed || !hview) return true;
    // Characters come from the key symbol only without Control and Alt: those
    // make shortcuts, not text.
    if ((in.state & (input::control | input::alt)) || !in.unicode) return false;
    char16_t units[2];
    int n = 0;
    char32_t cp = in.unicode;
    if (cp >= 0x10000) {
        units[n++] = char16_t(0xD800 + ((cp - 0x10000) >> 10));
        units[n++] = char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
        units[n++] = char16_t(cp);
    }
    return deliver_chars(tool::wchars(units, size_t(n)), alts);
}

bool native_view::deliver_chars(tool::wchars text, unsigned alts) {
    tool::handle<view> v = hview;
    bool handled = false;
    for (size_t i = 0; v && i < text.length; ++i) {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.length && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        if (!is_deliverable_char(cp)) continue;
        // Only the Command bit survives in characters.
        handled |= v->on_key(2, int(cp), alts & 0x10, html::int_undefined);
    }
    return handled;
}

void native_view::on_preedit(tool::wchars text) {
    marked_text = text;
    key_consumed = true;
    if (hview) hview->on_ime_chars(false, text, 0, 0, html::int_undefined);
}

void native_view::on_commit(tool::wchars text) {
    key_consumed = true;
    if (!hview) return;
    if (has_marked_text()) {
        // A composition ends: one final chunk.
        hview->on_ime_chars(true, text, 0, 0, html::int_undefined);
        marked_text = tool::ustring();
        return;
    }
    deliver_chars(text, hview->current_event ? alts_of(hview->current_event->state) : 0);
}

namespace {

// The focus element's first behavior that holds text: the one the input method talks to.
html::ctl* text_behavior(html::view& v, html::element*& el) {
    el = v.focus_element.ptr();
    if (!el) return nullptr;
    for (html::ctl* b = el->behavior.get(); b; b = b->next.get())
        if (b->get_selection_ctx()) return b;
    return nullptr;
}

// What the input method may look at around the caret.
constexpr int SURROUNDING_UNITS = 256;

} // namespace

bool native_view::on_retrieve_surrounding(tool::ustring& before, tool::ustring& after) {
    tool::handle<view> v = hview;
    html::element* el = nullptr;
    html::ctl* b = v ? text_behavior(*v, el) : nullptr;
    if (!b) return false;
    before = b->ime_text_before_caret(*v, el, SURROUNDING_UNITS);
    after = b->ime_text_after_caret(*v, el, SURROUNDING_UNITS);
    return true;
}

bool native_view::on_delete_surrounding(int before, int after) {
    tool::handle<view> v = hview;
    html::element* el = nullptr;
    html::ctl* b = v ? text_behavior(*v, el) : nullptr;
    if (!b) return false;
    html::view_update_scope scope(*v);
    return b->ime_delete_surrounding_text(*v, el, before, after);
}

} // namespace osx

namespace osx {

bool native_view::on_drag(desktop::drag_phase phase, const desktop::transfer_list* offer, desktop::pointi pos,
                          unsigned& actions) {
    tool::handle<view> v(hview);
    if (!v) return false;
    if (phase == desktop::drag_phase::leave) {
        v->on_drag_leave(nullptr);
        drag_data = nullptr;
        return false;
    }
    if (phase == desktop::drag_phase::enter || !drag_data)
        drag_data = offer ? get_clipboard_data(*offer).get() : new html::clipboard::data();
    tool::handle<html::clipboard::data> d(static_cast<html::clipboard::data*>(drag_data.get()));
    unsigned long mode = actions;
    bool answer = false;
    // A drag this view started itself names its element.
    tool::handle<html::element> source = v->drag_source.get();
    switch (phase) {
    case desktop::drag_phase::enter: v->on_drag_enter(mode, d, pos, source); break;
    case desktop::drag_phase::over: v->on_drag_over(mode, d, pos, source); break;
    default: answer = v->on_drop(mode, d, pos, source); break;
    }
    if (phase != desktop::drag_phase::drop) answer = v->drop_target.get() && (mode & actions);
    actions = answer ? unsigned(mode & actions) : 0;
    return answer;
}

} // namespace osx

int html::get_current_event_source() {
    using desktop::input;
    const input* in = osx::translating;
    if (!in) return 0;
    switch (in->kind) {
    case input::key_press:
    case input::key_release: return 6;
    case input::scroll: return in->touchpad ? 5 : 4;
    case input::pinch:
    case input::touch_begin:
    case input::touch_end: return 5;
    default: return 4;
    }
}
