// The view's layout services: fonts of styles, the floats services without
// floats, the ellipsis image.
#include <gtest/gtest.h>
#include "../../gool/fake_application.h"
#include "gool/font.h"
#include "gool/path_image.h"
#include "headless_window.h"
#include "html/css/style.h"
#include "html/dom/document.h"
#include "html/dom/tag.h"
#include "html/layout/layout_data.h"

using namespace html_test;
using html::size_v;

namespace {

// An application whose fonts can be refused.
class font_app : public test::fake_application {
public:
    tool::handle<gool::font> create_font(const tool::ustring& family, float size, unsigned weight, bool italic,
                                         gool::FONT_RENDERING rendering) override {
        if (refuse) return {};
        return test::fake_application::create_font(family, size, weight, italic, rendering);
    }
    tool::ustring get_supported_font_family(tool::wchars families) override {
        int comma = families.index_of(u',');
        return tool::ustring(comma < 0 ? families : families.sub(0, size_t(comma)));
    }
    bool refuse = false;
};

struct fonts : testing::Test {
    tool::handle<font_app> app = new font_app();
    tool::handle<headless_window> w = new headless_window();
    fonts() { w->pixels_per_inch(gool::sizei(96, 96)); }

    tool::handle<html::style> style(const char16_t* family, size_v size) {
        tool::handle<html::style> s(html::style::create());
        s->font_family = tool::ustring(family);
        s->font_size = size;
        return s;
    }
};

size_v pt(int n) { return size_v(n * 1000, size_v::PT); }

} // namespace

TEST_F(fonts, sizes_follow_units_resolution_zoom_and_rendering_mode) {
    static const struct {
        size_v size;
        int ppi;
        float zoom;
        int mode;
        float px;
    } cases[] = {
        {pt(12), 96, INFINITY, 0, 16},
        {pt(12), 192, INFINITY, 0, 32},
        {pt(12), 192, INFINITY, 2, 16}, // mode 2 draws at 96 ppi everywhere
        {size_v(16000, size_v::PX), 96, INFINITY, 0, 16},
        {size_v(16000, size_v::DIP), 96, INFINITY, 0, 16},
        {pt(12), 96, 2.0f, 0, 32},
        {pt(9), 96, INFINITY, 1, 12},
    };
    for (auto& c : cases) {
        w->pixels_per_inch(gool::sizei(c.ppi, c.ppi));
        tool::handle<html::style> s = style(u"Serif, Sans", c.size);
        s->zoom = c.zoom;
        s->font_rendering_mode = c.mode;
        gool::font* f = w->get_font(s.get());
        ASSERT_NE(f, nullptr);
        SCOPED_TRACE(std::to_string(c.ppi) + " ppi, mode " + std::to_string(c.mode));
        EXPECT_FLOAT_EQ(f->size, c.px);
        EXPECT_EQ(f->family, tool::ustring(u"Serif"));
        EXPECT_EQ(f->rendering, gool::FONT_RENDERING(c.mode));
    }
}

TEST_F(fonts, unset_fields_take_the_default_style) {
    tool::handle<html::style> s(html::style::create());
    s->font_weight = 700;
    s->font_style = 1;
    gool::font* f = w->get_font(s.get());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->family, tool::ustring(u"sans-serif"));
    EXPECT_FLOAT_EQ(f->size, 10.0f * 96 / 72);
    EXPECT_EQ(f->weight, 700u);
    EXPECT_EQ(f->italic, 1);
    EXPECT_EQ(w->get_default_style(), w->get_default_style());

    tool::handle<html::style> plain(html::style::create());
    EXPECT_EQ(w->get_font(plain.get())->weight, 400u);
    EXPECT_EQ(w->get_font(plain.get())->italic, 0);
}

TEST_F(fonts, a_cached_font_is_answered_and_a_failure_gives_the_system_font) {
    tool::handle<html::style> s = style(u"Serif", pt(12));
    gool::font* f = w->get_font(s.get());
    int made = app->fonts_made;
    EXPECT_EQ(w->get_font(s.get()), f);
    EXPECT_EQ(app->fonts_made, made);

    app->refuse = true;
    tool::handle<html::style> other = style(u"Serif", pt(14));
    gool::font* sys = w->get_font(other.get());
    EXPECT_EQ(sys, app->get_system_font().get());
    EXPECT_EQ(other->font.get(), sys);
    EXPECT_EQ(w->get_font(nullptr), nullptr);
}

TEST(view_floats, without_floats_the_content_span_and_y_stand) {
    tool::handle<headless_window> w(new headless_window());
    tool::handle<html::document> doc(new html::document());
    tool::handle<html::element> box(new html::element(html::tag::DIV));
    doc->append(box.get(), nullptr);
    box->layout = new html::layout_data();
    box->layout->width = 200;
    box->layout->border_inner[html::SIDE_LEFT] = 2;
    box->layout->padding_inner[html::SIDE_LEFT] = 3;
    box->layout->border_inner[html::SIDE_RIGHT] = 4;
    box->layout->padding_inner[html::SIDE_RIGHT] = 6;
    box->layout->border_outer[html::SIDE_LEFT] = 50; // outside the box: no effect

    gool::geom::range_t<int> span = w->get_x_space_at(10, box.get());
    EXPECT_EQ(span, (gool::geom::range_t<int>(5, 190)));
    EXPECT_NE(w->get_bfc(box.get()), nullptr);
    EXPECT_EQ(w->get_fctx(), nullptr); // asking never makes a floats context
    EXPECT_EQ(w->find_free_space(box.get(), 37, 500), 37);
}

TEST(view_layout, the_ellipsis_is_made_once) {
    tool::handle<headless_window> w(new headless_window());
    gool::path_image* e = w->get_ellipsis();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(w->get_ellipsis(), e);
    EXPECT_TRUE(e->text.chars().starts_with(tool::chars("m 43.270863,74.083336")));
}
