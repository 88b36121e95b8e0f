// End to end: a small document through the parser, its style sheet, the
// cascade with the stock sheets, layout and painting, compared with the
// pixels stored beside it. The rendering is written next to the test
// executable ("<case>.out.png") for a person to look at.
#include <gtest/gtest.h>
#include <cstdio>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>
#include <string>
#include "gool/bitmap.h"
#include "gool/image.h"
#include "render.h"
#include "tool/array.h"

namespace render_test {

namespace {

const std::string cases_dir = std::string(OSTREL_SOURCE_DIR) + "/tests/html/paint/render/";

bool read_file(const std::string& name, tool::array<unsigned char>& out) {
    FILE* f = std::fopen(name.c_str(), "rb");
    if (!f) return false;
    unsigned char buf[65536];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.push(buf, n);
    std::fclose(f);
    return true;
}

// Channels of two premultiplied pixels further apart than the tolerance.
bool differ(uint32_t a, uint32_t b, int tolerance) {
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return true;
    return false;
}

// Anti-aliased edges may move by a shade between library builds: a few
// pixels may differ by more than the tolerance, never a whole figure.
void expect_like_stored(const char* name) {
    tool::array<unsigned char> html, png;
    ASSERT_TRUE(read_file(cases_dir + name + ".htm", html));
    tool::string messages;
    tool::handle<raster::image> got =
        render::render_html(html.items(), tool::string("file://") + tool::string((cases_dir + name + ".htm").c_str()),
                            800, 600, &messages);
    ASSERT_TRUE(got);
    got->write_png((std::string(name) + ".out.png").c_str());
    ASSERT_TRUE(read_file(cases_dir + name + ".png", png)) << "no stored pixels for " << name;

    tool::handle<gool::image> stored = gool::image::create(png.items(), tool::chars("expected.png"));
    auto* bmp = dynamic_cast<gool::bitmap*>(stored.get());
    ASSERT_TRUE(bmp);
    gool::bitmap::bits want = bmp->get_bits();
    ASSERT_EQ(want.width, got->width());
    ASSERT_EQ(want.height, got->height());
    int off = 0;
    for (int y = 0; y < want.height; ++y)
        for (int x = 0; x < want.width; ++x)
            if (differ(want.pixels[y * want.width + x], got->pixel(x, y), 8)) ++off;
    EXPECT_LE(off, want.width * want.height / 1000) << name << ": " << off << " pixels differ; see " << name
                                                    << ".out.png";
}

TEST(render_html, blocks_borders_opacity_transform_and_clipping) { expect_like_stored("blocks"); }

// Paragraphs, a bold span on a background, underlines, an overline, a wavy
// line, a cut line with its dots and right-to-left text.
TEST(render_html, text_runs_backgrounds_decorations_ellipsis_and_rtl) { expect_like_stored("text"); }

// A grid by numbered tracks with a spanning cell and spacing, six children
// wrapped into three columns, and an area template of quoted strings.
TEST(render_html, grids_and_vertical_wrap_columns) { expect_like_stored("grids"); }

// Tiled and covering images, a linear and a radial gradient, a rounded
// clip over an image, an inverting filter and a blurred backdrop over a
// tiled parent that stays inside its box.
TEST(render_html, background_images_gradients_filters_and_backdrop) { expect_like_stored("backgrounds"); }

// Inline SVG: a rounded rectangle filled by a gradient through a view box,
// a stroked path, a dashed circle without fill and a half-transparent group
// whose overlapping squares compose with each other first.
TEST(render_html, inline_svg_paths_gradients_and_group_opacity) { expect_like_stored("svg"); }

// Pages that lost content: each case holds the pattern a person writes.

// A navigation bar of relative floats (one moved down, one left) and a
// relative float with a z-index over another float: each is painted once.
TEST(render_html, relative_floats_are_painted) { expect_like_stored("relative_float"); }

// A block span inside a paragraph, with text and an element after it, and a
// block button followed by text: the text around each block is laid out,
// and so is the block that follows the paragraph.
TEST(render_html, a_block_inside_a_paragraph_keeps_the_text_around_it) { expect_like_stored("block_in_paragraph"); }

// "line-height: normal" under a fixed line height, for small text, for a
// line holding large text and in the font shorthand: the font's own height.
TEST(render_html, line_height_normal_is_the_fonts_own) { expect_like_stored("line_height_normal"); }

// Text that reaches a float's bottom edge, a cleared block and a float that
// wraps below another all start at the edge, with the whole width there.
TEST(render_html, content_at_a_floats_bottom_edge_has_the_whole_width) { expect_like_stored("float_bottom_edge"); }

// Blocks with overflow hidden between a left and a right float take the
// span between them; one below the right float reaches the right edge; one
// of a fixed width keeps it beside the float, or goes below it when it does
// not fit there.
TEST(render_html, a_clipping_block_sits_between_the_floats) { expect_like_stored("bfc_beside_floats"); }

// Empty floated spans with a size, at the start of a paragraph and after
// its first words: painted, and the text wraps beside them.
TEST(render_html, empty_floated_spans_are_painted_with_room) { expect_like_stored("empty_float_span"); }

// Linear gradients at angles in all four quadrants (0 points right, angles
// turn clockwise), negative ones too: each runs from corner to corner and
// covers its box, its first and last colours reaching the far corners.
TEST(render_html, gradient_angles_cover_the_box_in_every_quadrant) { expect_like_stored("gradient_angles"); }

// Inline blocks with percentage heights in boxes of a fixed height: a
// quarter, a half, three quarters and all of it, and a half in the text
// that follows a block child (an anonymous paragraph of the box).
TEST(render_html, inline_block_percentage_heights_are_of_the_fixed_parent) {
    expect_like_stored("inline_block_percent_height");
}

// Floated bars holding rows of floats (left ones, left and right, and a
// float that clears to a row of its own): each bar is as wide as its
// widest row, so the floats stand side by side.
TEST(render_html, a_float_holding_floats_is_as_wide_as_their_row) { expect_like_stored("float_shrink_to_fit"); }

// Upper-casing and capitalising with the full case mapping: "\u00df" is
// "SS" (or "Ss" first in a word), a ligature two letters; the longer words
// wrap in a narrow box.
TEST(render_html, text_transform_maps_case_fully) { expect_like_stored("text_transform_full"); }

// The stock check boxes, radios and toggles in their states (plain,
// checked, mixed, disabled), sized from the font, with labels, and an
// author's own look that the checked state keeps.
TEST(render_html, check_boxes_radios_and_toggles_in_their_states) { expect_like_stored("checks"); }

// Labels of buttons and text of edits taller than their line sit in their
// middle; a disabled option of a list is greyed.
TEST(render_html, button_and_edit_text_centred_and_disabled_options_greyed) { expect_like_stored("buttons"); }

// Progress bars and a meter filled in colour, a slider's track, a spin box,
// a menu button's arrow, scroll bars with their arrows and a check-mark list
// with an empty, a ticked and a disabled option.
TEST(render_html, progress_sliders_spin_boxes_menu_buttons_scroll_bars_and_check_lists) {
    expect_like_stored("bars");
}

// A page given as text, rendered at the size; its relative URLs name the
// files beside the stored cases.
tool::handle<raster::image> render_page(const char* page, int width, int height) {
    return render::render_html(tool::bytes(reinterpret_cast<const unsigned char*>(page), std::strlen(page)),
                               tool::string("file://") + tool::string((cases_dir + "page.htm").c_str()), width,
                               height);
}

// A dashed side on square corners alternates the border colour with the
// background under it along the whole edge; on rounded corners the same
// side paints solid.
TEST(render_html, dashed_square_borders_leave_gaps_and_rounded_ones_paint_solid) {
    const char page[] = "<html><body style='margin:0'>"
                        "<div style='margin:10px; width:200px; height:40px; background:#27ae60;"
                        " border:3px dashed #145a32'></div>"
                        "<div style='margin:10px; width:200px; height:20px; background:#27ae60;"
                        " border:3px dashed #145a32; border-radius:4px'></div></body></html>";
    tool::handle<raster::image> got = render_page(page, 240, 120);
    ASSERT_TRUE(got);
    // Along the middle of each edge of the square box (border box 10..216 ×
    // 10..56): the top (y 11), the bottom (y 54), the left (x 11) and the
    // right (x 214).
    auto runs = [&](int x0, int y0, int dx, int dy, int n) {
        int border = 0, gap = 0, changes = 0;
        bool was = false;
        for (int i = 0; i < n; ++i) {
            uint32_t px = got->pixel(x0 + i * dx, y0 + i * dy);
            bool b = !differ(px, 0xFF145A32u, 8);
            if (b) ++border;
            else if (!differ(px, 0xFF27AE60u, 8)) ++gap;
            if (i && b != was) ++changes;
            was = b;
        }
        return std::array<int, 3>{border, gap, changes};
    };
    for (auto [edge, r] : {std::pair{"top", runs(20, 11, 1, 0, 180)}, std::pair{"bottom", runs(20, 54, 1, 0, 180)},
                           std::pair{"left", runs(11, 14, 0, 1, 38)}, std::pair{"right", runs(214, 14, 0, 1, 38)}}) {
        EXPECT_GT(r[0], 0) << edge;
        EXPECT_GT(r[1], 0) << edge << ": no gap of the background";
        EXPECT_GE(r[2], 2) << edge;
    }
    auto top = runs(20, 11, 1, 0, 180);
    EXPECT_GE(top[2], 10); // 180 px of dashes every 15 px
    auto rounded = runs(20, 67, 1, 0, 180); // its border box starts at y 66
    EXPECT_EQ(rounded[0], 180) << "a rounded border paints solid";
}

// A background repeated along one axis at a set size, in a rounded box that
// clips: what comes after it is still painted (the tiles' clip once outlived
// the background and cut off the rest of the page).
TEST(render_html, a_background_repeated_along_x_leaves_the_rest_painted) {
    tool::handle<raster::image> got =
        render_page("<html><body style='margin:0; background:white'>"
                    "<div style='width:100px; height:10px; background:#ccc url(tile.png) repeat-x;"
                    " background-size:auto 100%; border-radius:5px; overflow:hidden'></div>"
                    "<div style='width:50px; height:20px; background:black'></div></body></html>",
                    120, 40);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->pixel(25, 20) & 0xFFFFFF, 0u) << "the block after the tiled one";
}

// Text in a box that clips along a rounded path keeps its glyph tops (the
// dots of i and j in 13 px monospace were cut): it paints as in a box that
// does not clip.
TEST(render_html, text_in_a_rounded_clipping_box_keeps_its_glyph_tops) {
    const char* box = "width:200px; height:30px; padding:4px; border:1px solid black; font:13px monospace; color:black";
    const std::string page = std::string("<html><body style='margin:0; background:white'><div style='") + box +
                             "; overflow:hidden; border-radius:4px'>fill it: i j f l t</div><div style='" + box +
                             "'>fill it: i j f l t</div></body></html>";
    tool::handle<raster::image> got = render_page(page.c_str(), 220, 80);
    ASSERT_TRUE(got);
    int ink_clipped = 0, ink_plain = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 5; x < 205; ++x) {
            ink_clipped += (got->pixel(x, 5 + y) & 0xFF) < 0x80;
            ink_plain += (got->pixel(x, 45 + y) & 0xFF) < 0x80;
        }
    EXPECT_GT(ink_plain, 50);
    EXPECT_NEAR(ink_clipped, ink_plain, 3) << "the same glyphs, whole";
}

// At 13 px the dot of an i is the highest ink of "#main": hinting lifts it
// a pixel above the glyph's outline box. It is drawn in the word as it is
// in a lone "i" (it was lost where the glyphs of the word touch).
TEST(render_html, the_dot_of_an_i_is_drawn_inside_a_word) {
    const char* pre = "<pre style='margin:0; height:20px; font:13px \"DejaVu Sans Mono\"; color:black'>";
    const std::string page = std::string("<html><body style='margin:0; background:white'>") + pre + "#main</pre>" +
                             pre + "i</pre>" + pre + "main</pre></body></html>";
    tool::handle<raster::image> got = render_page(page.c_str(), 60, 60);
    ASSERT_TRUE(got);
    // The first row of each 20 px line that holds ink.
    auto top_ink = [&](int line) {
        for (int y = line * 20; y < line * 20 + 20; ++y)
            for (int x = 0; x < 60; ++x)
                if ((got->pixel(x, y) & 0xFF) < 0x80) return y - line * 20;
        return -1;
    };
    const int lone = top_ink(1);
    ASSERT_GE(lone, 0);
    EXPECT_EQ(top_ink(0), lone) << "#main";
    EXPECT_EQ(top_ink(2), lone) << "main";
}

// Collapsed borders of a table with three rows: four horizontal lines one
// pixel thick, each cell drawn once in its collapsed box.
TEST(render_html, collapsed_table_borders_are_one_line_between_rows) {
    const char page[] = "<html><head><style>body { margin: 0 } table { border-collapse: collapse; width: 200px;"
                        " margin: 10px } td { border: 1px solid black; padding: 4px }</style></head><body><table>"
                        "<tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr><tr><td>e</td><td>f</td></tr>"
                        "</table></body></html>";
    tool::handle<raster::image> got = render_page(page, 240, 120);
    ASSERT_TRUE(got);
    std::vector<int> runs; // lengths of the dark runs down x = 60, between the letters
    for (int y = 0, run = 0; y < 120; ++y) {
        bool dark = (got->pixel(60, y) & 0xFF) < 0x80;
        if (dark) ++run;
        if ((!dark || y == 119) && run) runs.push_back(run), run = 0;
    }
    EXPECT_EQ(runs, std::vector<int>(4, 1));
}

// An inline block with text stands on the line at its last line's
// baseline: the letters inside it (red) end on the same row as the letters
// around it (black), though its bottom padding reaches below the line.
TEST(render_html, an_inline_block_with_text_sits_on_its_last_baseline) {
    tool::handle<raster::image> got =
        render_page("<html><body style='margin:0; font:20px \"DejaVu Sans\"; color:black'>"
                    "<p style='margin:10px'>base <span style='display:inline-block; padding:12px 4px; color:red'>"
                    "one</span> ace</p></body></html>",
                    240, 80);
    ASSERT_TRUE(got);
    int black = -1, red = -1; // the lowest row of each ink
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 240; ++x) {
            uint32_t px = got->pixel(x, y);
            int r = px >> 16 & 0xFF, g = px >> 8 & 0xFF, b = px & 0xFF;
            if (r < 0x60 && g < 0x60 && b < 0x60) black = y;
            else if (r > 0xC0 && g < 0x60 && b < 0x60) red = y;
        }
    ASSERT_GT(black, 0);
    EXPECT_NEAR(red, black, 1);
}

// An image of its natural size that is ready at once, floated left with a
// right margin between lines of white space, then a block of text, as in the
// about page's banner: the text starts after the margin. (Its layout set-up
// restyles the image; measured with the dropped style, its margin counted
// as 0 and the text touched the image.) The paragraph has no top margin:
// one would pass through its parent and take the line below the image.
TEST(render_html, text_beside_a_floated_image_keeps_its_margin) {
    tool::handle<raster::image> got =
        render_page("<html><body style='margin:0; font-size:20px; color:black'>\n"
                    "<img src='tile.png' style='float:left; width:16px; height:16px; margin-right:16px'>\n"
                    "<div><p style='margin-top:0'>Text</p></div>\n</body></html>",
                    120, 40);
    ASSERT_TRUE(got);
    int first = -1; // the leftmost dark pixel right of the image
    for (int x = 16; x < 120 && first < 0; ++x)
        for (int y = 0; y < 40 && first < 0; ++y)
            if ((got->pixel(x, y) & 0xFF) < 0x60) first = x;
    EXPECT_GE(first, 32);
    EXPECT_LT(first, 40);
}

// A page named by a path relative to the current folder finds the files its
// own relative URLs name beside it; URLs and absolute paths stay as given.
TEST(render_html, a_relative_path_is_taken_from_the_current_folder) {
    const std::string rel = std::filesystem::relative(cases_dir + "text.htm").string();
    ASSERT_NE(rel[0], '/');
    const tool::string url = render::file_url(rel.c_str());
    const std::string real = std::filesystem::canonical(cases_dir + "text.htm").string();
    EXPECT_STREQ(url.c_str(), ("file://" + real).c_str());
    EXPECT_STREQ(render::file_url("/abs/page.htm").c_str(), "file:///abs/page.htm");
    EXPECT_STREQ(render::file_url("file:///x/y.htm").c_str(), "file:///x/y.htm");
    const std::string cwd = std::filesystem::current_path().string();
    EXPECT_STREQ(render::file_url("missing/page.htm").c_str(), ("file://" + cwd + "/missing/page.htm").c_str());

    const char page_text[] = "<html><body style='margin:0'><img src='tile.png' style='width:16px; height:16px'>"
                             "</body></html>";
    tool::handle<raster::image> got = render::render_html(
        tool::bytes(reinterpret_cast<const unsigned char*>(page_text), std::strlen(page_text)), url, 40, 40);
    ASSERT_TRUE(got);
    EXPECT_NE(got->pixel(8, 8), got->pixel(30, 30)) << "the tile is drawn: " << std::hex << got->pixel(8, 8);
}

} // namespace

// The built-in application's banner runs left to right from #1d3557 to
// #457b9d (the shorthand's gradient reaches the painter) and shows the logo
// with the heading beside it; the "borders" swatch's top edge is dashed over
// its green.
TEST(render_html, the_about_page_banner_logo_and_dashed_swatch) {
    const std::string name = std::string(OSTREL_SOURCE_DIR) + "/shell/about/about.htm";
    tool::array<unsigned char> html;
    ASSERT_TRUE(read_file(name, html));
    tool::handle<raster::image> got =
        render::render_html(html.items(), tool::string("file://") + tool::string(name.c_str()), 800, 600, nullptr);
    ASSERT_TRUE(got);
    EXPECT_FALSE(differ(got->pixel(2, 4), 0xFF1D3557u, 6)) << std::hex << got->pixel(2, 4);
    EXPECT_FALSE(differ(got->pixel(770, 4), 0xFF457B9Du, 6)) << std::hex << got->pixel(770, 4);
    EXPECT_FALSE(differ(got->pixel(48, 30), 0xFFE63946u, 6)) << "logo: " << std::hex << got->pixel(48, 30);
    // The heading's white letters start after the logo (24..72) and its 16px margin.
    int letters = -1;
    for (int x = 72; x < 200 && letters < 0; ++x)
        for (int y = 20; y < 60 && letters < 0; ++y)
            if ((got->pixel(x, y) & 0xFF) > 0xC0 && (got->pixel(x, y) >> 16 & 0xFF) > 0xC0) letters = x;
    EXPECT_GE(letters, 88);
    int border = 0, gap = 0;
    for (int x = 230; x < 380; ++x) {
        uint32_t px = got->pixel(x, 442);
        border += !differ(px, 0xFF145A32u, 8);
        gap += !differ(px, 0xFF27AE60u, 8);
    }
    EXPECT_GT(border, 50);
    EXPECT_GT(gap, 30);
}

} // namespace render_test
