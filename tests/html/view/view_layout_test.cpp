// The view's layout services: fonts of styles, the floats services without
// floats, the ellipsis image.
#include <gtest/gtest.h>
#include "../../gool/fake_application.h"
#include "../layout/layout_fixture.h"
#include "gool/font.h"
#include "gool/path_image.h"
#include "headless_window.h"
#include "html/css/style.h"
#include "html/dom/document.h"
#include "html/dom/tag.h"
#include "html/layout/floats_ctx.h"
#include "html/layout/layout_data.h"
#include "html/layout/layout_geometry.h"

using namespace html_test;
using html::size_v;

namespace {

// An application whose fonts can be refused.
class font_app : public test::fake_application {
public:
    tool::handle<gool::font> create_font(const tool::ustring& family, float size, unsigned weight, bool italic,
                                         gool::FONT_RENDERING rendering) override {
        // An empty handle is how a failed creation is reported, which get_font must turn into the
        // system font.
        if (refuse) return {};
        return test::fake_application::create_font(family, size, weight, italic, rendering);
    }
    // Answers the first name of a comma-separated list, so "Serif, Sans" gives "Serif"; a list
    // without a comma is taken whole.
    tool::ustring get_supported_font_family(tool::wchars families) override {
        int comma = families.index_of(u',');
        return tool::ustring(comma < 0 ? families : families.sub(0, size_t(comma)));
    }
    // Off at first, so that a test can make one font normally and have the next one refused.
    bool refuse = false;
};

// Members are built in order, so the application exists before the window is made and outlives it.
struct fonts : testing::Test {
    tool::handle<font_app> app = new font_app();
    tool::handle<headless_window> w = new headless_window();
    fonts() { w->pixels_per_inch(gool::sizei(96, 96)); }

    // Sets family and size only; weight, slant and zoom stay as create() leaves them unless a test
    // fills them in.
    tool::handle<html::style> style(const char16_t* family, size_v size) {
        tool::handle<html::style> s(html::style::create());
        s->font_family = tool::ustring(family);
        s->font_size = size;
        return s;
    }
};

// Lengths are held in thousandths of their unit: pt(12) stores 12000, as 16000 PX below is 16
// pixels.
size_v pt(int n) { return size_v(n * 1000, size_v::PT); }

} // namespace

// Points become pixels as points × ppi / 72 × zoom: 12 pt is 16 at 96 ppi and 32 at 192 ppi, and
// zoom 2 at 96 ppi gives 32 as well. An INFINITY zoom leaves the size unscaled.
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
        // Each row needs its own style: get_font keeps the font it found in the style, and a
        // reused one could answer with the font of the row before.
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
    // The style names no size, so the default 10 pt applies: 10 × 96 / 72 is about 13.33 pixels.
    EXPECT_FLOAT_EQ(f->size, 10.0f * 96 / 72);
    EXPECT_EQ(f->weight, 700u);
    EXPECT_EQ(f->italic, 1);
    EXPECT_EQ(w->get_default_style(), w->get_default_style());

    // A second bare style shows that the weight 700 and the italic set above stayed in their own
    // style and did not reach the shared default.
    tool::handle<html::style> plain(html::style::create());
    EXPECT_EQ(w->get_font(plain.get())->weight, 400u);
    EXPECT_EQ(w->get_font(plain.get())->italic, 0);
}

TEST_F(fonts, a_cached_font_is_answered_and_a_failure_gives_the_system_font) {
    tool::handle<html::style> s = style(u"Serif", pt(12));
    gool::font* f = w->get_font(s.get());
    // Counted after the first request, so the check below fails if the second request makes
    // another font.
    int made = app->fonts_made;
    EXPECT_EQ(w->get_font(s.get()), f);
    EXPECT_EQ(app->fonts_made, made);

    app->refuse = true;
    // A size not asked for before, since a 12 pt request could be met from the font already made
    // and never reach the refusal.
    tool::handle<html::style> other = style(u"Serif", pt(14));
    gool::font* sys = w->get_font(other.get());
    EXPECT_EQ(sys, app->get_system_font().get());
    // The fallback is stored in the style like any other font.
    EXPECT_EQ(other->font.get(), sys);
    // Without a style there is no fallback: the answer is null, not the system font.
    EXPECT_EQ(w->get_font(nullptr), nullptr);
}

namespace {

// A body 250 wide (a floats root) holding a block 200 wide at (20, 30).
struct view_floats : layout_test::fixture {
    eh body = layout_test::make(html::tag::BODY);
    eh inner = layout_test::make(html::tag::DIV);
    // Geometry is written by hand after setup_on, and no measuring follows, so the tests can count
    // on these exact numbers.
    view_floats() {
        doc->append(body.get(), nullptr);
        html::block::instance().setup_on(v, *body);
        body->layout->width = 250;
        body->append(inner.get(), nullptr);
        html::block::instance().setup_on(v, *inner);
        inner->set_layout_parent(body.get());
        inner->layout->x = 20, inner->layout->y = 30;
        inner->layout->width = 200;
    }
    // Runs while the body and the view still exist, as the base class is destroyed later. Passing
    // false only looks for a context, so tests that pushed no float do not create one here.
    ~view_floats() override {
        if (html::floats_ctx* f = body->fctx(v, false)) f->reset(v);
    }
    // Gives the float a size but no place: it narrows nothing until a test hands it to push_left.
    eh left_float(int w, int h) {
        eh f = layout_test::make(html::tag::DIV);
        f->style->float_ = html::float_to_value(1);
        body->append(f.get(), nullptr);
        html::block::instance().setup_on(v, *f);
        f->set_layout_parent(body.get());
        f->layout->width = w, f->layout->height = h;
        return f;
    }
};

using span = gool::geom::range_t<int>;

} // namespace

TEST_F(view_floats, without_floats_the_content_span_and_y_stand) {
    inner->layout->border_inner[html::SIDE_LEFT] = 2;
    inner->layout->padding_inner[html::SIDE_LEFT] = 3;
    inner->layout->border_inner[html::SIDE_RIGHT] = 4;
    inner->layout->padding_inner[html::SIDE_RIGHT] = 6;
    inner->layout->border_outer[html::SIDE_LEFT] = 50; // outside the box: no effect
    // Left edge 2 + 3 = 5, right edge 200 - 4 - 6 = 190, both in the block's own coordinates.
    EXPECT_EQ(v.get_x_space_at(10, inner.get()), span(5, 190));
    EXPECT_EQ(v.get_bfc(inner.get()), body.get());
    // With no floats the row comes back unchanged, even though 500 is wider than both the block
    // and the body.
    EXPECT_EQ(v.find_free_space(inner.get(), 37, 500), 37);
    // Asking never makes a floats context.
    EXPECT_EQ(v.get_fctx(), nullptr);
    EXPECT_EQ(body->fctx(v, false), nullptr);
}

TEST_F(view_floats, a_pushed_float_narrows_the_lines_beside_it) {
    eh f = left_float(100, 50);
    // The first float makes the context; the span is the body's.
    EXPECT_EQ(v.push_left(f.get(), 0, body.get()), span(100, 250));
    ASSERT_NE(v.get_fctx(), nullptr);
    EXPECT_EQ(v.get_fctx(), body->fctx(v, false));
    EXPECT_EQ(v.get_x_space_at(10, body.get()), span(100, 250));
    // The float covers body rows 0 to 50, so row 60 has the full width again.
    EXPECT_EQ(v.get_x_space_at(60, body.get()), span(0, 250));
    // The inner block's line 10 is the body's row 40: free from 100, that
    // is 80 in the block's coordinates, up to the block's own end.
    EXPECT_EQ(v.get_x_space_at(10, inner.get()), span(80, 200));
    // Row 30 here is the body's row 60, already below the float.
    EXPECT_EQ(v.get_x_space_at(30, inner.get()), span(0, 200));
    // 200 wide fits below the float only: its bottom edge, row 50, is free.
    EXPECT_EQ(v.find_free_space(body.get(), 0, 200), 50);
    // Beside the float the block has 200 - 80 = 120 free, too little for 200. The answer is in the
    // block's coordinates: body row 50 less the block's top of 30 is 20.
    EXPECT_EQ(v.find_free_space(inner.get(), 0, 200), 20);
}

TEST(view_layout, the_ellipsis_is_made_once) {
    tool::handle<headless_window> w(new headless_window());
    gool::path_image* e = w->get_ellipsis();
    ASSERT_NE(e, nullptr);
    // The same pointer on a second request means the image is kept by the view and not built
    // again.
    EXPECT_EQ(w->get_ellipsis(), e);
    EXPECT_TRUE(e->text.chars().starts_with(tool::chars("m 43.270863,74.083336")));
}
