/*
 * Lets code that reaches its application through gool::app() run inside a test. Calls worth
 * checking leave a trace in public fields, such as counters for fonts and surfaces and strings for
 * installed fonts, while paint and install_answer are set by the test to steer what comes back. Of
 * the two bitmap factories, one hands out a plain recording surface and the other a surface that
 * also writes pixels into its target. The fixture at the end owns one such application for each
 * test.
 */
#pragma once
// An application object without a back end: fonts are plain records, and a
// bitmap-bits surface paints each image it draws as a block of one colour
// into its bitmap, so tests can see where drawing landed.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "gool/application.h"
#include "gool/bitmap.h"
#include "recording_surface.h"

namespace test {

// Has no glyph for any code, so a search for a font that covers a character does not end here.
class fake_font : public gool::font {
public:
    using gool::font::font;
    bool has_glyph_for(unsigned) const override { return false; }
    unsigned glyph_index(unsigned) const override { return 0; }
};

// Draws every image as the premultiplied colour `paint` over its destination.
class bits_surface : public recording_surface {
public:
    // The colour is copied, so changing `paint` on the application later does not affect surfaces
    // already made.
    bits_surface(gool::bitmap* target, gool::argb paint) : recording_surface(true), target(target), paint(paint) {}
    void do_draw(gool::image* img, const gool::rectf& dst, const gool::recti& src, uint8_t opacity) override {
        // Recorded before clipping, so a draw that misses the bitmap entirely is still seen by the
        // test.
        recording_surface::do_draw(img, dst, src, opacity);
        // Keeps the row and column indices inside the bitmap. On a 4 × 4 target, a destination
        // from (-2, 0) to (3, 2) paints x 0 to 2 and y 0 to 1. The source rectangle, the opacity
        // and the surface's own clip have no influence on the painted block.
        gool::recti r = gool::recti(dst) & gool::recti(gool::pointi(0, 0), target->dim());
        for (int y = r.s.y; y < r.e.y; ++y)
            for (int x = r.s.x; x < r.e.x; ++x) target->row_pixels(y)[x] = paint;
        target->touch();
    }
    // A counted handle, so the bitmap lives at least as long as the surface that writes to it.
    tool::handle<gool::bitmap> target;
    gool::argb paint;
};

class fake_application : public gool::application {
public:
    using gool::application::get_system_font;
    bool backend_available() override { return true; }
    tool::handle<gool::font> create_font(const tool::ustring& family, float size, unsigned weight, bool italic,
                                         gool::FONT_RENDERING rendering) override {
        // Counts the fonts really made, which lets a test tell a reused font from a new one.
        ++fonts_made;
        return tool::handle<gool::font>(new fake_font(family, size, weight, italic, rendering));
    }
    void clear_font_cache() override { log += "clear fonts;"; }
    tool::ustring get_supported_font_family(tool::wchars families) override { return tool::ustring(families); }
    // Records "family weight italic size" of each call.
    bool install_font(const tool::ustring& family, int weight, bool italic, tool::bytes data) override {
        // Family "A", weight 400, upright, with 12 bytes of data gives "A 400 normal 12". Only the
        // length of the data is kept. The entry is added before the answer, so refused fonts are
        // listed too.
        installed_fonts.push_back(std::string(tool::string(family.chars()).c_str()) + " " + std::to_string(weight) +
                                  (italic ? " italic " : " normal ") + std::to_string(data.length));
        return install_answer;
    }
    bool get_used_font(tool::handle<gool::font>&, tool::wchars, const gool::font*, tool::wchars,
                       gool::WRITING_SCRIPT, unsigned) override {
        return false;
    }
    void get_system_font(tool::ustring& family, int& size, unsigned& weight, bool& italic) override {
        family = u"DejaVu Sans", size = 13, weight = 400, italic = false;
    }
    tool::handle<gool::path> create_path() override { return tool::handle<gool::path>(new recording_path()); }
    int run() override { return 0; }
    void post_quit(int) override {}
    tool::handle<gool::graphics> create_bitmap_graphics(html::iwindow*, gool::bitmap* target, gool::argb) override {
        last_bitmap_target = target;
        ++bitmap_surfaces;
        return tool::handle<gool::graphics>(new recording_surface(true));
    }
    // Unlike create_bitmap_graphics, this changes neither bitmap_surfaces nor last_bitmap_target.
    tool::handle<gool::graphics> create_bitmap_bits_graphics(gool::bitmap* target, gool::argb, bool) override {
        return tool::handle<gool::graphics>(new bits_surface(target, paint));
    }
    html::view* create_frame(const html::window_params&) override { return nullptr; }
    html::view* create_dialog(const html::window_params&) override { return nullptr; }
    bool init_font(gool::font*) override { return true; }

    int fonts_made = 0;
    int bitmap_surfaces = 0;
    // Not owned: good for comparing addresses, but the bitmap may be gone by the time a test
    // looks.
    gool::bitmap* last_bitmap_target = nullptr;
    // Premultiplied, so no channel may exceed the alpha of 0x80.
    gool::argb paint = 0x80402010;
    std::string log;
    std::vector<std::string> installed_fonts;
    bool install_answer = false;
};

// Keeps a fake application as gool::app() for the length of a test.
struct with_application : testing::Test {
    // Making the object is what registers it as gool::app(). Each test gets a new fixture and so a
    // new application. If the check in SetUp fails, the test body does not run.
    tool::handle<fake_application> application = new fake_application();
    void SetUp() override { ASSERT_EQ(gool::app(), application.get()); }
};

} // namespace test
