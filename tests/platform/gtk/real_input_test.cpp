// Stock controls under a real keyboard and mouse: keys and clicks made by the
// X server (XTest) reach the window through GDK's key handling and input
// method, as a person's do. Each family of controls is typed into and
// clicked, and its value, caret, drawn text and the count of its "input"
// and "change" events are checked.
#include <gtest/gtest.h>
#include <X11/keysym.h>
#include <X11/Xatom.h>
#include <chrono>
#include <functional>
#include <string>
#include <vector>
#include "engine/xdomjs/window/xview.h"
#include "gool/name.h"
#include "html/dom/element.h"
#include "html/dom/selector_context.h"
#include "html/dom/tag.h"
#include "tests/platform/gtk/shown_window.h"
#include "tests/platform/gtk/xtest_input.h"

namespace {

// A window test with the XTest driver on the window's display.
class real_input : public gtk_windows {
protected:
    void SetUp() override {
        gtk_windows::SetUp();
        Display* d = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
        in.reset(new gtk_test::xtest_input(d, [this] { app->turn(); }));
        ASSERT_TRUE(*in) << "the X server has no XTest";
    }
    void TearDown() override {
        gtk_windows::TearDown();
        in.reset();
    }

    // The view's point on the screen.
    html::pointi screen(html::pointi p) { return v->client_screen_pos() + p; }
    html::pointi middle(html::element* el) {
        const html::recti box = el->border_box(*v, html::element::TO_VIEW);
        return html::pointi((box.s.x + box.e.x) / 2, (box.s.y + box.e.y) / 2);
    }
    void click(html::pointi p, int count = 1) {
        const html::pointi s = screen(p);
        in->click(s.x, s.y, 1, count);
    }
    void click(html::element* el) { click(middle(el)); }
    // Turns the loop for longer than the desktop's double-click time, so
    // that the next press starts a new series.
    void pause_past_double_click() {
        const auto end = std::chrono::steady_clock::now() +
                         std::chrono::milliseconds(gtk()->desktop_settings().double_click_ms + 100);
        while (std::chrono::steady_clock::now() < end) app->turn();
    }
    // A script expression's value as a string ("" when it fails).
    std::string js(const char* expr) {
        tool::value r;
        if (!qjs::eval(v.get(), tool::chars(expr), &r)) return "(failed)";
        return std::string(tool::string(r.get(u"")).c_str());
    }
    // A document with an event log: every "input" and "change" of the
    // elements is counted in `counts`, as "id:input" and "id:change", by its
    // target; in `heard` as listeners on each element with an id hear them,
    // as an application's own listeners on a field do.
    bool show_logged(const std::string& body) {
        const std::string markup =
            "<html><head><style>body { font: 14px sans-serif } input, textarea { margin: 4px; display: block }</style>"
            "</head><body>" +
            body +
            "<script>globalThis.counts = {};"
            "function count(e, kind) { const k = (e.target.id || e.target.tag) + ':' + kind;"
            "  counts[k] = (counts[k] || 0) + 1; }"
            "document.on('input', (e) => count(e, 'input'));"
            "document.on('change', (e) => count(e, 'change'));"
            "globalThis.heard = {};"
            "for (const el of document.$$('[id]')) for (const kind of ['input', 'change'])"
            "  el.on(kind, () => { const k = el.id + ':' + kind; heard[k] = (heard[k] || 0) + 1; });"
            "</script></body></html>";
        if (!show(markup, "test:real-input", html::recti(300, 200, 900, 700))) return false;
        for (int i = 0; i < 10; ++i) app->turn();
        return true;
    }
    // `log` is "counts" (by target) or "heard" (by the element's listeners).
    int count(const std::string& id, const char* kind, const char* log = "counts") {
        const std::string r = js((std::string(log) + "['" + id + ":" + kind + "'] || 0").c_str());
        return r.empty() || r == "(failed)" ? -1 : std::stoi(r);
    }
    // The count once the loop has delivered what was posted: controls post
    // their "input" and "change" events, which reach the page's handlers a
    // turn or two after the value has changed (keys typed in one turn change
    // it at once). Read when it reaches `expected`, or the wait ends, and
    // again a few turns later, so that an extra event still shows.
    int count_after(const std::string& id, const char* kind, int expected, const char* log = "counts") {
        turn_until([&] { return count(id, kind, log) >= expected; });
        for (int i = 0; i < 5; ++i) app->turn();
        return count(id, kind, log);
    }
    // A click on the first part of a date or time field, which takes the focus.
    bool click_first_part(const char* id) {
        html::element* el = by_id(tool::ustring(tool::chars(id)).c_str());
        if (!el) return false;
        const html::recti b = el->border_box(*v, html::element::TO_VIEW);
        click(html::pointi(b.s.x + 6, (b.s.y + b.e.y) / 2));
        return turn_until([&] { return v->focus_element.ptr() && v->focus_element.ptr()->belongs_to(el, true); });
    }
    std::string focus_id() {
        html::element* f = v->focus_element.ptr();
        if (!f) return "(none)";
        return std::string(tool::string(f->atts.get(gool::name::symbol("id"))).c_str()) + "/" + std::to_string(f->tag);
    }
    std::string value_of(const std::string& id) {
        return js(("JSON.stringify(document.$('#" + id + "').value)").c_str());
    }

    std::unique_ptr<gtk_test::xtest_input> in;
};

// A window manager that does just what one does with a move a program hands
// it (_NET_WM_MOVERESIZE): it takes the pointer and moves the window with
// each motion from the point the message names, until the button is let go.
// While it runs GDK hands caption drags to it, where without one GDK moves
// the window itself, release included.
class moving_window_manager {
public:
    explicit moving_window_manager(Display* app_display) : d(XOpenDisplay(DisplayString(app_display))) {
        if (!d) return;
        root = DefaultRootWindow(d);
        moveresize = XInternAtom(d, "_NET_WM_MOVERESIZE", False);
        check = XCreateSimpleWindow(d, root, -10, -10, 1, 1, 0, 0, 0);
        const Atom check_atom = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
        auto* id = reinterpret_cast<unsigned char*>(&check);
        XChangeProperty(d, check, check_atom, XA_WINDOW, 32, PropModeReplace, id, 1);
        XChangeProperty(d, root, XInternAtom(d, "_NET_SUPPORTED", False), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&moveresize), 1);
        XChangeProperty(d, root, check_atom, XA_WINDOW, 32, PropModeReplace, id, 1);
        XSelectInput(d, root, SubstructureNotifyMask);
        XSync(d, False);
    }
    ~moving_window_manager() {
        if (!d) return;
        XDeleteProperty(d, root, XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False));
        XDeleteProperty(d, root, XInternAtom(d, "_NET_SUPPORTED", False));
        XDestroyWindow(d, check);
        XCloseDisplay(d);
    }
    explicit operator bool() const { return d; }
    // Handles what has come.
    void pump() {
        while (d && XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == ClientMessage && e.xclient.message_type == moveresize && e.xclient.data.l[2] == 8) {
                moving = e.xclient.window;
                start_x = int(e.xclient.data.l[0]), start_y = int(e.xclient.data.l[1]);
                Window child;
                XTranslateCoordinates(d, moving, root, 0, 0, &win_x, &win_y, &child);
                XGrabPointer(d, root, False, ButtonReleaseMask | PointerMotionMask, GrabModeAsync, GrabModeAsync, None,
                             None, CurrentTime);
                ++moves_taken;
            } else if (e.type == MotionNotify && moving) {
                XMoveWindow(d, moving, win_x + e.xmotion.x_root - start_x, win_y + e.xmotion.y_root - start_y);
            } else if (e.type == ButtonRelease && moving) {
                XUngrabPointer(d, CurrentTime);
                moving = 0;
            }
            XFlush(d);
        }
    }
    int moves_taken = 0;

private:
    Display* d;
    Window root = 0, check = 0, moving = 0;
    Atom moveresize = 0;
    int start_x = 0, start_y = 0, win_x = 0, win_y = 0;
};

} // namespace

// The number family takes typed digits once each, with one "input" per
// key; arrows step with one "input" per step. The field's own listeners
// hear each once too: not the inner caption's as well.
TEST_F(real_input, number_fields_take_each_typed_key_once) {
    ASSERT_TRUE(show_logged("<input type=number id=n><input type=integer id=i><input type=decimal id=d>"
                            "<input type=number id=s step=0.5 value=1><input type=text id=t>"));
    struct row {
        const char* id;
        const char* typed;
        const char* value;
        int inputs;
    };
    const row rows[] = {
        {"n", "42.5", "42.5", 4},
        {"i", "-17", "-17", 3},
        {"d", "3.25", "3.25", 4},
        {"t", "42.5", "\"42.5\"", 4},
    };
    for (const row& r : rows) {
        html::element* el = by_id(tool::ustring(tool::chars(r.id)).c_str());
        ASSERT_TRUE(el) << r.id;
        click(el);
        ASSERT_TRUE(turn_until([&] { return v->focus_element.ptr() == el; })) << r.id;
        in->type(r.typed);
        EXPECT_TRUE(turn_until([&] { return value_of(r.id) == r.value; })) << r.id << ": " << value_of(r.id);
        EXPECT_EQ(count_after(r.id, "input", r.inputs), r.inputs) << r.id;
        EXPECT_EQ(count_after(r.id, "input", r.inputs, "heard"), r.inputs) << r.id << ": heard on the field";
        EXPECT_FALSE(el->state & html::element::STATE_INVALID) << r.id;
    }
    html::element* s = by_id(u"s");
    click(s);
    ASSERT_TRUE(turn_until([&] { return v->focus_element.ptr() == s; }));
    in->key(XK_Up);
    in->key(XK_Up);
    in->key(XK_Down);
    EXPECT_TRUE(turn_until([&] { return value_of("s") == "1.5"; })) << value_of("s");
    EXPECT_EQ(count_after("s", "input", 3), 3);
    EXPECT_EQ(count_after("s", "input", 3, "heard"), 3);
}

// A spin box draws its buttons with a step and without one; without, a
// click on them steps by one.
TEST_F(real_input, number_fields_show_spin_buttons_with_and_without_a_step) {
    ASSERT_TRUE(show_logged("<input type=number id=a value=5><input type=number id=b step=0.01 value=5>"));
    for (const char* id : {"a", "b"}) {
        html::element* el = by_id(tool::ustring(tool::chars(id)).c_str());
        ASSERT_TRUE(el);
        ASSERT_EQ(el->children.size(), 3u) << id;
        auto* plus = static_cast<html::element*>(el->children[1].get());
        const html::recti box = plus->border_box(*v, html::element::TO_VIEW);
        EXPECT_GT(box.width(), 4) << id << ": the plus button is drawn";
        click(plus);
    }
    EXPECT_TRUE(turn_until([&] { return value_of("a") == "6" && value_of("b") == "5.01"; }))
        << value_of("a") << " " << value_of("b");
    EXPECT_EQ(count_after("a", "input", 1), 1);
}

// Presses count one click each, however fast: a triple click is three.
TEST_F(real_input, fast_double_and_triple_clicks_count_every_click) {
    ASSERT_TRUE(show_logged("<button id=b>plus one</button><script>globalThis.clicks = 0;"
                            "document.$('#b').on('click', () => ++clicks);</script>"));
    html::element* b = by_id(u"b");
    ASSERT_TRUE(b);
    int expected = 0;
    for (int n : {1, 2, 3}) {
        click(middle(b), n);
        expected += n;
        EXPECT_TRUE(turn_until([&] { return js("clicks") == std::to_string(expected); }))
            << n << " presses: " << js("clicks") << " clicks in all";
        pause_past_double_click();
    }
}

// The pointer hits an element only inside its box: the gap between two
// buttons in a row and a parent's padding around its only child are the
// parent's.
TEST_F(real_input, the_pointer_hits_only_inside_a_box) {
    ASSERT_TRUE(show_logged(
        "<div id=row style='padding: 10px'><button id=l style='margin-right: 12px'>Press me</button>"
        "<button id=r>OK</button></div>"
        "<div id=pad style='padding: 20px; width: 300px; background: #eee'><div id=inner style='height: 40px; "
        "background: white'>inner</div></div>"
        "<script>globalThis.clicks = '';"
        "for (const id of ['l', 'r']) document.$('#' + id).on('click', () => clicks += id);</script>"));
    html::element* l = by_id(u"l");
    html::element* r = by_id(u"r");
    html::element* pad = by_id(u"pad");
    html::element* inner = by_id(u"inner");
    ASSERT_TRUE(l && r && pad && inner);
    const html::recti lb = l->border_box(*v, html::element::TO_VIEW), rb = r->border_box(*v, html::element::TO_VIEW);
    ASSERT_GE(rb.s.x - lb.e.x, 10) << "the gap";
    const html::pointi gap((lb.e.x + rb.s.x) / 2, (rb.s.y + rb.e.y) / 2);
    const html::pointi s = screen(gap);
    in->move(s.x, s.y);
    in->settle();
    EXPECT_FALSE(r->state & html::element::STATE_HOVER) << "hovered from the gap";
    EXPECT_FALSE(l->state & html::element::STATE_HOVER) << "hovered from the gap";
    click(gap);
    click(middle(r));
    EXPECT_TRUE(turn_until([&] { return js("clicks") == "r"; })) << js("clicks");

    const html::recti ib = inner->border_box(*v, html::element::TO_VIEW);
    const html::pointi in_padding = screen(html::pointi((ib.s.x + ib.e.x) / 2, ib.s.y - 14));
    in->move(in_padding.x, in_padding.y);
    in->settle();
    // On a loaded machine the motion may come a turn after the settling.
    EXPECT_TRUE(turn_until([&] { return (pad->state & html::element::STATE_HOVER) != 0; }));
    EXPECT_FALSE(inner->state & html::element::STATE_HOVER) << "hovered from the parent's padding";
    const html::pointi inside = screen(middle(inner));
    in->move(inside.x, inside.y);
    in->settle();
    EXPECT_TRUE(turn_until([&] { return (inner->state & html::element::STATE_HOVER) != 0; }));
}

// A caption drag moves the frame sample by all the pointer moved from the
// press: in one jump and in steps.
TEST_F(real_input, a_caption_drag_moves_the_window_by_the_whole_drag) {
    sample_window s(app, "frame");
    ASSERT_TRUE(s);
    html::element* title = s.by_id(u"title");
    ASSERT_TRUE(title);
    for (int steps : {1, 6}) {
        // A second press on the caption soon after would be a double click, which maximizes.
        pause_past_double_click();
        const html::recti t = title->border_box(*s.v, html::element::TO_VIEW);
        const html::pointi from = s.v->client_screen_pos() + html::pointi((t.s.x + t.e.x) / 2, (t.s.y + t.e.y) / 2);
        const html::pointi before = s.v->client_screen_pos();
        in->drag(from.x, from.y, from.x + 60, from.y + 40, steps);
        EXPECT_TRUE(s.turn_until([&] { return s.v->client_screen_pos() == before + html::pointi(60, 40); }))
            << steps << " steps: moved " << s.v->client_screen_pos().x - before.x << ","
            << s.v->client_screen_pos().y - before.y;
    }
}

// Under a window manager, which moves a window only at the motions that
// come after it takes the drag, a caption drag of one motion moves the frame
// sample by the whole drag too, pauses between press, motion and release
// included.
TEST_F(real_input, a_caption_drag_moves_the_window_under_a_window_manager) {
    sample_window s(app, "frame");
    ASSERT_TRUE(s);
    html::element* title = s.by_id(u"title");
    ASSERT_TRUE(title);
    Display* d = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    GdkScreen* screen = gdk_screen_get_default();
    GdkAtom hint = gdk_atom_intern_static_string("_NET_WM_MOVERESIZE");
    {
        moving_window_manager wm(d);
        ASSERT_TRUE(wm);
        ASSERT_TRUE(s.turn_until([&] { return gdk_x11_screen_supports_net_wm_hint(screen, hint) != 0; }));
        auto wait = [&](auto done) {
            return s.turn_until([&] {
                wm.pump();
                return done();
            });
        };
        auto pause = [&] {
            in->settle();
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
            wait([&] { return std::chrono::steady_clock::now() > end; });
        };
        for (int steps : {1, 3}) {
            pause_past_double_click();
            const html::recti t = title->border_box(*s.v, html::element::TO_VIEW);
            const html::pointi from = s.v->client_screen_pos() + html::pointi((t.s.x + t.e.x) / 2, (t.s.y + t.e.y) / 2);
            const html::pointi before = s.v->client_screen_pos();
            const int taken = wm.moves_taken;
            in->move(from.x, from.y);
            in->button(1, true);
            pause();
            for (int i = 1; i <= steps; ++i) {
                in->move(from.x + 60 * i / steps, from.y + 40 * i / steps);
                pause();
            }
            EXPECT_TRUE(wait([&] { return wm.moves_taken > taken; })) << steps << " steps: the move was handed over";
            in->button(1, false);
            pause();
            EXPECT_TRUE(wait([&] { return s.v->client_screen_pos() == before + html::pointi(60, 40); }))
                << steps << " steps: moved " << s.v->client_screen_pos().x - before.x << ","
                << s.v->client_screen_pos().y - before.y;
        }
    }
    // Later tests find no window manager again.
    EXPECT_TRUE(s.turn_until([&] { return !gdk_x11_screen_supports_net_wm_hint(screen, hint); }));
}

// One-line fields, each typed into as a person types: the value, where the
// caret went (Home then a key inserts at the start), and one "input" per
// change.
TEST_F(real_input, single_line_fields_take_typed_text_once) {
    ASSERT_TRUE(show_logged(
        "<input id=text><input id=pw type=password><input id=zip filter='0~9' maxlength=5>"
        "<input id=short maxlength=3>"
        "<input id=mask type=masked mask='##-##'><input id=date type=date lang=en-US timezone=utc>"));
    struct row {
        const char* id;
        const char* typed;
        bool home_x; // then Home and "X"
        const char* value;
        int inputs;
    };
    const row rows[] = {
        {"text", "abc", true, "\"Xabc\"", 4},
        {"pw", "pw1", false, "\"pw1\"", 3},
        {"zip", "a1b2c345678", false, "\"12345\"", 5},
        {"short", "abcdef", true, "\"abc\"", 3},
        {"mask", "1234", false, "\"12-34\"", 4},
        {"date", "06152025", false, "\"2025-06-15T00:00:00.000Z\"", 8},
    };
    for (const row& r : rows) {
        html::element* el = by_id(tool::ustring(tool::chars(r.id)).c_str());
        ASSERT_TRUE(el) << r.id;
        click(el);
        ASSERT_TRUE(turn_until([&] { return v->focus_element.ptr() && v->focus_element.ptr()->belongs_to(el, true); }))
            << r.id;
        const html::pointi p = middle(el);
        const html::recti box = el->border_box(*v, html::element::TO_VIEW);
        const uint64_t before = print_at(p, p.x - box.s.x, box.e.x - p.x);
        in->type(r.typed);
        if (r.home_x) {
            in->key(XK_Home);
            in->type("X");
        }
        EXPECT_TRUE(turn_until([&] { return value_of(r.id) == r.value; })) << r.id << ": " << value_of(r.id);
        EXPECT_EQ(count_after(r.id, "input", r.inputs), r.inputs) << r.id;
        EXPECT_EQ(count_after(r.id, "input", r.inputs, "heard"), r.inputs) << r.id << ": heard on the field";
        EXPECT_NE(print_at(p, p.x - box.s.x, box.e.x - p.x), before) << r.id << ": the typed text is drawn";
    }
}

// Characters no key of the keymap makes arrive once each, as typed.
TEST_F(real_input, non_ascii_text_arrives_once) {
    ASSERT_TRUE(show_logged("<input id=t><textarea id=a></textarea>"));
    for (const char* id : {"t", "a"}) {
        html::element* el = by_id(tool::ustring(tool::chars(id)).c_str());
        click(el);
        ASSERT_TRUE(turn_until([&] { return v->focus_element.ptr() == el; })) << id;
        in->type("é☕ö");
        EXPECT_TRUE(turn_until([&] { return value_of(id) == "\"é☕ö\""; })) << id << ": " << value_of(id);
        EXPECT_EQ(count_after(id, "input", 3), 3) << id;
    }
}

// samples/date-time/: Tab from the phone goes to the part number, then to
// the date, each showing its focus.
TEST_F(real_input, tab_from_the_phone_field_reaches_the_part_number) {
    sample_window s(app, "date-time");
    ASSERT_TRUE(s);
    html::element* phone = s.by_id(u"phone");
    html::element* part = s.by_id(u"part");
    html::element* date = s.by_id(u"d-en");
    ASSERT_TRUE(phone && part && date);
    auto focused = [&] {
        html::element* f = s.v->focus_element.ptr();
        for (html::element* e = f; e; e = e->parent_element())
            if (e->atts.get(gool::name::symbol("id")).length()) return tool::string(e->atts.get(gool::name::symbol("id")));
        return tool::string("(none)");
    };
    const html::recti pb = phone->border_box(*s.v, html::element::TO_VIEW);
    const html::pointi at = s.v->client_screen_pos() + html::pointi((pb.s.x + pb.e.x) / 2, (pb.s.y + pb.e.y) / 2);
    in->click(at.x, at.y);
    ASSERT_TRUE(s.turn_until([&] { return focused() == tool::string("phone"); })) << focused().c_str();
    in->type("555");
    in->key(XK_Tab);
    EXPECT_TRUE(s.turn_until([&] { return focused() == tool::string("part"); })) << focused().c_str();
    in->key(XK_Tab);
    EXPECT_TRUE(s.turn_until([&] { return focused() == tool::string("d-en"); })) << focused().c_str();
    EXPECT_TRUE(date->state & html::element::STATE_FOCUS);
    // Typing there changes the date, and what it shows.
    const html::recti db = date->border_box(*s.v, html::element::TO_VIEW);
    const html::pointi mid((db.s.x + db.e.x) / 2, (db.s.y + db.e.y) / 2);
    const uint64_t shown = s.print_at(mid, mid.x - db.s.x, db.e.x - mid.x);
    tool::value was, now;
    date->get_value(*s.v, was, 0);
    in->type("07");
    EXPECT_TRUE(s.turn_until([&] {
        date->get_value(*s.v, now, 0);
        return !(now == was);
    }));
    EXPECT_TRUE(s.turn_until([&] { return s.print_at(mid, mid.x - db.s.x, db.e.x - mid.x) != shown; }))
        << "the new date is drawn";
}

// samples/date-time/: a field typed full hands the focus on to the next
// one, and the Tab the user presses there out of habit keeps it there: the
// part number, which the user was never in, is not passed over. The same
// for a date typed full, which hands on to its time.
TEST_F(real_input, a_completed_field_hands_the_focus_on_and_the_next_tab_passes_no_field) {
    sample_window s(app, "date-time");
    ASSERT_TRUE(s);
    html::element* phone = s.by_id(u"phone");
    ASSERT_TRUE(phone);
    auto focused = [&] {
        for (html::element* e = s.v->focus_element.ptr(); e; e = e->parent_element())
            if (e->atts.get(gool::name::symbol("id")).length()) return tool::string(e->atts.get(gool::name::symbol("id")));
        return tool::string("(none)");
    };
    auto text_of = [&](const char* id) {
        tool::value r;
        const std::string expr = std::string("document.$('#") + id + "').textContent";
        if (!qjs::eval(s.v.get(), tool::chars(expr.c_str()), &r)) return std::string("(failed)");
        return std::string(tool::string(r.get(u"")).c_str());
    };
    // A click on the first group, where the number starts.
    const html::recti pb = phone->border_box(*s.v, html::element::TO_VIEW);
    const html::pointi at = s.v->client_screen_pos() + html::pointi(pb.s.x + 12, (pb.s.y + pb.e.y) / 2);
    in->click(at.x, at.y);
    ASSERT_TRUE(s.turn_until([&] { return focused() == tool::string("phone"); })) << focused().c_str();
    in->type("5551234567");
    EXPECT_TRUE(s.turn_until([&] { return focused() == tool::string("part"); })) << focused().c_str();
    in->key(XK_Tab);
    in->type("ab");
    EXPECT_TRUE(s.turn_until([&] { return text_of("part").rfind("ab", 0) == 0; })) << text_of("part");
    EXPECT_EQ(focused(), tool::string("part"));
    // Once the user has been in a field, Tab goes on from it as ever.
    in->key(XK_Tab);
    EXPECT_TRUE(s.turn_until([&] { return focused() == tool::string("d-en"); })) << focused().c_str();
    in->type("07042026");
    EXPECT_TRUE(s.turn_until([&] { return focused() == tool::string("t-en"); })) << focused().c_str();
    const std::string time_was = text_of("t-en");
    in->key(XK_Tab);
    in->type("11");
    EXPECT_TRUE(s.turn_until([&] { return text_of("t-en") != time_was; })) << time_was;
    EXPECT_EQ(focused(), tool::string("t-en"));
}

// samples/gallery/: once Tab has gone from the first text field through the
// password and the number field to the integer field, only that one shows
// a selection: the fields it passed look as they did before (each kept a
// grey selection, so four fields looked selected at once).
TEST_F(real_input, fields_that_tab_passed_show_no_selection) {
    sample_window s(app, "gallery");
    ASSERT_TRUE(s);
    auto field = [&](const char16_t* selector) {
        return html::find_first(s.v.get(), s.v->doc(), tool::wchars(selector, std::char_traits<char16_t>::length(selector)),
                                true, false);
    };
    html::element* passed[] = {field(u"input[type=text]"), field(u"input[type=password]"), field(u"input[type=number]")};
    html::element* last = field(u"input[type=integer]");
    for (html::element* f : passed) ASSERT_TRUE(f);
    ASSERT_TRUE(last);
    // Each field's content as it looks before any input.
    auto print = [&](html::element* f) {
        const html::recti c = f->content_box(*s.v, html::element::TO_VIEW);
        raster::image* fb = s.frame();
        uint64_t sum = 0;
        for (int y = c.s.y; y < c.e.y; ++y)
            for (int x = c.s.x; x < c.e.x; ++x) sum = sum * 31 + fb->pixel(x, y);
        return sum;
    };
    // The page animates (a progress bar), so the loop is turned a while, or
    // until what is waited for, rather than until the server falls quiet.
    auto turns = [&] {
        for (int i = 0; i < 10; ++i) app->turn();
    };
    const html::pointi away = s.v->client_screen_pos() + html::pointi(4, 4);
    in->move(away.x, away.y);
    turns();
    uint64_t before[3];
    for (int i = 0; i < 3; ++i) before[i] = print(passed[i]);

    const html::pointi at = s.v->client_screen_pos() + middle(passed[0]);
    in->move(at.x, at.y);
    in->button(1, true);
    in->button(1, false);
    ASSERT_TRUE(s.turn_until([&] { return passed[0]->state & html::element::STATE_FOCUS; }));
    in->move(away.x, away.y);
    auto focus_in_last = [&] {
        html::element* f = s.v->focus_element.ptr();
        return f && f->belongs_to(last, true);
    };
    for (int tab = 0; tab < 8 && !focus_in_last(); ++tab) {
        html::element* was = s.v->focus_element.ptr();
        in->press(XK_Tab);
        in->release(XK_Tab);
        s.turn_until([&] { return s.v->focus_element.ptr() != was; });
    }
    ASSERT_TRUE(focus_in_last());
    turns();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(print(passed[i]), before[i]) << "field " << i << " looks selected";
}

// Check boxes, radios and a toggle: a click and Space each flip a check box
// once with one "change", a radio's click moves its group, a toggle's click
// turns it, and Tab goes through them in document order.
TEST_F(real_input, checks_radios_and_toggles_answer_clicks_space_and_tab) {
    ASSERT_TRUE(show_logged("<input type=checkbox id=c><input type=radio name=g id=r1 checked>"
                            "<input type=radio name=g id=r2><toggle id=t><option>off</option><option>on</option></toggle>"));
    using E = html::element;
    auto checked = [&](const char16_t* id) { return (by_id(id)->state & E::STATE_CHECKED) != 0; };
    click(by_id(u"c"));
    EXPECT_TRUE(turn_until([&] { return checked(u"c"); }));
    in->key(XK_space);
    EXPECT_TRUE(turn_until([&] { return !checked(u"c"); }));
    EXPECT_EQ(count_after("c", "change", 2), 2);

    click(by_id(u"r2"));
    EXPECT_TRUE(turn_until([&] { return checked(u"r2") && !checked(u"r1"); }));
    EXPECT_EQ(count_after("r2", "change", 1), 1);

    // Tab order from the check box: each radio of the group, then the toggle.
    click(by_id(u"c"));
    turn_until([&] { return checked(u"c"); });
    for (const char16_t* id : {u"r1", u"r2", u"t"}) {
        in->key(XK_Tab);
        EXPECT_TRUE(turn_until([&] { return v->focus_element.ptr() == by_id(id); })) << focus_id();
    }
    const std::string before = value_of("t");
    click(by_id(u"t"));
    EXPECT_TRUE(turn_until([&] { return value_of("t") != before; })) << before;
    EXPECT_EQ(count_after("t", "change", 1), 1);
}

// Lists and drop-downs: in a list a click, the arrows and a typed prefix
// choose, one "change" a choice; Escape closes a drop-down.
TEST_F(real_input, selects_choose_by_mouse_arrows_and_prefix) {
    ASSERT_TRUE(show_logged(
        "<select type=list id=l size=4><option>Apple</option><option>Banana</option><option>Cherry</option>"
        "<option>Date</option></select>"
        "<select id=d><option>Red</option><option>Green</option><option>Blue</option></select>"));
    html::element* l = by_id(u"l");
    ASSERT_TRUE(l && l->first_element());
    click(l->first_element()->next_sibling_element());
    EXPECT_TRUE(turn_until([&] { return value_of("l") == "\"Banana\""; })) << value_of("l");
    in->key(XK_Down);
    EXPECT_TRUE(turn_until([&] { return value_of("l") == "\"Cherry\""; })) << value_of("l");
    in->type("d");
    EXPECT_TRUE(turn_until([&] { return value_of("l") == "\"Date\""; })) << value_of("l");
    EXPECT_EQ(count_after("l", "change", 3), 3);

    // A click opens the drop-down, Escape closes it and keeps the value.
    html::element* d = by_id(u"d");
    click(d);
    EXPECT_TRUE(turn_until([&] { return (d->state & html::element::STATE_OWNS_POPUP) != 0; })) << "opened";
    in->key(XK_Escape);
    EXPECT_TRUE(turn_until([&] { return !(d->state & html::element::STATE_OWNS_POPUP); })) << "Escape closes";
    EXPECT_EQ(value_of("d"), "\"Red\"");
    EXPECT_EQ(count_after("d", "change", 0), 0);
}

// A text area's editing keys: typing, Enter, Backspace and Delete, Home and
// End, Shift+arrows with Ctrl+X and Ctrl+V, Ctrl+A, Ctrl+Z and Ctrl+Y.
TEST_F(real_input, a_text_area_takes_its_editing_keys) {
    ASSERT_TRUE(show_logged("<textarea id=a></textarea>"));
    html::element* a = by_id(u"a");
    click(a);
    ASSERT_TRUE(turn_until([&] { return v->focus_element.ptr() == a; }));
    struct step {
        std::function<void()> keys;
        const char* value;
    };
    const step steps[] = {
        {[&] { in->type("hello\nworld"); }, "\"hello\\nworld\""},
        {[&] { in->key(XK_BackSpace); }, "\"hello\\nworl\""},
        {[&] { in->key(XK_Home); in->key(XK_Delete); }, "\"hello\\norl\""},
        {[&] { in->key(XK_End); in->type("d"); }, "\"hello\\norld\""},
        // The last two characters cut and pasted at the start of the line.
        {[&] { in->key(XK_Left, {XK_Shift_L}); in->key(XK_Left, {XK_Shift_L}); in->key(XK_x, {XK_Control_L});
               in->key(XK_Home); in->key(XK_v, {XK_Control_L}); }, "\"hello\\nldor\""},
        {[&] { in->key(XK_z, {XK_Control_L}); }, "\"hello\\nor\""},
        {[&] { in->key(XK_y, {XK_Control_L}); }, "\"hello\\nldor\""},
        {[&] { in->key(XK_a, {XK_Control_L}); in->type("x"); }, "\"x\""},
    };
    int n = 0;
    for (const step& s : steps) {
        s.keys();
        EXPECT_TRUE(turn_until([&] { return value_of("a") == s.value; })) << "step " << n << ": " << value_of("a");
        ++n;
    }
}

// The plain and the rich text editor under the text area's editing keys:
// typing with Enter, Backspace and Delete, Home and End, Shift+arrows with
// Ctrl+X, Ctrl+C and Ctrl+V, Ctrl+A, Ctrl+Z and Ctrl+Y. After each step the
// value (the text, or the markup), the selected text where the step selects,
// and one "input" per change, each after its "change".
TEST_F(real_input, the_text_editors_take_their_editing_keys) {
    ASSERT_TRUE(show_logged("<style>plaintext, htmlarea { display: block; width: 400px; height: 90px }</style>"
                            "<plaintext id=p></plaintext><htmlarea id=r></htmlarea>"));
    struct step {
        std::function<void()> keys;
        const char* text;     // the plain editor's value
        const char* markup;   // the rich editor's value; the first line stays in its own bare block
        const char* selected; // the selected text; null: not checked
        int inputs;           // the "input" events of the step
    };
    const unsigned long shift = XK_Shift_L, ctrl = XK_Control_L;
    const step steps[] = {
        {[&] { in->type("hello\nworld"); }, "hello\nworld", "hello<p>world</p>", "", 11},
        {[&] { in->key(XK_BackSpace); }, "hello\nworl", "hello<p>worl</p>", nullptr, 1},
        {[&] { in->key(XK_Home); in->key(XK_Delete); }, "hello\norl", "hello<p>orl</p>", nullptr, 1},
        {[&] { in->key(XK_End); in->type("d"); }, "hello\norld", "hello<p>orld</p>", nullptr, 1},
        {[&] { in->key(XK_Left, {shift}); in->key(XK_Left, {shift}); },
         "hello\norld", "hello<p>orld</p>", "ld", 0},
        // The selection cut and pasted at the start of the line.
        {[&] { in->key(XK_x, {ctrl}); in->key(XK_Home); in->key(XK_v, {ctrl}); },
         "hello\nldor", "hello<p>ldor</p>", "", 2},
        {[&] { in->key(XK_z, {ctrl}); }, "hello\nor", "hello<p>or</p>", nullptr, 1},
        {[&] { in->key(XK_y, {ctrl}); }, "hello\nldor", "hello<p>ldor</p>", nullptr, 1},
        // The line copied and pasted after itself.
        {[&] { in->key(XK_End); in->key(XK_Home, {shift}); in->key(XK_c, {ctrl}); },
         "hello\nldor", "hello<p>ldor</p>", "ldor", 0},
        {[&] { in->key(XK_End); in->key(XK_v, {ctrl}); },
         "hello\nldorldor", "hello<p>ldorldor</p>", "", 1},
        {[&] { in->key(XK_a, {ctrl}); },
         "hello\nldorldor", "hello<p>ldorldor</p>", nullptr, 0},
        {[&] { in->type("x"); }, "x", "x", "", 1},
        {[&] { in->key(XK_z, {ctrl}); }, "hello\nldorldor", "hello<p>ldorldor</p>", nullptr, 1},
    };
    for (const char* id : {"p", "r"}) {
        const bool plain = id[0] == 'p';
        html::element* el = by_id(tool::ustring(tool::chars(id)).c_str());
        ASSERT_TRUE(el) << id;
        pause_past_double_click();
        click(el);
        ASSERT_TRUE(turn_until([&] { return v->focus_element.ptr() == el; })) << id << ": " << focus_id();
        const std::string q = std::string("document.$('#") + id + "')";
        auto value = [&] { return js((q + ".value").c_str()); };
        auto selected = [&] { return js((q + ".selection.toString()").c_str()); };
        int n = 0, inputs = 0;
        for (const step& s : steps) {
            s.keys();
            const std::string want = plain ? s.text : s.markup;
            inputs += s.inputs;
            EXPECT_TRUE(turn_until([&] { return value() == want; })) << id << " step " << n << ": " << value();
            if (s.selected)
                EXPECT_TRUE(turn_until([&] { return selected() == s.selected; }))
                    << id << " step " << n << ": selected " << selected();
            EXPECT_TRUE(turn_until([&] { return count(id, "input") >= inputs; })) << id << " step " << n;
            EXPECT_EQ(count_after(id, "input", inputs), inputs) << id << " step " << n;
            ++n;
        }
        EXPECT_EQ(count_after(id, "change", inputs), inputs) << id;
    }
}

// A slider: the arrows step it and a drag along its track moves it, one
// "input" a change.
TEST_F(real_input, a_slider_takes_arrows_and_a_drag) {
    ASSERT_TRUE(show_logged("<input type=hslider id=s min=0 max=100 step=1 value=50 style='width: 300px'>"));
    html::element* s = by_id(u"s");
    click(s);
    ASSERT_TRUE(turn_until([&] { return v->focus_element.ptr() == s; }));
    const std::string clicked = value_of("s");
    in->key(XK_Right);
    EXPECT_TRUE(turn_until([&] { return value_of("s") == std::to_string(std::stoi(clicked) + 1); }))
        << clicked << " " << value_of("s");
    const html::recti b = s->border_box(*v, html::element::TO_VIEW);
    const html::pointi from = screen(middle(s)), to = screen(html::pointi(b.s.x - 30, (b.s.y + b.e.y) / 2));
    const int inputs = count("s", "input");
    in->drag(from.x, from.y, to.x, to.y);
    EXPECT_TRUE(turn_until([&] { return value_of("s") == "0"; })) << value_of("s");
    EXPECT_GT(count("s", "input"), inputs);
}

// The samples with stock fields, each field clicked once and typed into as a
// person would try them: a field that takes text changes its value, and
// nothing crashes or hangs on the way.
TEST_F(real_input, every_sample_field_takes_a_click_and_a_key) {
    for (const char* name : {"inputs", "numbers", "date-time", "gallery", "textarea", "todo"}) {
        sample_window s(app, name);
        ASSERT_TRUE(s) << name;
        tool::array<tool::handle<html::element>> fields;
        html::find_all(s.v.get(), fields, s.v->doc(), tool::wchars(u"input, textarea"), true);
        for (const auto& f : fields) {
            html::element* el = f.get();
            if (!el->is_visible(*s.v) || el->is_disabled() || el->atts.exists(gool::name::symbol("readonly"))) continue;
            const tool::string type(el->atts.get(gool::name::symbol("type")));
            const tool::string id(el->atts.get(gool::name::symbol("id")));
            const html::recti b = el->border_box(*s.v, html::element::TO_VIEW);
            if (b.is_empty() || b.e.y > s.v->client_dim().y) continue;
            const bool text = type.length() == 0 || type == tool::string("text") || type == tool::string("number") ||
                              type == tool::string("integer") || type == tool::string("decimal") ||
                              el->tag == html::tag::TEXTAREA;
            if (!text) continue;
            tool::value before, after;
            el->get_value(*s.v, before, 0);
            // Near the left edge: clear of spin buttons and icons at the right.
            const html::pointi p = s.v->client_screen_pos() + html::pointi(b.s.x + 6, (b.s.y + b.e.y) / 2);
            in->click(p.x, p.y);
            in->key(XK_End);
            in->type("7");
            EXPECT_TRUE(s.turn_until([&] {
                el->get_value(*s.v, after, 0);
                return !(after == before);
            })) << name << " #" << id.c_str();
            pause_past_double_click();
        }
    }
}

// A currency field takes the focus and typed text; Space turns a toggle; in
// an open drop-down, Down then Enter chooses the next option and closes it.
TEST_F(real_input, currency_fields_toggles_and_drop_downs_take_their_keys) {
    ASSERT_TRUE(show_logged("<input type=currency id=m>"
                            "<toggle id=t><option>off</option><option>on</option></toggle>"
                            "<select id=d><option>Red</option><option>Green</option><option>Blue</option></select>"));
    html::element* m = by_id(u"m");
    click(m);
    EXPECT_TRUE(turn_until([&] { return v->focus_element.ptr() && v->focus_element.ptr()->belongs_to(m, true); }))
        << focus_id();
    in->type("12.5");
    EXPECT_TRUE(turn_until([&] { return value_of("m") == "\"12.5\""; })) << value_of("m");
    EXPECT_EQ(count_after("m", "input", 4), 4);

    html::element* t = by_id(u"t");
    click(t);
    ASSERT_TRUE(turn_until([&] { return value_of("t") == "\"on\""; })) << value_of("t");
    in->key(XK_space);
    EXPECT_TRUE(turn_until([&] { return value_of("t") == "\"off\""; })) << value_of("t");
    in->key(XK_space);
    EXPECT_TRUE(turn_until([&] { return value_of("t") == "\"on\""; })) << value_of("t");
    EXPECT_EQ(count_after("t", "change", 3), 3);

    html::element* d = by_id(u"d");
    click(d);
    ASSERT_TRUE(turn_until([&] { return (d->state & html::element::STATE_OWNS_POPUP) != 0; })) << "opened";
    in->key(XK_Down);
    in->key(XK_Return);
    EXPECT_TRUE(turn_until([&] { return !(d->state & html::element::STATE_OWNS_POPUP); })) << "Enter closes";
    EXPECT_TRUE(turn_until([&] { return value_of("d") == "\"Green\""; })) << value_of("d");
    EXPECT_EQ(count_after("d", "change", 1), 1);
}


// A multi-select list and a tree: a click chooses one, Ctrl+click adds,
// Shift+click extends, the arrows and a typed prefix move; in the tree Left
// and Right collapse and expand a node. One "change" a change of choice.
TEST_F(real_input, multi_selects_and_trees_take_clicks_keys_and_prefixes) {
    ASSERT_TRUE(show_logged(
        "<select id=m multiple size=5><option>Ant</option><option>Bee</option><option>Cat</option>"
        "<option>Dog</option><option>Eel</option></select>"
        "<select type=tree id=t><option id=n expanded><caption>Fruit</caption><option>Apple</option>"
        "<option>Pear</option></option><option>Loose</option></select>"));
    html::element* m = by_id(u"m");
    ASSERT_TRUE(m);
    auto option = [&](html::element* list, int i) {
        html::element* o = list->first_element();
        while (o && i--) o = o->next_sibling_element();
        return o;
    };
    auto modified_click = [&](html::element* el, unsigned long mod) {
        in->press(mod);
        click(el);
        in->release(mod);
    };
    struct step {
        std::function<void()> act;
        const char* value;
    };
    const step list_steps[] = {
        {[&] { click(option(m, 1)); }, "[\"Bee\"]"},
        {[&] { modified_click(option(m, 3), XK_Control_L); }, "[\"Bee\",\"Dog\"]"},
        {[&] { modified_click(option(m, 4), XK_Shift_L); }, "[\"Dog\",\"Eel\"]"},
        {[&] { click(option(m, 0)); }, "[\"Ant\"]"},
        {[&] { in->key(XK_Down, {XK_Shift_L}); }, "[\"Ant\",\"Bee\"]"},
        {[&] { in->type("c"); }, "[\"Cat\"]"},
    };
    int n = 0;
    for (const step& s : list_steps) {
        s.act();
        EXPECT_TRUE(turn_until([&] { return value_of("m") == s.value; })) << "step " << n << ": " << value_of("m");
        pause_past_double_click();
        ++n;
    }
    EXPECT_EQ(count_after("m", "change", 6), 6);

    html::element* t = by_id(u"t");
    html::element* node = by_id(u"n");
    ASSERT_TRUE(t && node);
    html::element* apple = option(node, 1);
    ASSERT_TRUE(apple);
    const step tree_steps[] = {
        {[&] { click(apple); }, "\"Apple\""},
        {[&] { in->key(XK_Down); }, "\"Pear\""},
        {[&] { in->key(XK_Down); }, "\"Loose\""},
        {[&] { in->type("p"); }, "\"Pear\""},
    };
    n = 0;
    for (const step& s : tree_steps) {
        s.act();
        EXPECT_TRUE(turn_until([&] { return value_of("t") == s.value; })) << "tree step " << n << ": " << value_of("t");
        ++n;
    }
    // From a leaf Left goes to its node, then collapses it; Right expands it again.
    in->key(XK_Left);
    in->key(XK_Left);
    EXPECT_TRUE(turn_until([&] { return (node->state & html::element::STATE_COLLAPSED) != 0; }));
    EXPECT_FALSE(apple->is_visible(*v)) << "a collapsed node hides its options";
    in->key(XK_Right);
    EXPECT_TRUE(turn_until([&] { return (node->state & html::element::STATE_EXPANDED) != 0; }));
    // A click on the node's arrow (before its caption) collapses it, another expands it.
    // The node's boxes, and its arrow's, follow a change of its state at the
    // next frame, and the change moves the whole tree (it stands on the list's
    // baseline and gains or loses two rows): the arrow is aimed at where the
    // frame showing the change puts it, which the loop may not have drawn yet.
    auto arrow = [&] {
        frame();
        const html::recti nb = node->border_box(*v, html::element::TO_VIEW);
        const html::recti cb = node->first_element()->border_box(*v, html::element::TO_VIEW);
        const int mid = (cb.s.y + cb.e.y) / 2;
        for (int x = nb.s.x; x < nb.e.x; ++x)
            if (node->is_on_icon(*v, html::pointi(x - nb.s.x, mid - nb.s.y))) return html::pointi(x + 2, mid);
        return html::pointi(-1, -1);
    };
    for (auto bit : {html::element::STATE_COLLAPSED, html::element::STATE_EXPANDED}) {
        const html::pointi at = arrow();
        ASSERT_GE(at.x, 0) << "the node shows an arrow";
        pause_past_double_click();
        click(at);
        EXPECT_TRUE(turn_until([&] { return (node->state & bit) != 0; })) << bit << " at " << at.x << "," << at.y;
    }
}

// A calendar: a click on a day chooses it, the arrows move by a day and a
// week, PageUp and PageDown by a month; one "change" a move.
TEST_F(real_input, a_calendar_takes_clicks_arrows_and_pages) {
    ASSERT_TRUE(show_logged("<input type=calendar id=c value=2025-06-15 timezone=utc>"));
    html::element* c = by_id(u"c");
    ASSERT_TRUE(c);
    auto day = [&] {
        return js("(d => d ? d.getUTCFullYear() + '-' + (d.getUTCMonth() + 1) + '-' + d.getUTCDate() : String(d))"
                  "(document.$('#c').value)");
    };
    html::element* cell = html::find_first(v.get(), c, tool::wchars(u"td[value='2025-06-18']"), false, false);
    ASSERT_TRUE(cell);
    click(cell);
    EXPECT_TRUE(turn_until([&] { return day() == "2025-6-18"; })) << day();
    struct row {
        unsigned long key;
        const char* day;
    };
    const row rows[] = {{XK_Right, "2025-6-19"}, {XK_Down, "2025-6-26"}, {XK_Left, "2025-6-25"},
                        {XK_Up, "2025-6-18"},    {XK_Next, "2025-7-18"}, {XK_Prior, "2025-6-18"}};
    for (const row& r : rows) {
        in->key(r.key);
        EXPECT_TRUE(turn_until([&] { return day() == r.day; })) << r.day << ": " << day();
    }
    EXPECT_EQ(count_after("c", "change", 7), 7);
}

// Left and Right move the current day as the days are drawn: in a
// right-to-left calendar the next day stands to the left.
TEST_F(real_input, calendar_arrows_move_as_the_days_are_drawn) {
    ASSERT_TRUE(show_logged("<input type=calendar id=l value=2025-06-18 timezone=utc>"
                            "<input type=calendar id=r dir=rtl lang=ar value=2025-06-18 timezone=utc>"));
    for (const char* id : {"l", "r"}) {
        html::element* c = by_id(tool::ustring(tool::chars(id)).c_str());
        ASSERT_TRUE(c);
        // The current day's cell: the calendar draws its days anew on a move.
        auto current_x = [&] {
            frame();
            html::element* cell = html::find_first(v.get(), c, tool::wchars(u"td:current"), false, false);
            if (!cell) return -1;
            const html::recti b = cell->border_box(*v, html::element::TO_VIEW);
            return (b.s.x + b.e.x) / 2;
        };
        html::element* cell = html::find_first(v.get(), c, tool::wchars(u"td[value='2025-06-18']"), false, false);
        ASSERT_TRUE(cell) << id;
        pause_past_double_click();
        click(cell);
        ASSERT_TRUE(turn_until([&] { return current_x() >= 0; })) << id;
        // 18 June 2025 is a Wednesday: a day either way stays in its week's row.
        for (unsigned long key : {XK_Right, XK_Left, XK_Left}) {
            const int was = current_x();
            in->key(key);
            EXPECT_TRUE(turn_until([&] {
                const int now = current_x();
                return now >= 0 && (key == XK_Right ? now > was : now < was);
            })) << id << (key == XK_Right ? ": Right" : ": Left") << " from x " << was << " to " << current_x();
        }
        EXPECT_EQ(count_after(id, "change", 4), 4) << id;
    }
}

// A context menu by a right click, walked with the arrows and chosen with
// Enter; an item whose handler opens a modal dialog finds its menu closed.
TEST_F(real_input, a_context_menu_closes_before_its_item_opens_a_dialog) {
    ASSERT_TRUE(show_logged(
        "<style>#t { width: 200px; height: 80px; background: #ddd; context-menu: selector(#m) }"
        "menu li { display: block; height: 24px }</style>"
        "<div id=t></div><menu class=context id=m><li id=one>One</li><li id=two>Dialog</li></menu>"
        "<script>globalThis.chosen = ''; globalThis.open_then = 'unseen';"
        "document.on('click', 'menu#m > li', (e, li) => {"
        "  chosen += li.id;"
        "  if (li.id != 'two') return;"
        "  open_then = document.$('#m').state.popup ? 'open' : 'closed';"
        "  Window.this.modal({html: '<html><body>dialog<script>setTimeout(() => Window.this.close(1), 300)'"
        "    + '</' + 'script></body></html>'});"
        "  chosen += '+';"
        "});</script>"));
    html::element* t = by_id(u"t");
    html::element* m = by_id(u"m");
    ASSERT_TRUE(t && m);
    const html::pointi p = screen(middle(t));
    in->click(p.x, p.y, 3);
    ASSERT_TRUE(turn_until([&] { return (m->state & html::element::STATE_POPUP) != 0; })) << "shown";
    in->key(XK_Escape);
    EXPECT_TRUE(turn_until([&] { return !(m->state & html::element::STATE_POPUP); })) << "Escape closes";
    EXPECT_EQ(js("chosen"), "");

    // While the dialog is up (a nested loop), what the screen shows: the
    // windows mapped, and whether the menu's is one of them.
    struct look {
        html::view* v;
        html::element* m;
        int windows = 0;
        bool menu_shown = false;
    } seen{v.get(), m};
    for (const char* expected : {"one", "onetwo+"}) {
        in->click(p.x, p.y, 3);
        ASSERT_TRUE(turn_until([&] { return (m->state & html::element::STATE_POPUP) != 0; })) << expected;
        in->key(XK_Down);
        if (std::string(expected) != "one") {
            in->key(XK_Down);
            g_timeout_add(150, [](gpointer p) -> gboolean {
                auto* s = static_cast<look*>(p);
                GList* all = gdk_screen_get_toplevel_windows(gdk_screen_get_default());
                for (GList* w = all; w; w = w->next) s->windows += gdk_window_is_viewable(GDK_WINDOW(w->data)) ? 1 : 0;
                g_list_free(all);
                html::iwindow* mw = s->v->get_iwindow_of(s->m);
                auto* dw = mw ? static_cast<desktop::window*>(mw->native_handle()) : nullptr;
                s->menu_shown = dw && gdk_window_is_viewable(static_cast<GdkWindow*>(dw->native()));
                return G_SOURCE_REMOVE;
            }, &seen);
        }
        in->key(XK_Return);
        EXPECT_TRUE(turn_until([&] { return js("chosen") == expected; })) << js("chosen");
        EXPECT_FALSE(m->state & html::element::STATE_POPUP);
    }
    EXPECT_EQ(js("open_then"), "closed");
    EXPECT_GE(seen.windows, 2) << "the dialog was up beside the window";
    EXPECT_FALSE(seen.menu_shown) << "the menu was still shown over the dialog";
}

// A scrolling box: the wheel over it and its keys scroll it.
TEST_F(real_input, a_scrolling_box_takes_the_wheel_and_keys) {
    ASSERT_TRUE(show_logged("<div id=s tabindex=0 style='height: 100px; width: 200px; overflow-y: scroll'>"
                            "<div style='height: 1000px'>tall</div></div>"));
    html::element* s = by_id(u"s");
    ASSERT_TRUE(s);
    const html::pointi p = screen(middle(s));
    // The wheel scrolls with momentum: the next notch waits until it is spent.
    auto settled = [&] { return !(s->state & html::element::STATE_SCROLL_ANIMATING); };
    in->wheel(p.x, p.y, -2);
    EXPECT_TRUE(turn_until([&] { return s->scroll_pos().y > 0 && settled(); })) << "the wheel scrolls down";
    const int after_wheel = s->scroll_pos().y;
    in->wheel(p.x, p.y, 1);
    EXPECT_TRUE(turn_until([&] { return s->scroll_pos().y < after_wheel; })) << "and up";
    click(s);
    in->key(XK_End);
    EXPECT_TRUE(turn_until([&] { return s->scroll_pos().y >= 1000 - 100 - 20; })) << s->scroll_pos().y;
    in->key(XK_Home);
    EXPECT_TRUE(turn_until([&] { return s->scroll_pos().y == 0; })) << s->scroll_pos().y;
    in->key(XK_Next);
    EXPECT_TRUE(turn_until([&] { return s->scroll_pos().y > 40; })) << s->scroll_pos().y;
}

// A tooltip shows after the pointer rests on an element with a title and
// goes when the pointer leaves.
TEST_F(real_input, a_tooltip_shows_on_hover_and_goes_on_leaving) {
    ASSERT_TRUE(show_logged("<span id=a title='A tip' style='display: inline-block'>hover here</span><p id=b>elsewhere</p>"));
    html::element* a = by_id(u"a");
    html::element* b = by_id(u"b");
    const html::pointi pa = screen(middle(a)), pb = screen(middle(b));
    in->move(pa.x, pa.y);
    in->settle();
    EXPECT_EQ(v->tooltip_owner.ptr(), nullptr) << "not at once";
    EXPECT_TRUE(turn_until([&] { return v->tooltip_owner.ptr() == a; }));
    in->move(pb.x, pb.y);
    EXPECT_TRUE(turn_until([&] { return v->tooltip_owner.ptr() == nullptr; }));
}

// A free scroll bar: its arrow steps, a click on the track pages, a drag of
// the slider moves it, one "change" a move.
TEST_F(real_input, a_scroll_bar_takes_arrows_track_clicks_and_a_drag) {
    ASSERT_TRUE(show_logged("<widget type=hscrollbar id=sb style='width: 200px; height: 16px'></widget>"));
    html::element* sb = by_id(u"sb");
    ASSERT_TRUE(sb);
    const html::recti b = sb->border_box(*v, html::element::TO_VIEW);
    const int y = (b.s.y + b.e.y) / 2;
    // 16 px arrows at both ends; the slider covers a quarter of the track.
    click(html::pointi(b.e.x - 8, y));
    EXPECT_TRUE(turn_until([&] { return value_of("sb") == "10"; })) << value_of("sb");
    pause_past_double_click();
    click(html::pointi(b.e.x - 30, y));
    EXPECT_TRUE(turn_until([&] { return value_of("sb") == "35"; })) << value_of("sb");
    pause_past_double_click();
    click(html::pointi(b.s.x + 8, y));
    EXPECT_TRUE(turn_until([&] { return value_of("sb") == "25"; })) << value_of("sb");
    EXPECT_EQ(count_after("sb", "change", 3), 3);
    // The slider starts a quarter of the way along: dragged to the far end.
    pause_past_double_click();
    const int track = b.width() - 32;
    const html::pointi from = screen(html::pointi(b.s.x + 16 + track / 4 + track / 8, y));
    const html::pointi to = screen(html::pointi(b.e.x + 40, y));
    in->drag(from.x, from.y, to.x, to.y);
    // The far end: the range less the page the slider stands for.
    EXPECT_TRUE(turn_until([&] { return value_of("sb") == "75"; })) << value_of("sb");
    EXPECT_GT(count("sb", "change"), 3);
}

// A menu button: a click opens its menu, the arrows move, Enter chooses and
// closes, Escape closes without choosing, a click on an item chooses it.
TEST_F(real_input, a_menu_button_opens_walks_and_chooses) {
    ASSERT_TRUE(show_logged("<button type=menu id=mb>Menu<menu id=m><li id=m1>First</li><li id=m2>Second</li>"
                            "</menu></button><script>globalThis.chosen = '';"
                            "document.on('click', 'menu#m > li', (e, li) => { chosen += li.id; });</script>"));
    html::element* mb = by_id(u"mb");
    html::element* m = by_id(u"m");
    ASSERT_TRUE(mb && m);
    auto open = [&] { return (m->state & html::element::STATE_POPUP) != 0; };
    click(mb);
    ASSERT_TRUE(turn_until(open));
    in->key(XK_Escape);
    EXPECT_TRUE(turn_until([&] { return !open(); })) << "Escape closes";
    pause_past_double_click();
    click(mb);
    ASSERT_TRUE(turn_until(open));
    // A menu a button opens starts on its first item; Down moves on, and wraps.
    EXPECT_TRUE(by_id(u"m1")->state & html::element::STATE_CURRENT);
    in->key(XK_Down);
    in->key(XK_Down);
    in->key(XK_Down);
    in->key(XK_Return);
    EXPECT_TRUE(turn_until([&] { return js("chosen") == "m2"; })) << js("chosen");
    EXPECT_FALSE(open());
    // A click on an item chooses it.
    pause_past_double_click();
    click(mb);
    ASSERT_TRUE(turn_until(open));
    const html::recti first = by_id(u"m1")->border_box(*v, html::element::TO_SCREEN);
    in->click((first.s.x + first.e.x) / 2, (first.s.y + first.e.y) / 2);
    EXPECT_TRUE(turn_until([&] { return js("chosen") == "m2m1"; })) << js("chosen");
}

// Date and time parts step with the arrows: Up and Down change the part
// with the caret, Right moves to the next part; one "input" a step.
TEST_F(real_input, time_and_date_parts_step_with_the_arrows) {
    ASSERT_TRUE(show_logged("<input type=time id=tm value='10:30' lang=en-GB timezone=utc>"
                            "<input type=date id=dt value='2025-06-15' lang=en-US timezone=utc>"));
    struct row {
        const char* id;
        const char* up;   // after Up on the first part
        const char* then; // after Right, Up, Down, Down
    };
    const row rows[] = {{"tm", "T11:30:00", "T11:29:00"}, {"dt", "2025-07-15T", "2025-07-14T"}};
    for (const row& r : rows) {
        ASSERT_TRUE(click_first_part(r.id)) << r.id;
        auto has = [&](const char* part) { return value_of(r.id).find(part) != std::string::npos; };
        in->key(XK_Up);
        EXPECT_TRUE(turn_until([&] { return has(r.up); })) << r.id << ": " << value_of(r.id);
        in->key(XK_Right);
        for (unsigned long k : {XK_Up, XK_Down, XK_Down}) in->key(k);
        EXPECT_TRUE(turn_until([&] { return has(r.then); })) << r.id << ": " << value_of(r.id);
        EXPECT_EQ(count_after(r.id, "input", 4), 4) << r.id;
        pause_past_double_click();
    }
}

// An hour digit no second digit keeps within the clock is the whole hour:
// the next digit goes on to the minutes ("9", "7" is 9:07, not 12:07), in
// a 12-hour and a 24-hour field alike; "1" still waits for a second digit.
// The 12-hour fields are complete with their AM or PM.
TEST_F(real_input, a_time_field_moves_on_after_an_hour_that_is_whole) {
    ASSERT_TRUE(show_logged("<input type=time id=us lang=en-US timezone=utc no-seconds>"
                            "<input type=time id=gb lang=en-GB timezone=utc no-seconds>"
                            "<input type=time id=ten lang=en-US timezone=utc no-seconds>"));
    struct row {
        const char* id;
        const char* typed;
        const char* time; // in the value
    };
    const row rows[] = {{"us", "97a", "T09:07"}, {"gb", "37", "T03:07"}, {"ten", "1007p", "T22:07"}};
    for (const row& r : rows) {
        ASSERT_TRUE(click_first_part(r.id)) << r.id;
        in->type(r.typed);
        EXPECT_TRUE(turn_until([&] { return value_of(r.id).find(r.time) != std::string::npos; }))
            << r.id << ": " << value_of(r.id);
        pause_past_double_click();
    }
}

// What a user types first into a 12-hour field that already shows a time
// (the date-time sample's, 9:30:00 AM): a part clicked or moved to takes the
// first digit as a new number ("9" over a shown 9 is nine, not 12); "a" or
// "p" sets the half of the day in its own part and is refused in the others
// (the digit after it shows that it changed nothing). ">" in a sequence is
// the Right arrow.
TEST_F(real_input, a_twelve_hour_field_takes_what_is_typed_over_a_shown_time) {
    struct row {
        const char* value; // the field's starting value
        const char* typed; // after a click on the hour
        const char* time;  // in the value
    };
    const row rows[] = {
        {"09:30:00", "97", "T09:07:00"},   {"09:30:00", "1007p5", "T10:07:05"}, {"11:15:00", "97", "T09:07:00"},
        {"12:45:00", "97", "T21:07:00"},   {"15:30:00", "a1", "T13:30:00"},     {"09:30:00", "p7", "T07:30:00"},
        {"09:30:00", ">45", "T09:45:00"},  {"09:30:00", ">5>a7", "T09:05:07"},  {"09:30:00", "1", "T01:30:00"},
        {"09:30:00", ">>>p", "T21:30:00"}, {"21:30:00", ">>>a", "T09:30:00"},
    };
    std::string fields;
    for (size_t i = 0; i < std::size(rows); ++i)
        fields += "<input type=time id=t" + std::to_string(i) + " lang=en-US timezone=utc value='" + rows[i].value + "'>";
    ASSERT_TRUE(show_logged(fields));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const row& r = rows[i];
        const std::string id = "t" + std::to_string(i);
        ASSERT_TRUE(click_first_part(id.c_str())) << id;
        for (const char* c = r.typed; *c; ++c) {
            if (*c == '>') in->key(XK_Right);
            else in->type(std::string_view(c, 1));
        }
        EXPECT_TRUE(turn_until([&] { return value_of(id).find(r.time) != std::string::npos; }))
            << r.value << " + \"" << r.typed << "\": " << value_of(id);
        pause_past_double_click();
    }
}

// A check-mark list: a click on an option's mark checks or unchecks it, a
// click on its text only makes it current; Space toggles the current one.
TEST_F(real_input, a_check_mark_list_toggles_by_its_marks_and_space) {
    ASSERT_TRUE(show_logged("<select type=list multiple=checkmarks id=l><option>Apple</option>"
                            "<option checked>Banana</option><option>Cherry</option></select>"));
    html::element* l = by_id(u"l");
    ASSERT_TRUE(l && l->first_element());
    html::element* apple = l->first_element();
    html::element* banana = apple->next_sibling_element();
    auto mark = [&](html::element* o) {
        const html::recti b = o->border_box(*v, html::element::TO_VIEW);
        for (int x = b.s.x; x < b.e.x; ++x)
            if (o->is_on_icon(*v, html::pointi(x - b.s.x, b.height() / 2))) return html::pointi(x + 3, (b.s.y + b.e.y) / 2);
        return html::pointi(-1, -1);
    };
    const html::pointi on_apple = mark(apple);
    ASSERT_GE(on_apple.x, 0) << "the option shows a mark";
    click(on_apple);
    EXPECT_TRUE(turn_until([&] { return value_of("l") == "[\"Apple\",\"Banana\"]"; })) << value_of("l");
    pause_past_double_click();
    click(mark(banana));
    EXPECT_TRUE(turn_until([&] { return value_of("l") == "[\"Apple\"]"; })) << value_of("l");
    pause_past_double_click();
    const html::recti text = banana->border_box(*v, html::element::TO_VIEW);
    click(html::pointi(text.e.x - 10, (text.s.y + text.e.y) / 2));
    EXPECT_TRUE(turn_until([&] { return (banana->state & html::element::STATE_CURRENT) != 0; }));
    EXPECT_EQ(value_of("l"), "[\"Apple\"]") << "the text does not check";
    in->key(XK_space);
    EXPECT_TRUE(turn_until([&] { return value_of("l") == "[\"Apple\",\"Banana\"]"; })) << value_of("l");
}

// A long list keeps its current option in view with the arrows, scrolling
// only as far as that needs: not while the new current option was in view,
// and then by no more than brings it to the near edge. The page shows each
// choice below the list, as an application does.
TEST_F(real_input, a_long_list_scrolls_only_to_keep_the_current_option_in_view) {
    std::string options;
    for (int i = 1; i <= 60; ++i) options += "<option>Row " + std::to_string(i) + "</option>";
    ASSERT_TRUE(show_logged("<select type=list id=l style='height: 300px'>" + options + "</select><p id=chosen></p>"
                            "<script>document.$('#l').on('change', () => "
                            "document.$('#chosen').textContent = document.$('#l').value + ' ' + document.$('#l').scrollTop);</script>"));
    html::element* l = by_id(u"l");
    ASSERT_TRUE(l && l->first_element());
    auto option = [&](int i) {
        html::element* o = l->first_element();
        while (o && i--) o = o->next_sibling_element();
        return o;
    };
    auto client = [&] {
        html::recti r = l->client_rect(*v);
        r.offset(l->view_pos(*v));
        return r;
    };
    auto shown = [&](int i) {
        frame();
        const html::recti b = option(i)->border_box(*v, html::element::TO_VIEW), c = client();
        return b.s.y >= c.s.y && b.e.y <= c.e.y;
    };
    auto current = [&](int i) { return (option(i)->state & html::element::STATE_CURRENT) != 0; };
    click(option(1));
    ASSERT_TRUE(turn_until([&] { return current(1); }));
    int rows_shown = 0;
    while (rows_shown < 60 && shown(rows_shown)) ++rows_shown;
    ASSERT_GT(rows_shown, 5);
    // Down through the shown rows, then past the last one; Up back to the top.
    int at = 1, changes = 1;
    auto press = [&](unsigned long key, int to) {
        const int before = l->scroll_pos().y;
        const bool was_shown = shown(to);
        in->key(key);
        EXPECT_TRUE(turn_until([&] { return current(to); })) << "row " << to;
        for (int i = 0; i < 3; ++i) app->turn();
        EXPECT_TRUE(shown(to)) << "row " << to << " is in view, scrolled to " << l->scroll_pos().y;
        if (was_shown) EXPECT_EQ(l->scroll_pos().y, before) << "row " << to << " was in view";
        else EXPECT_GT(std::abs(l->scroll_pos().y - before), 0) << "row " << to;
        // Scrolled no further than needed: the row stands at the near edge.
        if (!was_shown) {
            const html::recti b = option(to)->border_box(*v, html::element::TO_VIEW), c = client();
            EXPECT_EQ(key == XK_Down ? b.e.y : b.s.y, key == XK_Down ? c.e.y : c.s.y) << "row " << to;
        }
        at = to;
        ++changes;
    };
    while (at < rows_shown + 2) press(XK_Down, at + 1);
    const int scrolled = l->scroll_pos().y;
    EXPECT_GT(scrolled, 0);
    // Up: nothing moves until the current row reaches the top of the view.
    while (at > 0) press(XK_Up, at - 1);
    EXPECT_EQ(l->scroll_pos().y, 0);
    EXPECT_EQ(count_after("l", "change", changes), changes);
}

// samples/controls/: Tab reaches every control a user can operate, each
// once, and each shows that it has the focus; Space at the details' summary
// opens them.
TEST_F(real_input, tab_reaches_every_control_of_the_controls_sample_and_shows_it) {
    sample_window s(app, "controls");
    ASSERT_TRUE(s);
    auto name = [&](html::element* el) {
        if (!el) return std::string("(none)");
        const tool::string id(el->atts.get(gool::name::symbol("id")));
        return id.length() ? std::string(id.c_str()) : std::string(html::tag::symbol_name(el->tag).c_str());
    };
    // The pixels of the element's box and a band around it, where a ring stands.
    auto look = [&](html::element* el) {
        html::recti b = el->border_box(*s.v, html::element::TO_VIEW);
        raster::image* fb = s.frame();
        uint64_t sum = 0;
        for (int y = std::max(0, b.s.y - 5); y < b.e.y + 5; ++y)
            for (int x = std::max(0, b.s.x - 5); x < b.e.x + 5; ++x) sum = sum * 31 + fb->pixel(x, y);
        return sum;
    };
    const html::pointi top = s.v->client_screen_pos() + html::pointi(400, 14);
    in->click(top.x, top.y);
    in->settle();
    struct stop {
        tool::handle<html::element> el;
        uint64_t focused;
    };
    std::vector<stop> stops;
    for (int i = 0; i < 30; ++i) {
        in->key(XK_Tab);
        html::element* was = stops.empty() ? nullptr : stops.back().el.get();
        s.turn_until([&] { return s.v->focus_element.ptr() && s.v->focus_element.ptr() != was; });
        html::element* f = s.v->focus_element.ptr();
        if (!f || (!stops.empty() && f == stops.front().el.get())) break;
        for (int k = 0; k < 5; ++k) app->turn();
        stops.push_back({f, look(f)});
    }
    std::string order;
    for (const stop& st : stops) order += name(st.el.get()) + " ";
    EXPECT_EQ(order, "press ok two three a1 a2 b1 b2 wifi wired power link list summary ");
    // Away from them (the focus on the first again), each looks otherwise.
    ASSERT_TRUE(s.turn_until([&] { return s.v->focus_element.ptr() == stops.front().el.get(); }));
    for (size_t i = 1; i < stops.size(); ++i)
        EXPECT_NE(look(stops[i].el.get()), stops[i].focused) << name(stops[i].el.get()) << " shows no focus";
    // Space at the summary opens the details.
    html::element* more = s.by_id(u"more");
    ASSERT_TRUE(more);
    for (int i = 0; i < 30 && name(s.v->focus_element.ptr()) != "summary"; ++i) {
        in->key(XK_Tab);
        in->settle();
    }
    ASSERT_EQ(name(s.v->focus_element.ptr()), "summary");
    const bool open = more->state & html::element::STATE_EXPANDED;
    in->key(XK_space);
    EXPECT_TRUE(s.turn_until([&] { return bool(more->state & html::element::STATE_EXPANDED) != open; }));
}

// A password typed into a local page reaches its field, and a network frame
// beside it gets none of the window's input: it cannot make itself the
// window's events root, its mouse capture holds only over its own box, it
// cannot take the focus out of the local field, and the key state it polls
// shows nothing of what is typed there.
TEST_F(real_input, keys_typed_into_a_local_page_reach_no_network_frame) {
    const std::string remote =
        "<body style='margin:0'><div id=grab style='height:30px'>grab</div><input id=mine><script>"
        "const log = [], seen = [], down = new Set(), mine = document.getElementById('mine');"
        "const put = () => document.body.setAttribute('log', log.join(' '));"
        "try { Window.this.eventsRoot = document.body; log.push('root'); } catch (e) { log.push(e.message); }"
        "document.body.on('keydown', e => { log.push(e.code); put(); });"
        "document.getElementById('grab').on('mousedown click', e => { log.push(e.type); put(); });"
        // It keeps taking the capture and the focus, and polls the keys.
        "setInterval(() => { document.getElementById('grab').state.capture(true);"
        "  try { mine.focus(); log.push('focus'); put(); } catch (e) {} }, 10);"
        "const names = [...'ABCDEFGHIJKLMNOPQRSTUVWXYZ'].map(c => 'Key' + c).concat([...'0123456789'].map(d => 'Digit' + d));"
        "setInterval(() => { for (const k of names) { if (Event.keyState(k) && !down.has(k)) { down.add(k); seen.push(k); }"
        "  else if (!Event.keyState(k)) down.delete(k); } document.body.setAttribute('seen', seen.join(' ')); }, 5);"
        "put();"
        "<\\/script></body>"; // inside the local page's script
    ASSERT_TRUE(show_logged("<input id=pw type=password><button id=ok>ok</button>"
                            "<frame id=f style='behavior:frame; height: 80px'></frame>"
                            "<script>globalThis.loaded = 'no'; globalThis.clicks = 0;"
                            "document.$('#ok').on('click', () => ++clicks);"
                            "setTimeout(() => { try { loaded = String(document.$('#f').xcall('loadDocument', `" + remote +
                            "`, 'http://127.0.0.1:9/remote.htm')); } catch (e) { loaded = e.message; } }, 1);</script>"));
    // The frame's document is the frame element's child, which the local page reaches.
    auto frame = [&](const char* what) {
        return js(("document.$('#f').firstElementChild?.body?.getAttribute('" + std::string(what) + "') ?? ''").c_str());
    };
    EXPECT_TRUE(turn_until([&] { return frame("log") != ""; })) << js("loaded") << " " << js("String(document.$('#f').firstElementChild)");
    const std::string refused = "a document of lower trust cannot change the window";
    EXPECT_EQ(frame("log"), refused);
    // The user's click on the local button is the local page's.
    click(by_id(u"ok"));
    EXPECT_TRUE(turn_until([&] { return js("String(clicks)") == "1"; })) << frame("log");
    html::element* pw = by_id(u"pw");
    click(pw);
    ASSERT_TRUE(turn_until([&] { return v->focus_element.ptr() == pw; }));
    // Each key held a while, as a person's: a poll every 5 ms would see it.
    for (const unsigned long k : {XK_h, XK_u, XK_n, XK_t, XK_e, XK_r, XK_2}) {
        in->press(k);
        in->settle();
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(60);
        while (std::chrono::steady_clock::now() < end) app->turn();
        in->release(k);
        in->settle();
    }
    EXPECT_TRUE(turn_until([&] { return value_of("pw") == "\"hunter2\""; })) << value_of("pw");
    EXPECT_EQ(count_after("pw", "input", 7), 7);
    EXPECT_EQ(v->focus_element.ptr(), pw) << "the focus stayed in the local field";
    EXPECT_EQ(frame("log"), refused) << "the frame heard no key and no click, and took no focus";
    EXPECT_EQ(frame("seen"), "") << "the frame read no key";
    // Over its own box the frame's capture holds: a press beside its element
    // reaches it.
    html::element* f = by_id(u"f");
    const html::recti fb = f->border_box(*v, html::element::TO_VIEW);
    click(html::pointi(fb.s.x + 100, fb.e.y - 10));
    EXPECT_TRUE(turn_until([&] { return frame("log").find("mousedown") != std::string::npos; })) << frame("log");
}

namespace {

// The pixel the X server shows at a point of the window, 0xRRGGBB.
uint32_t shown_pixel(GdkWindow* top, html::pointi p) {
    Display* d = GDK_WINDOW_XDISPLAY(top);
    XImage* img = XGetImage(d, GDK_WINDOW_XID(top), p.x, p.y, 1, 1, AllPlanes, ZPixmap);
    if (!img) return 0;
    const uint32_t px = uint32_t(XGetPixel(img, 0, 0) & 0xFFFFFF);
    XDestroyImage(img);
    return px;
}

} // namespace

// Wheeling a long list draws the list again on every scroll frame and not
// the pane beside it: the pane's paint handler is not called, and the
// screen still shows it, beside the rows that moved.
TEST_F(real_input, scrolling_a_list_repaints_the_list_and_not_the_pane_beside_it) {
    std::string rows;
    for (int i = 1; i <= 400; ++i) rows += "<div>Row " + std::to_string(i) + "</div>";
    ASSERT_TRUE(show("<html><style>body { margin: 0; flow: vertical; height: 100% }"
                     "#list { height: 1*; overflow: auto } #list > div { height: 22px }"
                     "#side { height: 100px; background: #3a86ff }</style><body><div id=list>" +
                         rows +
                         "</div><div id=side></div><script>globalThis.paints = 0; globalThis.scrolls = 0;"
                         "document.$('#side').paintContent = function (g) { ++paints; return false; };"
                         "document.$('#list').on('scroll', () => ++scrolls);</script></body></html>",
                     "test:scroll-repaint", html::recti(300, 200, 900, 700)));
    html::element* list = by_id(u"list");
    html::element* side = by_id(u"side");
    ASSERT_TRUE(list && side);
    ASSERT_TRUE(turn_until([&] { return js("paints") != "0"; })) << "the pane is painted with the window";
    const html::pointi p = screen(middle(list));
    in->move(p.x, p.y); // the pointer's arrival may repaint what it hovers
    in->settle();
    for (int i = 0; i < 20; ++i) app->turn();
    const std::string painted = js("paints");
    const html::pointi in_side = middle(side), row_text(12, 11);
    EXPECT_EQ(shown_pixel(top, in_side), 0x3a86ffu);

    auto settled = [&] { return !(list->state & html::element::STATE_SCROLL_ANIMATING); };
    in->wheel(p.x, p.y, -3);
    ASSERT_TRUE(turn_until([&] { return list->scroll_pos().y > 22 && settled(); })) << list->scroll_pos().y;
    for (int i = 0; i < 20; ++i) app->turn();
    EXPECT_GT(std::stoi(js("scrolls")), 1) << "several scroll frames";
    EXPECT_EQ(js("paints"), painted) << "the pane was painted again on scroll frames";
    EXPECT_EQ(shown_pixel(top, in_side), 0x3a86ffu) << "the pane is still shown";
    // The rows moved on the screen: the first line's pixels changed.
    uint64_t before = 0, after = 0;
    for (int x = 0; x < 80; ++x) before = before * 31 + shown_pixel(top, html::pointi(x, row_text.y));
    in->wheel(p.x, p.y, 2);
    ASSERT_TRUE(turn_until([&] { return settled(); }));
    for (int i = 0; i < 20; ++i) app->turn();
    for (int x = 0; x < 80; ++x) after = after * 31 + shown_pixel(top, html::pointi(x, row_text.y));
    EXPECT_NE(before, after) << "the list's rows were drawn again";
    EXPECT_EQ(js("paints"), painted);
}

namespace {

// A window of another program's kind in this process: a button that offers
// one file as "text/uri-list" to a drag begun on it.
struct file_drag_source {
    GtkWidget* window = nullptr;
    GtkWidget* button = nullptr;
    explicit file_drag_source(const char* uri) : uri(uri) {
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        button = gtk_button_new_with_label("drag me");
        gtk_container_add(GTK_CONTAINER(window), button);
        gtk_window_move(GTK_WINDOW(window), 0, 0);
        gtk_window_set_default_size(GTK_WINDOW(window), 160, 80);
        gtk_drag_source_set(button, GDK_BUTTON1_MASK, nullptr, 0, GDK_ACTION_COPY);
        gtk_drag_source_add_uri_targets(button);
        g_signal_connect(button, "drag-data-get", G_CALLBACK(on_get), this);
        g_signal_connect(button, "drag-begin", G_CALLBACK(on_begin), this);
        gtk_widget_show_all(window);
    }
    ~file_drag_source() { gtk_widget_destroy(window); }
    static void on_get(GtkWidget*, GdkDragContext*, GtkSelectionData* sd, guint, guint, file_drag_source* self) {
        gchar* uris[] = {const_cast<gchar*>(self->uri), nullptr};
        gtk_selection_data_set_uris(sd, uris);
    }
    static void on_begin(GtkWidget*, GdkDragContext* c, file_drag_source* self) { self->drag = c; }
    // Whether the window under the pointer answered the drag's last position
    // with an action it takes: a release before that answer drops nothing.
    bool taken() const {
        return drag && gdk_drag_context_get_dest_window(drag) && gdk_drag_context_get_selected_action(drag) != 0;
    }
    const char* uri;
    GdkDragContext* drag = nullptr; // the drag under way, GTK's own
};

} // namespace

// A file dragged from another window (a real drag through the X server, with
// the drag protocol between the two windows) and dropped on the page: the
// "drop" after a "dragaccept" answered true carries the file's name as its
// data, and where it was dropped.
TEST_F(real_input, a_dropped_file_names_the_file_and_where_it_was_dropped) {
    ASSERT_TRUE(show_logged("<div id=zone style='height: 200px'>drop here</div>"
                            "<script>globalThis.dropped = '';"
                            "document.on('dragaccept', e => true);"
                            "document.on('drop', e => { dropped = JSON.stringify(e.data) + ' at ' + e.clientX + ','"
                            " + e.clientY; return true; });</script>"));
    file_drag_source source("file:///tmp/a%20dropped%20file.txt");
    GdkWindow* src = gtk_widget_get_window(source.window);
    ASSERT_TRUE(turn_until([&] { return src && gdk_window_is_viewable(src); }));
    for (int i = 0; i < 10; ++i) app->turn();
    int sx = 0, sy = 0;
    gdk_window_get_origin(gtk_widget_get_window(source.button), &sx, &sy);
    GtkAllocation a;
    gtk_widget_get_allocation(source.button, &a);
    const html::pointi from(sx + a.width / 2, sy + a.height / 2);
    const html::pointi at(120, 60), to = screen(at);
    // A person's drag: the press, moves each handled before the next (the
    // source begins the drag past its threshold, the window answers each
    // position), and the release once the window has taken the drag where
    // it ends.
    in->move(from.x, from.y);
    in->settle();
    in->button(1, true);
    in->settle();
    for (int i = 1; i <= 12; ++i) {
        in->move(from.x + (to.x - from.x) * i / 12, from.y + (to.y - from.y) * i / 12);
        in->settle();
    }
    ASSERT_TRUE(turn_until([&] { return source.taken(); })) << "the window did not take the drag";
    in->button(1, false);
    ASSERT_TRUE(turn_until([&] { return js("dropped") != ""; })) << "no drop came";
    EXPECT_EQ(js("dropped"), "{\"dataType\":\"file\",\"data\":\"file:///tmp/a dropped file.txt\"} at 120,60");
}

// A tree that nothing in it is current yet: Right and Left, which act on the
// current option, do nothing; a Down after them starts at the first option.
TEST_F(real_input, a_tree_without_a_current_option_ignores_right_and_left) {
    static const struct {
        const char* behavior;
        const char16_t* first; // the first option the cursor can rest on
    } trees[] = {{"", u"n"}, {" style='behavior:tree'", u"c"}};
    for (const auto& tree : trees)
        for (KeySym key : {XK_Right, XK_Left}) {
            SCOPED_TRACE(std::string(key == XK_Right ? "Right" : "Left") + tree.behavior);
            ASSERT_TRUE(show_logged(std::string("<select type=tree id=t") + tree.behavior +
                                    "><option id=n expanded><caption id=c>Fruit</caption>"
                                    "<option>Apple</option></option><option id=loose>Loose</option></select>"));
            html::element* t = by_id(u"t");
            html::element* node = by_id(u"n");
            html::element* first = by_id(tree.first);
            ASSERT_TRUE(t && node && first);
            // The keys go where the pointer is: over the page, off the tree.
            const html::pointi page = screen(html::pointi(400, 300));
            in->move(page.x, page.y);
            in->key(XK_Tab);
            ASSERT_TRUE(turn_until([&] { return v->focus_element.ptr() == t; })) << focus_id();
            ASSERT_FALSE(html::find_first(v.get(), t, tool::wchars(u"option:current"), false, false))
                << "an option is current already";
            in->key(key);
            in->key(XK_Down);
            ASSERT_TRUE(turn_until([&] { return html::find_first(v.get(), t, tool::wchars(u":current"), false, false); }))
                << "Down made nothing current";
            EXPECT_TRUE(first->state & html::element::STATE_CURRENT) << "the arrow moved the cursor";
            EXPECT_TRUE(node->state & html::element::STATE_EXPANDED) << "the node closed";
        }
}
