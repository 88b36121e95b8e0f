/*
 * Exercises the application's font pool, the metrics and faces of its fonts, and the path and
 * bitmap surfaces it creates. A request goes through create_font, which looks up a key of family,
 * size, weight and slant and returns the pooled object if there is one. The scaled face sits
 * behind that object in sk_font and can be dropped and matched again while the object keeps its
 * identity. Pointer comparisons therefore test the pool, and sk_font checks test the face behind
 * it.
 */
#include "osx/platform_application.h"
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "gool/bitmap.h"
#include "gool/graphics.h"
#include "osx/graphics.h"
#include "platform/fonts/matcher.h"

namespace platform_application_test {

namespace {

// Each test gets a new application, so the pool counts below start from nothing.
struct platform_fonts : testing::Test {
    tool::handle<osx::platform_application> app = new osx::platform_application();

    tool::handle<gool::font> make(const char16_t* family, float size, unsigned weight = 400, bool italic = false,
                                  gool::FONT_RENDERING mode = gool::FONT_RENDERING_SUB_PIXEL) {
        return app->create_font(family, size, weight, italic, mode);
    }
};

TEST_F(platform_fonts, equal_keys_share_one_font_whatever_the_rendering_mode) {
    tool::handle<gool::font> a = make(u"DejaVu Sans", 16, 400, false, gool::FONT_RENDERING_SUB_PIXEL);
    // Differs from the first request only in rendering mode, which is not part of the key. The
    // font reports osx::font::rendering_mode whichever mode was asked for.
    tool::handle<gool::font> b = make(u"DejaVu Sans", 16, 400, false, gool::FONT_RENDERING_SUB_PIXEL_SCALED);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(a->rendering, osx::font::rendering_mode);
    EXPECT_NE(dynamic_cast<osx::font*>(a.get()), nullptr);
    EXPECT_NE(make(u"DejaVu Sans", 16, 700).get(), a.get());
    EXPECT_NE(make(u"DejaVu Sans", 16, 400, true).get(), a.get());
    EXPECT_NE(make(u"DejaVu Sans", 17).get(), a.get());
}

// Held fonts survive the compaction and are found again; fonts only the
// pool held go.
TEST_F(platform_fonts, the_pool_drops_unheld_fonts_after_more_than_100_creations) {
    tool::handle<gool::font> held = make(u"DejaVu Sans", 10);
    // The handles returned here die at once, leaving the pool as the only holder. Steps of 0.25
    // are exact in a float, so the sizes 10.25 to 34.75 make 99 distinct keys, 100 fonts with the
    // held one.
    for (int i = 1; i <= 99; ++i) make(u"DejaVu Sans", 10 + i * 0.25f);
    EXPECT_EQ(app->pooled_platform_fonts(), 100);
    make(u"DejaVu Sans", 99); // creation 101 compacts first
    EXPECT_EQ(app->pooled_platform_fonts(), 2);
    // Size 10 is found in the pool, so this creates nothing and the count below stays at 2: the
    // held font and the one of size 99.
    EXPECT_EQ(make(u"DejaVu Sans", 10).get(), held.get());
    EXPECT_EQ(app->pooled_platform_fonts(), 2);
}

// Ascent and descent are the face's bounding box rounded to whole pixels.
TEST_F(platform_fonts, metrics_come_from_the_box_and_every_glyph_has_one_height) {
    tool::handle<gool::font> f = make(u"DejaVu Sans", 16);
    auto* pf = static_cast<osx::font*>(f.get());
    ASSERT_TRUE(pf->sk_font);
    // Rounds the magnitude half up, so 3.5 would give 4 and 3.4 would give 3. Taking fabs first
    // makes the sign of the box edge irrelevant.
    EXPECT_EQ(f->ascent, int(std::floor(std::fabs(pf->sk_font->box_top()) + 0.5f)));
    EXPECT_EQ(f->descent, int(std::floor(std::fabs(pf->sk_font->box_bottom()) + 0.5f)));
    EXPECT_GT(f->descent, 4); // the box reaches further down than the descender
    float w1, h1, w2, h2;
    ASSERT_TRUE(f->glyph_metrics(static_cast<unsigned short>(f->glyph_index('i')), 16, w1, h1));
    ASSERT_TRUE(f->glyph_metrics(static_cast<unsigned short>(f->glyph_index('M')), 16, w2, h2));
    // The height is that of the whole line, ascent plus descent, so 'i' and 'M' agree on it and
    // differ only in width.
    EXPECT_EQ(h1, float(f->ascent + f->descent));
    EXPECT_EQ(h1, h2);
    EXPECT_LT(w1, w2);
    EXPECT_FLOAT_EQ(w2, pf->sk_font->advance(f->glyph_index('M')));
}

TEST_F(platform_fonts, size_zero_draws_at_the_desktop_font_size) {
    tool::ustring family;
    int size = 0;
    unsigned weight;
    bool italic;
    app->get_system_font(family, size, weight, italic);
    ASSERT_GT(size, 0);
    tool::handle<gool::font> zero = make(u"DejaVu Sans", 0);
    auto* pf = static_cast<osx::font*>(zero.get());
    ASSERT_TRUE(pf->sk_font);
    // Only the scaled face takes the desktop's size; the font object still says 0, so a later
    // request for size 0 finds the same key.
    EXPECT_EQ(pf->sk_font->size(), float(size));
    EXPECT_EQ(zero->size, 0.f); // the key keeps what was asked
}

TEST_F(platform_fonts, family_lists_resolve_and_fallback_fonts_are_platform_fonts) {
    // The first family does not exist, so the list moves on to the generic serif, which this
    // machine resolves to DejaVu Serif.
    tool::handle<gool::font> f = make(u"No Such Face, serif", 16);
    EXPECT_EQ(f->used_font_name(), u"DejaVu Serif");
    tool::handle<gool::font> used;
    ASSERT_TRUE(app->get_used_font(used, u"No Such Face", f, u"", gool::WS_OTHER, 'a'));
    EXPECT_NE(dynamic_cast<osx::font*>(used.get()), nullptr);
}

TEST_F(platform_fonts, clearing_the_cache_matches_each_font_again) {
    tool::handle<gool::font> f = make(u"DejaVu Sans", 16);
    auto* pf = static_cast<osx::font*>(f.get());
    ASSERT_TRUE(pf->sk_font);
    // Clearing drops the scaled face but not the pooled object. The next request for the same key
    // returns that object with a face again, so handles taken earlier stay usable.
    app->clear_font_cache();
    EXPECT_FALSE(pf->sk_font);
    EXPECT_EQ(make(u"DejaVu Sans", 16).get(), f.get());
    EXPECT_TRUE(pf->sk_font);
}

// A face met outside a request (already at a size) joins the pool under its
// PostScript name, weight 400 upright, and keeps that face even after the
// cache is cleared: the name is no family the resolver knows.
TEST_F(platform_fonts, a_registered_face_is_pooled_by_postscript_name_and_size) {
    tool::handle<fonts::face> bold = fonts::match_family("DejaVu Sans", 700, false);
    ASSERT_TRUE(bold);
    tool::handle<fonts::scaled_face> at20 = fonts::scaled_face::make(bold, 20);
    tool::handle<gool::font> f = app->register_font(at20);
    ASSERT_TRUE(f);
    auto* pf = static_cast<osx::font*>(f.get());
    EXPECT_EQ(f->family, u"DejaVuSans-Bold");
    EXPECT_EQ(f->size, 20.f);
    EXPECT_EQ(f->weight, 400u);
    EXPECT_EQ(f->italic, 0);
    EXPECT_EQ(pf->sk_font.get(), at20.get());
    // Registered faces round ascender and descender up, unlike requested fonts, which round the
    // bounding box to nearest.
    EXPECT_EQ(f->ascent, int(std::ceil(at20->ascender())));
    EXPECT_EQ(f->descent, int(std::ceil(at20->descender())));
    EXPECT_LT(at20->ascender(), at20->box_top()); // the line's ascender, not the outlines' box

    // A second scaled face of the same typeface and size maps to the same pool entry, whereas size
    // 21 makes another key.
    EXPECT_EQ(app->register_font(fonts::scaled_face::make(bold, 20)).get(), f.get());
    EXPECT_EQ(pf->sk_font.get(), at20.get()); // the first face stays
    EXPECT_NE(app->register_font(fonts::scaled_face::make(bold, 21)).get(), f.get());
    EXPECT_FALSE(app->register_font(nullptr));

    app->clear_font_cache();
    // The registered name cannot be matched as a family, so the face has to be rebuilt from the
    // typeface the font kept. That is why the typeface is compared with bold and the size with 20.
    ASSERT_TRUE(app->init_font(f));
    ASSERT_TRUE(pf->sk_font);
    EXPECT_EQ(pf->sk_font->typeface(), bold.get());
    EXPECT_EQ(pf->sk_font->size(), 20.f);
    EXPECT_EQ(osx::platform_application::ctfont(f).get(), pf->sk_font.get());
}

TEST_F(platform_fonts, the_application_makes_platform_paths_and_bitmap_surfaces) {
    EXPECT_NE(dynamic_cast<osx::path*>(app->create_path().get()), nullptr);
    tool::handle<gool::bitmap> bm = new gool::bitmap(gool::sizei(4, 4), false);
    tool::handle<gool::graphics> g = app->create_bitmap_graphics(nullptr, bm, 0xFFFFFFFF);
    EXPECT_NE(dynamic_cast<osx::bitmap_graphics*>(g.get()), nullptr);
    EXPECT_EQ(app->host_graphics_caps(), 1);
}

} // namespace

} // namespace platform_application_test
