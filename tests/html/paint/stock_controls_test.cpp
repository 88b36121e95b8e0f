// The stock look of the built-in controls in a window, operated through the
// view's mouse handling: what a person sees after clicking, hovering and
// focusing, compared pixel by pixel.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <tuple>
#include <utility>
#include <vector>
#include "html/behaviors/families.h"
#include "html/dom/document.h"
#include "html/dom/selector_context.h"
#include "osx/text_services.h"
#include "../view/popup_host.h"
#include "pixel_window.h"
#include "xgl/application.h"

namespace stock_controls_test {

namespace {

using tool::handle;
using html::pointi;
using html::recti;

struct stock_controls : ::testing::Test {
    tool::handle<xgl::application> app = xgl::app_factory();
    handle<paint_test::pixel_window> w = new paint_test::pixel_window();
    static void SetUpTestSuite() {
        html::behavior::init_buttons();
        html::behavior::init_bars();
        html::behavior::init_selects();
        html::behavior::init_edits();
        html::behavior::init_datetime();
    }
    stock_controls() {
        osx::install_text_services();
        w->on_size({300, 120});
    }
    ~stock_controls() override { w->stop(); }
    void load(const std::string& css, const std::string& body) {
        w->fake_mouse = false;
        w->dispatch_behavior_events = true;
        w->load_markup("<html><head><style>html { background: white } body { margin: 10px; font: 14px 'DejaVu Sans' } " + css +
                       "</style></head><body>" + body + "</body></html>");
        w->snapshot();
    }
    html::element* by_id(const char16_t* id) { return w->doc()->find_by_id(tool::wchars(id), true, false); }
    recti box(const char16_t* id) { return by_id(id)->border_box(*w, html::element::TO_VIEW); }
    void settle() {
        for (int i = 0; i < 8 && w->run_idle();) ++i;
        w->commit_update(false);
    }
    void move(pointi p) { w->on_mouse(2, 0, 0, p, 4); }
    void click(pointi p) {
        move(p);
        w->on_mouse(4, 1, 0, p, 4);
        w->on_mouse(3, 1, 0, p, 4);
        settle();
    }
    static pointi centre(const recti& r) { return {(r.s.x + r.e.x) / 2, (r.s.y + r.e.y) / 2}; }
    // Pixels of the two boxes (same size) further apart than a shade.
    static int differing(raster::image& img, const recti& a, const recti& b) {
        int off = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const uint32_t p = img.pixel(a.s.x + x, a.s.y + y), q = img.pixel(b.s.x + x, b.s.y + y);
                for (int s = 0; s < 32; s += 8)
                    if (std::abs(int(p >> s & 0xFF) - int(q >> s & 0xFF)) > 8) {
                        ++off;
                        break;
                    }
            }
        return off;
    }
};

// A box or radio ticked with the mouse looks, once the mouse has left, the
// same as one checked in the markup: with the stock look and with an
// author's own (whose colours, border and corners stay in the checked state).
TEST_F(stock_controls, a_control_checked_by_the_user_looks_like_one_checked_in_the_markup) {
    for (const char* css : {"", ".own { width: 14px; height: 14px; padding: 0; border: 2px solid #444;"
                                " background: white; } .own:checked { background: #2a2 }"
                                " input[type=radio].own { border-radius: 8px } input[type=radio].own:checked"
                                " { background: #24c }"}) {
        const std::string cls = *css ? " class=own" : "";
        load(css, "<input id=a type=checkbox" + cls + "> <input id=b type=checkbox checked" + cls +
                      "> <input id=c type=radio name=x" + cls + "> <input id=d type=radio name=y checked" + cls +
                      ">");
        if (*css) {
            EXPECT_EQ(box(u"a").width(), 14) << "the author's width is the box's";
            EXPECT_EQ(box(u"c").width(), 14);
        }
        click(centre(box(u"a")));
        click(centre(box(u"c")));
        EXPECT_TRUE(by_id(u"a")->state & html::element::STATE_CHECKED);
        EXPECT_TRUE(by_id(u"c")->state & html::element::STATE_CHECKED);
        move({290, 110});
        w->set_focus(nullptr, 0, false);
        settle();
        handle<raster::image> img = w->snapshot();
        ASSERT_EQ(box(u"a").size(), box(u"b").size());
        EXPECT_EQ(differing(*img, box(u"a"), box(u"b")), 0) << css;
        EXPECT_EQ(differing(*img, box(u"c"), box(u"d")), 0) << css;
        if (*css) {
            // The checked radio keeps its round corner and its border.
            const recti d = box(u"d");
            EXPECT_EQ(img->pixel(d.s.x, d.s.y) & 0xFFFFFF, 0xFFFFFFu) << "a corner outside the circle";
            const uint32_t edge = img->pixel(d.s.x + 1, (d.s.y + d.e.y) / 2);
            EXPECT_LT(int(edge >> 16 & 0xFF), 0x80) << "the dark border, not the blue fill";
            EXPECT_LT(int(edge & 0xFF), 0x80);
        }
    }
}

// Hover lights the border, focus puts a ring around the box, and a stock
// box shows its tick.
TEST_F(stock_controls, hover_and_focus_show_on_check_boxes_and_radios) {
    load("", "<input id=a type=checkbox> <input id=r type=radio>");
    move({290, 110});
    settle();
    for (const char16_t* id : {u"a", u"r"}) {
        const recti r = box(id);
        handle<raster::image> before = w->snapshot();
        const uint32_t border = before->pixel(r.s.x + r.width() / 2, r.s.y);
        move(centre(r));
        settle();
        handle<raster::image> hovered = w->snapshot();
        EXPECT_NE(hovered->pixel(r.s.x + r.width() / 2, r.s.y) & 0xFFFFFF, border & 0xFFFFFF) << "hover border";
        const pointi ring(r.s.x + r.width() / 2, r.s.y - 2);
        EXPECT_EQ(hovered->pixel(ring.x, ring.y) & 0xFFFFFF, 0xFFFFFFu);
        w->set_focus(by_id(id), 0, false);
        settle();
        EXPECT_NE(w->snapshot()->pixel(ring.x, ring.y) & 0xFFFFFF, 0xFFFFFFu) << "a focus ring above the box";
        move({290, 110});
        w->set_focus(nullptr, 0, false);
        settle();
    }
}

// A click below or beside the text of a line of boxes is no click on the
// first of them (the line's inline blocks once claimed every point off the
// lines), and the first box is not shown hovered when the pointer is away.
TEST_F(stock_controls, a_click_away_from_the_boxes_checks_none) {
    load("", "<input id=a type=checkbox> <input id=b type=checkbox>");
    click({290, 110});
    click({200, 12});
    EXPECT_FALSE(by_id(u"a")->state & (html::element::STATE_CHECKED | html::element::STATE_HOVER));
    EXPECT_FALSE(by_id(u"b")->state & html::element::STATE_CHECKED);
    click(centre(box(u"b")));
    EXPECT_TRUE(by_id(u"b")->state & html::element::STATE_CHECKED);
}

// A slider's track shows from the first paint on, with the stock look and
// with an author's background, before any pointer comes near it. The slider
// stands between white space in a paragraph: once its knob had moved (a
// restyle), it was painted with its width and no height.
TEST_F(stock_controls, a_slider_track_shows_from_the_start) {
    for (const char* css : {"", "input { background: #ddd; border-radius: 0.6em }"}) {
        load(css, "<div><div>title</div>\n  <input id=h type=hslider value=30 style='width: 240px'>\n  <div>30</div></div>");
        const recti r = box(u"h");
        ASSERT_FALSE(r.is_empty());
        for (int pass = 0; pass < 2; ++pass) {
            settle();
            handle<raster::image> img = w->snapshot();
            const uint32_t track = img->pixel(r.s.x + r.width() * 3 / 4, (r.s.y + r.e.y) / 2) & 0xFFFFFF;
            EXPECT_NE(track, 0xFFFFFFu) << css << " pass " << pass;
        }
    }
}

// A slider's knob stands where its value puts it from the first paint on
// (it sat at the start of the track until the first click), and stays there
// after a restyle such as the focus coming: across from the left for a
// plain one, from the right for an inverted one.
TEST_F(stock_controls, a_slider_knob_shows_its_value_from_the_first_paint) {
    w->on_size({400, 160});
    load("", "<div>title</div><input id=h type=hslider value=30 style='width: 200px'>"
             "<input id=i type=hslider min=0 max=50 value=10 inverted style='width: 200px'>"
             "<input id=z type=hslider value=0 style='width: 200px'>"
             "<input id=f type=hslider value=100 style='width: 200px'>");
    struct {
        const char16_t* id;
        double at; // the knob's centre as a share of the track from the left
    } cases[] = {{u"h", 0.3}, {u"i", 0.8}, {u"z", 0.0}, {u"f", 1.0}};
    auto blue = [](uint32_t p) { return int(p & 0xFF) > int(p >> 16 & 0xFF) + 40; };
    for (int pass = 0; pass < 2; ++pass) {
        settle();
        handle<raster::image> img = w->snapshot();
        for (const auto& c : cases) {
            const recti track = box(c.id);
            const int y = (track.s.y + track.e.y) / 2;
            const int want = std::clamp(track.s.x + int(track.width() * c.at), track.s.x + 1, track.e.x - 2);
            EXPECT_TRUE(blue(img->pixel(want, y))) << tool::string(c.id).c_str() << " pass " << pass << " at " << want;
            // Away from the knob, the track.
            for (int x : {track.s.x + 1, track.e.x - 2})
                if (std::abs(x - want) > 30)
                    EXPECT_FALSE(blue(img->pixel(x, y))) << tool::string(c.id).c_str() << " pass " << pass << " at " << x;
        }
        w->set_focus(by_id(u"h"), 0, false);
    }
}

// The rows of the box's column `x` whose pixels differ from `ground` by more
// than a shade: the first and the last (-1 when none).
std::pair<int, int> rows_off(raster::image& img, int x, int y0, int y1, uint32_t ground) {
    int first = -1, last = -1;
    for (int y = y0; y < y1; ++y) {
        const uint32_t p = img.pixel(x, y);
        bool off = false;
        for (int s = 0; s < 24; s += 8) off = off || std::abs(int(p >> s & 0xFF) - int(ground >> s & 0xFF)) > 24;
        if (!off) continue;
        if (first < 0) first = y;
        last = y;
    }
    return {first, last};
}

// A toggle's track and its label share a middle line (the track sat 5 px
// high), and with an author's ground and padding the track stays inside.
TEST_F(stock_controls, a_toggles_track_sits_on_its_labels_middle) {
    load(".own { background: #ffcc88; padding: 4px; }",
         "<div>A <toggle id=t><option id=o>off</option><option>on</option></toggle> "
         "<toggle id=u class=own checked><option>off</option><option id=p>on</option></toggle> B</div>");
    handle<raster::image> img = w->snapshot();
    for (auto [id, label, ground] : {std::tuple{u"t", u"o", 0xFFFFFFu}, std::tuple{u"u", u"p", 0xFFCC88u}}) {
        const recti t = box(id), l = box(label);
        const recti c = by_id(id)->content_box(*w, html::element::TO_VIEW);
        // The track's left end is round: look a third of the way in.
        const auto [top, bottom] = rows_off(*img, c.s.x + 9, t.s.y, t.e.y, ground);
        ASSERT_GE(top, 0) << tool::string(id).c_str();
        EXPECT_LE(std::abs((top + bottom) - (l.s.y + l.e.y)), 3)
            << tool::string(id).c_str() << ": track " << top << "-" << bottom << ", label " << l.s.y << "-" << l.e.y;
        EXPECT_GE(top, c.s.y) << "inside the box";
        EXPECT_LE(bottom, c.e.y);
    }
}

// A progress bar beside a button and text stands on their middle line.
TEST_F(stock_controls, a_progress_bar_stands_on_its_rows_middle) {
    load("", "<div style='flow: horizontal; border-spacing: 8px'><button id=b>Load again</button>"
             "<progress id=p value=40 max=100></progress><meter id=m value=0.5></meter><span>loading</span></div>");
    for (const char16_t* id : {u"p", u"m"})
        EXPECT_LE(std::abs((box(id).s.y + box(id).e.y) - (box(u"b").s.y + box(u"b").e.y)), 2) << tool::string(id).c_str();
}

// Tab puts a ring around a menu button, a selector, a slider and a
// drop-down, as around a plain button.
TEST_F(stock_controls, tab_shows_a_focus_ring_on_menu_buttons_sliders_and_drop_downs) {
    w->on_size({400, 200});
    load("div { margin: 8px 4px }",
         "<div><button id=m type=menu>Menu<menu><li>First</li></menu></button></div>"
         "<div><button id=s type=selector value=a><menu class=popup><li value=a>Small</li></menu></button></div>"
         "<div><input id=h type=hslider value=30></div>"
         "<div><select id=d><option>Apple</option></select></div>");
    for (const char16_t* id : {u"m", u"s", u"h", u"d"}) {
        const recti r = box(id);
        const pointi ring(r.s.x + r.width() / 2, r.s.y - 2);
        EXPECT_EQ(w->snapshot()->pixel(ring.x, ring.y) & 0xFFFFFF, 0xFFFFFFu) << tool::string(id).c_str();
        w->set_focus(by_id(id), 2, false); // by Tab
        settle();
        EXPECT_NE(w->snapshot()->pixel(ring.x, ring.y) & 0xFFFFFF, 0xFFFFFFu) << tool::string(id).c_str() << " ring";
        w->set_focus(nullptr, 0, false);
        settle();
    }
}

// Only the focused field shows a selection: a one-line field that Tab went
// through (focus by Tab selects its whole text) looks, once the focus has
// left, like its twin that was never selected (each kept a grey selection).
TEST_F(stock_controls, a_field_shows_its_selection_only_while_focused) {
    w->on_size({400, 260});
    load("input, select { display: block; margin: 4px }",
         "<input id=a value=one><input id=b value=one><input id=n type=number value=12>"
         "<input id=m type=number value=12><select id=e editable><option>Apple</option></select>"
         "<select id=f editable><option>Apple</option></select><button id=z>Next</button>");
    for (auto [id, twin] : {std::pair{u"a", u"b"}, {u"n", u"m"}, {u"e", u"f"}}) {
        html::element* f = by_id(id);
        // The field itself or the caption that edits its text.
        html::element* text = *id == u'a' ? f : html::find_first(w.get(), f, tool::wchars(u"caption"), false, false);
        ASSERT_TRUE(text);
        w->set_focus(text, 2, false); // by Tab
        settle();
        const recti c = f->content_box(*w, html::element::TO_VIEW), d = by_id(twin)->content_box(*w, html::element::TO_VIEW);
        EXPECT_GT(differing(*w->snapshot(), c, d), 20) << tool::string(id).c_str() << ": selected while focused";
        w->set_focus(by_id(u"z"), 2, false); // Tab on
        settle();
        EXPECT_EQ(differing(*w->snapshot(), box(id), box(twin)), 0) << tool::string(id).c_str() << " after";
    }
}

// The dark pixels (green below 0x90) of the box: their bounds.
recti dark_bounds(raster::image& img, const recti& r) {
    int left = -1, right = -1, top = -1, bottom = -1;
    for (int y = r.s.y; y < r.e.y; ++y)
        for (int x = r.s.x; x < r.e.x; ++x)
            if ((img.pixel(x, y) >> 8 & 0xFF) < 0x90) {
                if (left < 0 || x < left) left = x;
                right = std::max(right, x);
                if (top < 0) top = y;
                bottom = y;
            }
    return recti(pointi(left, top), pointi(right, bottom));
}

// Small expander arrows with a gap before their labels, each centred on its
// label's letters, open or closed, at two font sizes (they stood 4 px above
// the middle, at the top of the row); a drop-down whose caption (a
// placeholder here) ends before its button; the selector shows the
// drop-down arrow.
TEST_F(stock_controls, tree_arrows_are_small_and_captions_end_before_the_button) {
    w->on_size({400, 200});
    for (const char* size : {"14px", "20px"}) {
        load(std::string("#t { font-size: ") + size + " }",
             "<select type=tree id=t style='height: 120px; width: 180px'><option expanded><caption id=c>Animals"
             "</caption><option><caption id=k>Birds</caption><option>Owl</option></option><option>Cat</option>"
             "</option></select>");
        handle<raster::image> img = w->snapshot();
        const recti t = box(u"t");
        for (const char16_t* id : {u"c", u"k"}) {
            const recti c = box(id);
            const recti arrow = dark_bounds(*img, recti(pointi(t.s.x + 2, c.s.y - 4), pointi(c.s.x, c.e.y)));
            const recti letters = dark_bounds(*img, c);
            const std::string at = std::string(size) + " " + tool::string(id).c_str();
            ASSERT_GE(arrow.s.x, 0) << at << ": an arrow before the label";
            EXPECT_LE(arrow.width(), 10) << at << ": small";
            EXPECT_LE(arrow.height(), 8) << at;
            EXPECT_GE(c.s.x - arrow.e.x, 4) << at << ": a gap before the label";
            EXPECT_LE(std::abs((arrow.s.y + arrow.e.y) - (letters.s.y + letters.e.y)), 2)
                << at << ": arrow " << arrow.s.y << "-" << arrow.e.y << ", letters " << letters.s.y << "-"
                << letters.e.y;
        }
    }

    load("", "<select id=d placeholder='Choose a city'><option>Oslo</option></select>"
             "<button id=s type=selector value=a><menu class=popup><li value=a>Small</li></menu></button>");
    handle<raster::image> img = w->snapshot();

    html::element* d = by_id(u"d");
    html::element* cap = html::find_first(w.get(), d, tool::wchars(u"caption"), false, false);
    html::element* button = html::find_first(w.get(), d, tool::wchars(u"button"), false, false);
    ASSERT_TRUE(cap && button);
    const recti cr = cap->border_box(*w, html::element::TO_VIEW), br = button->border_box(*w, html::element::TO_VIEW);
    EXPECT_LE(cr.e.x, br.s.x);
    EXPECT_LE(cap->max_content_width(*w), cap->content_box(*w).width()) << "the placeholder shows whole";

    const recti s = box(u"s");
    const auto [atop, abottom] = rows_off(*img, s.e.x - 14, s.s.y + 2, s.e.y - 2, img->pixel(s.e.x - 4, s.s.y + 4));
    EXPECT_GE(atop, 0) << "the selector's arrow";
}

// A drop-down keeps its width when a choice replaces its placeholder (it
// shrank from 130 to 98 px) and when more of a multiple choice's options are
// checked (it widened with the counter), and its caption's letters end with
// a gap before the button's arrow (3 px).
TEST_F(stock_controls, a_drop_down_keeps_its_width_and_a_gap_before_its_arrow) {
    w->on_size({500, 200});
    load("", "<div><select id=d placeholder='Choose a city'><option>Lisbon</option><option>Oslo</option>"
             "</select></div><div><select id=m multiple><option>Monday</option><option>Tuesday</option>"
             "<option>Wednesday</option><option>Thursday</option><option>Friday</option></select></div>");
    // The last column of the caption's letters and the arrow's first.
    auto gap = [&](const char16_t* id) {
        handle<raster::image> img = w->snapshot();
        const recti r = box(id);
        const uint32_t ground = img->pixel(r.e.x - 3, r.s.y + 3);
        int last_letter = -1, arrow = -1;
        html::element* button = html::find_first(w.get(), by_id(id), tool::wchars(u"button"), false, false);
        const int button_x = button->border_box(*w, html::element::TO_VIEW).s.x;
        for (int x = r.s.x + 3; x < r.e.x - 3; ++x) {
            const auto [top, bottom] = rows_off(*img, x, r.s.y + 3, r.e.y - 3, ground);
            if (top < 0) continue;
            if (x < button_x) last_letter = x;
            else if (arrow < 0) arrow = x;
        }
        return arrow - last_letter - 1;
    };
    const int d_width = box(u"d").width(), m_width = box(u"m").width();
    EXPECT_GE(gap(u"d"), 5) << "after the placeholder";
    by_id(u"d")->set_value(*w, tool::value(tool::ustring(u"Oslo")), 0);
    settle();
    w->snapshot();
    EXPECT_EQ(box(u"d").width(), d_width) << "a city chosen";

    tool::value days = tool::value::make_array();
    for (const char16_t* day : {u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday"}) {
        days.push(tool::value(tool::ustring(day)));
        by_id(u"m")->set_value(*w, days, 0);
        settle();
        w->snapshot();
        EXPECT_EQ(box(u"m").width(), m_width) << "up to " << tool::string(day).c_str() << " checked";
    }
}

// A one-line field's text longer than the field stays inside its padding:
// it was drawn past the right border, up to the next control.
TEST_F(stock_controls, a_long_line_stays_inside_its_field) {
    w->on_size({400, 120});
    load("", "<input id=a value='Right-click me for the edit menu, a line longer than the field'>");
    handle<raster::image> img = w->snapshot();
    const recti r = box(u"a");
    const recti inside = by_id(u"a")->padding_box(*w, html::element::TO_VIEW);
    ASSERT_LT(r.e.x + 40, 400);
    const recti past_border(pointi(r.e.x, r.s.y), pointi(r.e.x + 40, r.e.y));
    EXPECT_EQ(dark_bounds(*img, past_border).s.x, -1) << "letters right of the field";
    const recti letters = dark_bounds(*img, recti(inside.s, pointi(inside.e.x + 40, inside.e.y)));
    EXPECT_LT(letters.e.x, inside.e.x);
}

// The stock bars show their groove the whole length of the track, the thumb
// hovered or not, and a thumb as long as the visible share (0 to 100 by a
// page of 25: a quarter of the track between the 12 px arrows). The track
// around the thumb was bare and the thumb lost 2 px at each end, a 10 px
// square in an 80 px bar.
TEST_F(stock_controls, scroll_bars_show_their_groove_and_a_thumb_of_the_visible_share) {
    w->on_size({300, 160});
    load("widget { display: block; margin: 4px }",
         "<widget type=vscrollbar id=v style='width: 14px; height: 80px'></widget>"
         "<widget type=hscrollbar id=h style='width: 200px; height: 14px'></widget>");
    for (const char16_t* id : {u"v", u"h"}) {
        const bool vertical = *id == u'v';
        const recti r = box(id);
        // Along the bar's middle line: each pixel's green, from the bar's start.
        auto line = [&](raster::image& img) {
            std::vector<int> g;
            const int len = vertical ? r.height() : r.width();
            for (int i = 0; i < len; ++i)
                g.push_back(int((vertical ? img.pixel((r.s.x + r.e.x) / 2, r.s.y + i)
                                          : img.pixel(r.s.x + i, (r.s.y + r.e.y) / 2)) >> 8 & 0xFF));
            return g;
        };
        for (bool hovered : {false, true}) {
            // Hovered: the pointer on the track past the thumb.
            const pointi over = vertical ? pointi((r.s.x + r.e.x) / 2, r.e.y - 14) : pointi(r.e.x - 14, (r.s.y + r.e.y) / 2);
            move(hovered ? over : pointi(290, 150));
            settle();
            handle<raster::image> img = w->snapshot();
            const std::vector<int> g = line(*img);
            const int len = int(g.size()), track = len - 24;
            const int groove = g[len - 14];
            const std::string at = tool::string(id).c_str() + std::string(hovered ? " hovered" : "");
            EXPECT_LT(groove, 0xF8) << at << ": the groove is not the page's white";
            // The thumb: the run of pixels darker than the groove after the first arrow.
            int first = -1, last = -1;
            for (int i = 12; i < len - 12; ++i)
                if (g[i] < groove - 16) {
                    if (first < 0) first = i;
                    last = i;
                }
            ASSERT_GE(first, 0) << at;
            EXPECT_NEAR(last - first + 1, track / 4, 1) << at << ": thumb " << first << "-" << last;
            for (int i = 12; i < first; ++i) EXPECT_EQ(g[i], groove) << at << " before the thumb, at " << i;
        }
    }
}

// An empty date field has the plain border of a filled one, not the error's
// red (which read as an error before anything was typed); a typed date that
// does not exist still shows red.
TEST_F(stock_controls, an_empty_date_field_shows_no_error) {
    load("input { display: block; margin: 4px }",
         "<input type=date id=e lang=en-US><input type=date id=f lang=en-US value=2025-06-15>"
         "<input type=date id=x lang=en-US>");
    w->set_focus(html::find_first(w.get(), by_id(u"x"), tool::wchars(u"caption"), false, false), 1, false);
    for (char16_t c : std::u16string(u"02312025")) w->on_key(2, c, 0, 0);
    w->set_focus(nullptr, 0, false);
    settle();
    handle<raster::image> img = w->snapshot();
    auto border = [&](const char16_t* id) {
        const recti r = box(id);
        return img->pixel(r.s.x, (r.s.y + r.e.y) / 2) & 0xFFFFFF;
    };
    EXPECT_EQ(border(u"e"), border(u"f"));
    const uint32_t red = border(u"x");
    EXPECT_GT(int(red >> 16 & 0xFF), int(red & 0xFF) + 0x40) << std::hex << red << ": a wrong date is red";
}

// A list with no author height is as tall as its `size` rows and scrolls
// the rest (it showed every option); an author's height stands.
TEST_F(stock_controls, a_list_shows_its_size_in_rows) {
    w->on_size({400, 400});
    struct row {
        const char* attrs;
        int options, rows; // rows 0: the author's 100 px
    };
    for (const row r : {row{"size=4", 8, 4}, row{"size=6 type=list", 8, 6}, row{"size=3 multiple", 5, 3},
                        row{"type=list multiple=checkmarks size=2", 4, 2}, row{"size=3 style='height: 100px'", 5, 0}}) {
        std::string options;
        for (int i = 0; i < r.options; ++i) options += "<option id=o" + std::to_string(i) + ">Fruit</option>";
        load("", std::string("<select id=l ") + r.attrs + ">" + options + "</select>");
        const recti list = by_id(u"l")->content_box(*w, html::element::TO_VIEW);
        const int row_height = box(u"o0").height();
        ASSERT_GT(row_height, 10) << r.attrs;
        EXPECT_EQ(list.height(), r.rows ? r.rows * row_height : 100) << r.attrs;
        if (!r.rows) continue;
        const std::string first_hidden = "o" + std::to_string(r.rows);
        EXPECT_GE(box(tool::ustring(tool::string(first_hidden.c_str())).c_str()).s.y, list.e.y) << r.attrs;
    }
}

// The shortcuts of a menu line up in a column at its right edge.
TEST_F(stock_controls, menu_shortcuts_line_up) {
    w->on_size({400, 260});
    load("menu.context { visibility: visible }",
         "<menu class=context><li id=u>Undo<span class=accesskey>Ctrl+Z</span></li>"
         "<li id=c>Cut<span class=accesskey>Ctrl+X</span></li>"
         "<li id=a>Select All<span class=accesskey>Ctrl+A</span></li></menu>");
    tool::array<handle<html::element>> keys;
    html::find_all(w.get(), keys, w->doc(), tool::wchars(u".accesskey"), true);
    ASSERT_EQ(keys.size(), 3u);
    const recti first = keys[0]->border_box(*w, html::element::TO_VIEW);
    for (const handle<html::element>& k : keys) {
        const recti r = k->border_box(*w, html::element::TO_VIEW);
        EXPECT_LE(std::abs(r.e.x - first.e.x), 1) << tool::string(k->get_text(*w)).c_str();
    }
}

// The multi-select drop-down's pointer area is its drawn box: a press
// beside it opens nothing (its area once reached far past the box).
TEST_F(stock_controls, a_multi_select_takes_presses_on_its_box_only) {
    load("", "<div style='width:180px'>\n  <select id=s multiple><option>Monday</option><option selected>Tuesday</option>"
             "<option selected>Wednesday</option><option selected>Friday</option></select>\n</div>");
    w->on_size({400, 120});
    settle();
    w->snapshot();
    const recti b = box(u"s");
    ASSERT_FALSE(b.is_empty());
    html::element* s = by_id(u"s");
    for (int dx : {3, 20, 50}) {
        html::element* hit = w->find_element({b.e.x + dx, (b.s.y + b.e.y) / 2}, html::FIND_INPUT);
        EXPECT_FALSE(hit && hit->belongs_to(s, true)) << dx << " px right of the box " << b.s.x << "-" << b.e.x;
    }
    html::element* in = w->find_element({b.e.x - 3, (b.s.y + b.e.y) / 2}, html::FIND_INPUT);
    EXPECT_TRUE(in && in->belongs_to(s, true));
}

// A tooltip has its own stock colours, not its owner's: a white-text
// button's tooltip is dark text on a light ground.
TEST_F(stock_controls, a_tooltip_has_colours_of_its_own) {
    load("", "<button id=b title='Close the window' style='color: white; background: #c33'>X</button>");
    handle<html::element> tip, anchor;
    uint32_t placement = 0;
    ASSERT_TRUE(w->request_tooltip_at(centre(box(u"b")), tip, anchor, placement));
    html::style* st = tip->get_style(*w);
    ASSERT_TRUE(st);
    const uint32_t text = st->color.to_argb(), back = st->background_color.to_argb();
    EXPECT_NE(text & 0xFFFFFF, 0xFFFFFFu) << "not the owner's white";
    EXPECT_GT(int(back >> 24), 0) << "a ground of its own";
    const auto luma = [](uint32_t c) { return (int(c >> 16 & 0xFF) * 3 + int(c >> 8 & 0xFF) * 6 + int(c & 0xFF)) / 10; };
    EXPECT_GT(std::abs(luma(text) - luma(back)), 100) << "readable";
}

// Calendars: every cell of a right-to-left calendar with long weekday names
// lies inside the calendar (its first column was cut at the left edge), each
// weekday name shows whole, and the footer shows today's date with no stray
// ":" before it. A fieldset's legend sits on the frame's top edge.
TEST_F(stock_controls, calendar_cells_stay_inside_footers_have_no_colon_and_legends_sit_on_the_edge) {
    w->on_size({600, 400});
    load("", "<div style='flow:horizontal'><widget type=calendar id=l lang=en-US value=2025-09-09></widget>"
             "<widget type=calendar id=r lang=ar dir=rtl value=2025-09-09 style='width:230px'></widget></div>"
             "<fieldset id=f style='width:200px'><legend id=g>Legend</legend>Inside</fieldset>");
    settle();
    w->snapshot();
    for (const char16_t* id : {u"l", u"r"}) {
        html::element* cal = by_id(id);
        const recti outer = box(id);
        int cells = 0;
        tool::array<handle<html::element>> found;
        html::find_all(w.get(), found, cal, tool::wchars(u"td,th"), true);
        for (const handle<html::element>& e : found) {
            const recti r = e->border_box(*w, html::element::TO_VIEW);
            ++cells;
            EXPECT_GE(r.s.x, outer.s.x) << tool::string(id).c_str() << " cell " << cells;
            EXPECT_LE(r.e.x, outer.e.x) << tool::string(id).c_str() << " cell " << cells;
        }
        EXPECT_GE(cells, 7 * 7);
        // Each weekday name fits its column whole (Arabic's abbreviated names
        // are words: they were cut at both ends).
        tool::array<handle<html::element>> heads;
        html::find_all(w.get(), heads, cal, tool::wchars(u"th"), true);
        for (const handle<html::element>& h : heads)
            EXPECT_LE(h->max_content_width(*w), h->content_box(*w).width())
                << tool::string(id).c_str() << " " << tool::string(h->get_text(*w)).c_str();
        html::element* footer = html::find_first(w.get(), cal, tool::wchars(u"footer"), false, false);
        ASSERT_TRUE(footer);
        const tool::ustring text = footer->get_text(*w);
        EXPECT_EQ(text.chars().index_of(u':'), -1) << "no stray colon";
        EXPECT_FALSE(text.is_empty());
    }
    const recti frame = box(u"f"), legend = box(u"g");
    EXPECT_LE(std::abs((legend.s.y + legend.e.y) / 2 - frame.s.y), 3) << "the legend straddles the top edge";
}

// A pixel window whose platform makes a recording window for each popup.
struct popup_pixels : paint_test::pixel_window {
    tool::handle<html::iwindow> create_window(html::element* el, html::element* anchor, int type, int mode,
                                              std::function<recti()> place) override {
        tool::handle<html_test::test_popup> p(new html_test::test_popup());
        p->set_window_type(uint8_t(type & 0xFF));
        p->root(el);
        p->anchor(anchor);
        popup_windows.push(p);
        p->frame = place();
        made.push_back(p);
        return p;
    }
    std::vector<tool::handle<html_test::test_popup>> made;
};

// The date input's popup window holds its whole calendar, border and
// padding included (it was cut a few pixels short at its right edge).
TEST_F(stock_controls, the_date_popup_holds_its_whole_calendar) {
    handle<popup_pixels> pw = new popup_pixels();
    w->stop();
    w = pw.get();
    w->on_size({400, 400});
    load("", "<input type=date id=d value=2025-06-15 lang=en-US>");
    const recti field = box(u"d");
    click({field.e.x - 6, (field.s.y + field.e.y) / 2}); // the drop-down button
    ASSERT_FALSE(pw->made.empty());
    html::element* popup = pw->made.back()->root();
    ASSERT_TRUE(popup);
    html::element* cal = popup->first_element();
    ASSERT_TRUE(cal);
    const recti frame = pw->made.back()->frame;
    const recti calendar = cal->border_box(*w, html::element::TO_VIEW);
    const recti inside = popup->content_box(*w, html::element::TO_VIEW);
    EXPECT_GE(calendar.s.x, inside.s.x);
    EXPECT_LE(calendar.e.x, inside.e.x) << "the calendar's right edge inside the popup's padding";
    EXPECT_EQ(frame.width(), popup->border_box(*w).width());
}

} // namespace

// A scroll bar that no style set dresses is drawn whole in the stock look:
// a track, arrow buttons and a thumb that darkens under the mouse.
TEST_F(stock_controls, a_bar_without_a_style_set_has_the_stock_look) {
    w->on_size({300, 160});
    load("#v { behavior: scroll-bar; display: block; width: 16px; height: 120px }",
         "<div id=v type=vscrollbar></div>");
    move({290, 150});
    settle();
    const recti r = box(u"v");
    const int x = (r.s.x + r.e.x) / 2;
    auto grey = [](uint32_t p) { return int(p >> 8 & 0xFF); };
    handle<raster::image> img = w->snapshot();
    const int track = grey(img->pixel(x, r.e.y - 30));
    EXPECT_LT(track, 0xFF) << "the track is not the page's white";
    EXPECT_LT(grey(img->pixel(x, r.s.y + 8)), track) << "the up arrow";
    EXPECT_LT(grey(img->pixel(x, r.e.y - 8)), track) << "the down arrow";
    // 0 to 100 by a page of 25: the thumb is a quarter of the 88 px between the buttons.
    const int thumb_y = r.s.y + 16 + 11;
    const int thumb = grey(img->pixel(x, thumb_y));
    EXPECT_LT(thumb, track);
    move({x, thumb_y});
    settle();
    EXPECT_LT(grey(w->snapshot()->pixel(x, thumb_y)), thumb) << "hovered";
}

} // namespace stock_controls_test
