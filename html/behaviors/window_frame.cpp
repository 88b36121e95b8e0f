/*
 * Lets a document draw its own window frame: points in the view are sorted into resize edges,
 * caption, icon, maximize part or plain content, and the window is moved, sized or closed to
 * match. hittest() is the centre of it; the mouse handler calls it for double clicks, cursor
 * checks, hit-test queries and drags. A caption drag first asks the view to move the window and,
 * if that answers false, runs replacement_loop(), during which mouse moves come back to the same
 * handler. The members moving and move_start carry the drag between those calls. Command events
 * from elements with a window role change the window state or ask for closing.
 */
#include "html/behaviors/window_frame.h"
#include <algorithm>
#include "gool/cursor.h"
#include "gool/name.h"
#include "html/css/pixels.h"
#include "html/css/size_v.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/view/event.h"
#include "html/view/view.h"
#include "tool/wildcard.h"

namespace html::behavior {

namespace {

// The numbers equal the Windows WM_NCHITTEST results and leave here as the event's data, so they
// must not be renumbered.
enum : int {
    HT_CLIENT = 1,
    HT_CAPTION = 2,
    HT_SYSMENU = 3,
    HT_MAXBUTTON = 9,
    HT_LEFT = 10,
    HT_RIGHT = 11,
    HT_TOP = 12,
    HT_TOPLEFT = 13,
    HT_TOPRIGHT = 14,
    HT_BOTTOM = 15,
    HT_BOTTOMLEFT = 16,
    HT_BOTTOMRIGHT = 17,
};
constexpr int CORNER = 10; // how far a corner reaches along each side

tool::ustring role_of(const element* el) {
    static const unsigned role = gool::name::symbol("role");
    tool::ustring s;
    el->atts.get(role, s);
    return s;
}

bool handles_mouse(const element* el) {
    for (ctl* c = el->behavior.get(); c; c = c->next.get())
        if (c->subscription & HANDLE_MOUSE) return true;
    return false;
}

// Walks up from h: the code of the first element whose role is one of the
// parts; 0 when an element with a mouse behavior of its own or the top is
// reached first.
template <size_t N> int part_above(view& v, element* h, const std::pair<const char16_t*, int> (&parts)[N]) {
    // The behavior check precedes the role check, so an element that has both a role and a mouse
    // behavior ends the walk with 0.
    for (element* p = h; p; p = p->parent_element()) {
        if (handles_mouse(p)) return 0;
        tool::ustring r = role_of(p);
        if (r.is_empty()) continue;
        for (const auto& part : parts)
            if (r == tool::wchars(part.first)) return part.second;
    }
    return 0;
}

} // namespace

window_frame_ctl::window_frame_ctl() { subscription = HANDLE_ALL_BUT_SIZE; }

// The attribute's length gives both axes the same width. Without it, or when it doesn't parse, the
// band is 4/96 inch on each axis: 6 pixels at 144 ppi.
sizei window_frame_ctl::border_band(view& v, element* el) {
    tool::ustring s;
    if (el && el->atts.get(gool::name::symbol("window-resizable"), s)) {
        size_v len;
        from_string(len, s.chars(), SFS_DIP);
        if (len.is_defined()) {
            const int n = int(pixels(v, el, len, sizei()).width_f());
            return sizei(n, n);
        }
    }
    const gool::sizei ppi = v.pixels_per_inch();
    return sizei(4 * ppi.x / 96, 4 * ppi.y / 96);
}

int window_frame_ctl::hittest(view& v, element* el, pointi p, element* h) {
    if (v.get_resizeable() && v.get_window_state() != 5) {
        document* d = v.doc();
        if (!d) return HT_CLIENT;
        d->check_layout(v);
        const recti c = d->content_box(v, element::TO_VIEW);
        const sizei client = v.client_dim();
        const sizei band = border_band(v, el ? el : d);
        // The inner rectangle is the client area less the band, cut further by the document's
        // content box. With a band of 4, content starting at x = 10 makes left 10, and content
        // starting at 0 leaves it 4.
        const int left = std::max(band.x, c.s.x), top = std::max(band.y, c.s.y);
        const int right = std::min(client.x - band.x, c.e.x), bottom = std::min(client.y - band.y, c.e.y);
        if (p.x < left || p.y < top || p.x > right || p.y > bottom) {
            // Corners are tested first, and just for points already outside the inner rectangle.
            // With left and top at 4, (2, 12) is the top-left corner, (2, 20) the left edge, and
            // (6, 6) never gets here.
            if (p.y < top + CORNER) {
                if (p.x < left + CORNER) return HT_TOPLEFT;
                if (p.x > right - CORNER) return HT_TOPRIGHT;
            }
            if (p.y > bottom - CORNER) {
                if (p.x < left + CORNER) return HT_BOTTOMLEFT;
                if (p.x > right - CORNER) return HT_BOTTOMRIGHT;
            }
            if (p.y < top) return HT_TOP;
            if (p.y > bottom) return HT_BOTTOM;
            return p.x < left ? HT_LEFT : HT_RIGHT;
        }
    }
    tool::handle<element> hit(h ? h : v.find_element(p, FIND_INPUT));
    static const std::pair<const char16_t*, int> parts[] = {
        {u"window-icon", HT_SYSMENU}, {u"window-corner", HT_BOTTOMRIGHT}, {u"window-maximize", HT_MAXBUTTON}};
    // A separate walk for the caption lets these parts win even where a caption is the nearer
    // ancestor.
    if (int code = part_above(v, hit, parts)) return code;
    static const std::pair<const char16_t*, int> caption[] = {{u"window-caption", HT_CAPTION}};
    return part_above(v, hit, caption) ? HT_CAPTION : HT_CLIENT;
}

bool window_frame_ctl::on(view& v, element* el, event_mouse& e) {
    const int code = e.cmd & (0xFFF | SINKING);
    switch (code) {
    case MOUSE_DCLICK:
        if (hittest(v, el, e.pos_in_view, e.target) != HT_CAPTION || !v.get_maximizable()) return false;
        v.set_window_state(v.get_window_state() == 3 ? 1 : 3);
        return true;
    case MOUSE_CHECK:
        if (hittest(v, el, e.pos_in_view, e.target) == HT_CLIENT) return false;
        e.cursor = nullptr; // the frame's cursor is the window's own
        return true;
    case MOUSE_HITTEST:
        // An answer given by the document stands.
        if (e.is_handled()) return false;
        e.set_data(tool::value(hittest(v, el, e.pos_in_view, e.target)));
        return true;
    // Passing null makes hittest look up the element under press_pos instead of using the event's
    // target.
    case SINKING | MOUSE_DRAG_REQUEST:
        // Where the press was decides: a fast drag asks first far from it.
        if (e.buttons != 1 || hittest(v, el, v.press_pos, nullptr) != HT_CAPTION) return false;
        if (!v.perform_window_move()) {
            // The grab point is where the press was: the window follows at
            // once by what the pointer moved since, then with each move.
            move_start = v.press_pos;
            if (e.pos_in_view != move_start) {
                recti r = v.window_screen_rect();
                r.offset(e.pos_in_view - move_start);
                v.move_window(r, false);
            }
            drag_loop(v, e);
        }
        return true;
    case SINKING | MOUSE_MOVE:
        // The window follows the pointer while the engine's own move loop runs.
        if (!moving) return false;
        // Positions are relative to the view, so move_start stays fixed. Pressed at 100 and now at
        // 107, the window shifts by 7, and the resting pointer then reads 100 again, which this
        // test ignores.
        if (e.pos_in_view != move_start) {
            recti r = v.window_screen_rect();
            r.offset(e.pos_in_view - move_start);
            v.move_window(r, false);
        }
        return true;
    default: return false;
    }
}

bool window_frame_ctl::replacement_loop(view& v, element* captor) {
    // The nested loop can run handlers that drop the behavior, the view or the element; these
    // handles keep all three alive for the cleanup after it.
    tool::handle<window_frame_ctl> self(this);
    tool::handle<view> hold(&v);
    tool::handle<element> target(captor);
    moving = true;
    v.on_start_ui_replacement();
    v.set_capture_strict(target);
    bool result = true;
    v.do_event(DO_EVENT_DRAG, result);
    // The move ends also when the loop ended with the window gone.
    moving = false;
    v.release_capture(target);
    v.on_end_ui_replacement();
    return result;
}

bool window_frame_ctl::drag_loop(view& v, event_mouse& e) {
    return replacement_loop(v, e.target ? e.target.get() : v.doc());
}

bool window_frame_ctl::size_loop(view& v, event_mouse& e) {
    if (e.cursor) v.set_cursor(static_cast<gool::cursor*>(e.cursor.get()));
    return replacement_loop(v, v.doc());
}

bool window_frame_ctl::on(view& v, element* el, event_behavior& e) {
    // Accepts command code 0 outside the sinking phase and nothing else.
    if ((e.cmd & (0xFFF | SINKING)) != 0 || !e.target) return false;
    const tool::ustring role = role_of(e.target);
    if (role.is_empty()) return false;
    // A result of 0 counts as the match here, so this can't become a plain truth test.
    if (tool::wildcard_match(role.chars(), u"window-min*") == 0) v.set_window_state(2);
    else if (tool::wildcard_match(role.chars(), u"window-max*") == 0)
        v.set_window_state(v.get_window_state() == 3 ? 1 : 3);
    else if (role == tool::wchars(u"window-close")) v.ask_close_window();
    else return false;
    return true;
}

} // namespace html::behavior
