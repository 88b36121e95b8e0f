// The stock look of the built-in controls in a window, operated through the
// view's mouse handling: what a person sees after clicking, hovering and
// focusing, compared pixel by pixel.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include "html/behaviors/families.h"
#include "html/dom/document.h"
#include "html/dom/selector_context.h"
#include "osx/text_services.h"
#include "../view/popup_host.h"
#include "pixel_window.h"
#include "xgl/application.h"

namespace {

using tool::handle;
using html::pointi;
using html::recti;

struct stock_controls : ::testing::Test {
    handle<paint_test::pixel_window> w = new paint_test::pixel_window();
    static void SetUpTestSuite() {
        html::behavior::init_buttons();
        html::behavior::init_bars();
        html::behavior::init_selects();
        html::behavior::init_edits();
        html::behavior::init_datetime();
    }
    stock_controls() {
        xgl::app_factory();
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
// lies inside the calendar (its first column was cut at the left edge), and
// the footer shows today's date with no stray ":" before it. A fieldset's
// legend sits on the frame's top edge.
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
