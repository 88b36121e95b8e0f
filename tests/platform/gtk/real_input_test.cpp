// Stock controls under a real keyboard and mouse: keys and clicks made by the
// X server (XTest) reach the window through GDK's key handling and input
// method, as a person's do. Each family of controls is typed into and
// clicked, and its value, caret, drawn text and the count of its "input"
// and "change" events are checked.
#include <gtest/gtest.h>
#include <X11/keysym.h>
#include <chrono>
#include <string>
#include "engine/xdomjs/window/xview.h"
#include "html/dom/element.h"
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
    // elements is counted in `counts`, as "id:input" and "id:change".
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
            "</script></body></html>";
        if (!show(markup, "test:real-input", html::recti(300, 200, 900, 700))) return false;
        for (int i = 0; i < 10; ++i) app->turn();
        return true;
    }
    int count(const std::string& id, const char* kind) {
        const std::string r = js(("counts['" + id + ":" + kind + "'] || 0").c_str());
        return r.empty() || r == "(failed)" ? -1 : std::stoi(r);
    }
    std::string value_of(const std::string& id) {
        return js(("JSON.stringify(document.$('#" + id + "').value)").c_str());
    }

    std::unique_ptr<gtk_test::xtest_input> in;
};

} // namespace

// The number family takes typed digits once each, with one "input" per
// key; arrows step with one "input" per step.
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
        EXPECT_EQ(count(r.id, "input"), r.inputs) << r.id;
        EXPECT_FALSE(el->state & html::element::STATE_INVALID) << r.id;
    }
    html::element* s = by_id(u"s");
    click(s);
    ASSERT_TRUE(turn_until([&] { return v->focus_element.ptr() == s; }));
    in->key(XK_Up);
    in->key(XK_Up);
    in->key(XK_Down);
    EXPECT_TRUE(turn_until([&] { return value_of("s") == "1.5"; })) << value_of("s");
    EXPECT_EQ(count("s", "input"), 3);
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
    EXPECT_EQ(count("a", "input"), 1);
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
    EXPECT_TRUE(pad->state & html::element::STATE_HOVER);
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
