// The calendar on a painted page: its current day's mark follows the keys
// step after step, and the caption's arrows paint as arrows.
#include <string>
#include "html/behaviors/families.h"
#include "html/dom/element.h"
#include "html/dom/selector_context.h"
#include "page_fixture.h"

namespace calendar_paint_test {

namespace {

using html::element;

constexpr int LEFT = 263, RIGHT = 262, DOWN = 264;

struct calendar_page : paint_test::page {
    static void SetUpTestSuite() { html::behavior::init_datetime(); }
    element* cal = nullptr;

    void open(const std::string& css, const std::string& mode = "days") {
        w->dispatch_behavior_events = true;
        w->fake_mouse = false;
        load("<style>#c { position: absolute; left: 10px; top: 10px } " + css + "</style>"
             "<widget id=c type=calendar value=2021-02-10 firstdayofweek=1 lang=en-US mode=" + mode + "></widget>",
             400, 300);
        settle();
        cal = by_id(u"c");
        ASSERT_TRUE(cal && cal->behavior);
    }
    void settle() {
        w->commit_update(false);
        for (int i = 0; i < 8 && w->run_idle();) ++i;
    }
    element* find(const char16_t* selector) { return html::find_first(w.get(), cal, tool::wchars(selector), false, false); }
};

// Each cell shows red while current and blue otherwise: after every step the
// picture holds one red cell, the current one, and no blank one.
TEST_F(calendar_page, the_current_mark_follows_every_key_step) {
    open("#c td { background: blue !important; color: blue !important; outline: none !important;"
         " width: 30px; height: 20px } #c td:current { background: red !important; color: red !important }");
    w->set_focus(cal, 0, false);
    settle();
    struct step {
        int key;
        const char* current;
    } steps[] = {{RIGHT, "2021-02-11"}, {DOWN, "2021-02-18"}, {RIGHT, "2021-02-19"},
                 {RIGHT, "2021-02-20"}, {LEFT, "2021-02-19"}};
    for (const step& s : steps) {
        w->on_key(0, s.key, 0, 0);
        settle();
        tool::handle<raster::image> img = snapshot();
        std::string wrong;
        int red = 0;
        html::find_all(w.get(), cal, tool::wchars(u"td"), [&](element* td) {
            const html::recti r = td->border_box(*w, element::TO_VIEW);
            const uint32_t p = img->pixel(r.s.x + 3, r.s.y + 3);
            const std::string day = tool::string(td->atts.get(html::ATTR_VALUE)).c_str();
            if (p == paint_test::opaque(255, 0, 0)) {
                ++red;
                if (day != s.current) wrong += " red:" + day;
            } else if (p != paint_test::opaque(0, 0, 255)) {
                wrong += " blank:" + day;
            }
            return false;
        }, false);
        EXPECT_EQ(red, 1) << "after the step to " << s.current;
        EXPECT_EQ(wrong, "") << "after the step to " << s.current;
    }
}

// The current cell's ring (its outline) is drawn around that cell, in the
// days and the years view alike, not rows below it.
TEST_F(calendar_page, the_current_cells_ring_is_drawn_on_that_cell) {
    for (const char* mode : {"days", "years"}) {
        open("#c td { background: white !important; outline: none !important; width: 30px; height: 20px }"
             " #c td:current { outline: 2px solid red !important; outline-offset: -2px !important }",
             mode);
        const bool years = mode[0] == 'y';
        if (years) { // to 2025, on the second row
            w->set_focus(cal, 0, false);
            w->on_key(0, DOWN, 0, 0);
            settle();
        }
        tool::handle<raster::image> img = snapshot();
        std::string ringed;
        html::find_all(w.get(), cal, tool::wchars(u"td"), [&](element* td) {
            const html::recti r = td->border_box(*w, element::TO_VIEW);
            if (img->pixel(r.s.x + 1, (r.s.y + r.e.y) / 2) == paint_test::opaque(255, 0, 0))
                ringed += " " + std::string(tool::string(td->get_text(*w)).c_str());
            return false;
        }, false);
        EXPECT_EQ(ringed, years ? " 2025" : " 10") << mode;
    }
}

// The caption's arrows are chevrons in the button text's colour over the
// calendar's own background, not squares of that colour.
TEST_F(calendar_page, the_caption_arrows_paint_as_chevrons) {
    open("");
    for (const char16_t* which : {u"caption > .prev", u"caption > .next"}) {
        element* nav = find(which);
        ASSERT_TRUE(nav);
        const html::recti r = nav->border_box(*w, element::TO_VIEW);
        ASSERT_GT(r.width() * r.height(), 16);
        tool::handle<raster::image> img = snapshot();
        int dark = 0;
        for (int y = r.s.y; y < r.e.y; ++y)
            for (int x = r.s.x; x < r.e.x; ++x)
                if ((img->pixel(x, y) & 0xFF) < 0x80) ++dark;
        EXPECT_GT(dark, 0) << "the arrow shows";
        EXPECT_LT(dark, r.width() * r.height() / 3) << "not a filled square";
    }
}

} // namespace

} // namespace calendar_paint_test
