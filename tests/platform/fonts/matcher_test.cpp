/*
 * Checks how a face is found by family, style or character, and the figures read from an opened
 * face. The matching tests ask with a name or a code point and look at the face that comes back;
 * the face tests open one by match or from a file's bytes, most give it a pixel size, and read
 * names, metrics, glyphs and advances. The fixed expectations need DejaVu Serif, Sans and Sans
 * Mono installed, and neither Arial nor a Thai face; for the generic families fontconfig_family
 * supplies the expected name.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <fstream>
#include <algorithm>
#include <iterator>
#include <vector>
#include "platform/fonts/fontconfig_answer.h"
#include "platform/fonts/matcher.h"
#include "tool/utf8.h"

namespace matcher_test {

namespace {

const char* serif_file = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";

// A file that cannot be opened gives an empty vector, since the stream's iterator then equals the
// end iterator at once; the caller asserts on that.
std::vector<unsigned char> file_bytes(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

} // namespace

// fontconfig substitutes a neighbour for any name; only the family asked counts.
TEST(font_matching, a_name_matches_only_its_own_family_in_any_case) {
    static const struct {
        const char* name;
        const char* family; // null: not installed
    } cases[] = {
        {"DejaVu Serif", "DejaVu Serif"},
        {"dejavu sans mono", "DejaVu Sans Mono"},
        {"Arial", nullptr},
        {"sans", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        tool::handle<fonts::face> f = fonts::match_family(tool::chars(c.name), 400, false);
        // Existence and matching must agree: a null family in the table expects false here and an
        // empty handle from match_family.
        EXPECT_EQ(fonts::family_exists(tool::chars(c.name)), c.family != nullptr) << c.name;
        if (!c.family) {
            EXPECT_FALSE(f) << c.name;
            continue;
        }
        ASSERT_TRUE(f) << c.name;
        EXPECT_EQ(tool::utf8(f->family().chars()), tool::chars(c.family));
    }
}

// Answers are remembered by name: another letter case reads the same
// answer, and forgetting asks fontconfig again with the same outcome.
TEST(font_matching, family_answers_are_remembered_case_ignored) {
    // Within a round the second spelling is asked after the first, so it can meet a remembered
    // answer; the second round starts with the answers forgotten.
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(fonts::family_exists("DejaVu Serif"));
        EXPECT_TRUE(fonts::family_exists("DEJAVU SERIF"));
        EXPECT_FALSE(fonts::family_exists("Arial"));
        EXPECT_FALSE(fonts::family_exists("arial"));
        fonts::forget_families();
    }
}

TEST(font_matching, style_chooses_the_face_and_faces_are_opened_once) {
    tool::handle<fonts::face> bold = fonts::match_family("DejaVu Sans", 700, false);
    ASSERT_TRUE(bold);
    EXPECT_EQ(bold->weight(), 700);
    EXPECT_FALSE(bold->italic());
    // bold still holds its face here, so an equal address means the same object and not a new one
    // in reused memory.
    EXPECT_EQ(fonts::match_family("DejaVu Sans", 700, false).get(), bold.get());
    tool::handle<fonts::face> oblique = fonts::match_family("DejaVu Sans", 400, true);
    ASSERT_TRUE(oblique);
    EXPECT_TRUE(oblique->italic());
}

// Whatever faces the machine has: fontconfig's own answer.
TEST(font_matching, the_last_resort_and_generic_families) {
    tool::handle<fonts::face> f = fonts::match_default(400, false);
    ASSERT_TRUE(f);
    EXPECT_EQ(tool::utf8(f->family().chars()), tool::chars(fontconfig_family("sans-serif").c_str()));
    for (const char* generic : {"monospace", "serif", "cursive"})
        EXPECT_EQ(tool::utf8(fonts::generic_family(generic).chars()), tool::chars(fontconfig_family(generic).c_str()))
            << generic;
    // Two empty names would compare equal in the loop above; this shows that fontconfig does
    // answer.
    EXPECT_FALSE(fontconfig_family("monospace").empty());
}

TEST(font_matching, fallback_by_character_finds_a_face_that_has_it_or_none) {
    tool::handle<fonts::face> hebrew = fonts::match_character(400, false, "he", 0x05D0);
    ASSERT_TRUE(hebrew);
    // Glyph 0 is the font's missing-character glyph, so only a nonzero index shows that the face
    // has the letter.
    EXPECT_NE(hebrew->glyph_index(0x05D0), 0u);
    EXPECT_FALSE(fonts::match_character(400, false, "th", 0x0E01)); // no installed Thai face
}

TEST(font_matching, each_family_once_until_accepted) {
    std::vector<std::string> seen;
    EXPECT_FALSE(fonts::each_family([&](tool::chars n) {
        seen.emplace_back(n.start, n.length);
        return false;
    }));
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    // In a sorted list equal names stand side by side, so no equal neighbours means no family came
    // twice.
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), "DejaVu Serif"), seen.end());
    int offered = 0;
    // Accepting the second name has to end the walk there: offered goes 1, 2, and a further call
    // would make it 3.
    EXPECT_TRUE(fonts::each_family([&](tool::chars) { return ++offered == 2; }));
    EXPECT_EQ(offered, 2);
}

TEST(font_faces, bytes_open_as_a_face_of_their_own_and_non_fonts_do_not) {
    std::vector<unsigned char> bytes = file_bytes(serif_file);
    ASSERT_FALSE(bytes.empty());
    tool::handle<fonts::face> f = fonts::face::from_bytes(tool::bytes(bytes.data(), bytes.size()));
    bytes.assign(bytes.size(), 0); // the face keeps its own copy
    ASSERT_TRUE(f);
    EXPECT_EQ(f->family(), u"DejaVu Serif");
    EXPECT_NE(f->glyph_index('A'), 0u);
    static const unsigned char junk[] = "not a font at all, just some text";
    EXPECT_FALSE(fonts::face::from_bytes(tool::bytes(junk, sizeof junk)));
    EXPECT_FALSE(fonts::face::from_bytes(tool::bytes()));
}

// DejaVu Serif: 2048 units, box top 2272, descender −483, no x-height in its
// version 1 OS/2 table: the top of "x", 1120 units.
TEST(font_faces, metrics_follow_the_face_box_and_os2_figures) {
    tool::handle<fonts::face> f = fonts::match_family("DejaVu Serif", 400, false);
    ASSERT_TRUE(f);
    tool::handle<fonts::scaled_face> s = fonts::scaled_face::make(f, 20);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->ascent(), 22);   // floor(2272 × 20 / 2048) = floor(22.19)
    EXPECT_EQ(s->descent(), 5);   // ceil(483 × 20 / 2048) = ceil(4.72)
    EXPECT_EQ(s->x_height(), 11); // ceil(1120 × 20 / 2048) = ceil(10.94)
    EXPECT_FALSE(fonts::scaled_face::make(f, 0));
    // NaN compares false with every number, so a test such as size <= 0 alone would let it pass.
    EXPECT_FALSE(fonts::scaled_face::make(f, NAN));
    EXPECT_FALSE(fonts::scaled_face::make(nullptr, 12));
}

// Far above the cap the rasterizer's scaling fails and loses memory on its
// error path (the leak checker at exit catches it): sizes are clamped first.
TEST(font_faces, sizes_above_the_cap_are_clamped) {
    tool::handle<fonts::face> f = fonts::match_family("DejaVu Sans", 400, false);
    ASSERT_TRUE(f);
    // The last size lies close to the largest float, about 3.4e38: multiplied by 2 it is already
    // infinite, so the clamp has to come before such arithmetic.
    for (float px : {100000.0f, 1e9f, 3e38f}) {
        tool::handle<fonts::scaled_face> s = fonts::scaled_face::make(f, px);
        ASSERT_TRUE(s) << px;
        EXPECT_EQ(s->size(), fonts::max_font_px);
        EXPECT_GT(s->ascent(), int(fonts::max_font_px / 2));
    }
}

TEST(font_faces, glyphs_and_advances_in_bulk_match_one_by_one) {
    tool::handle<fonts::scaled_face> s = fonts::scaled_face::make(fonts::match_family("DejaVu Sans", 400, false), 16);
    ASSERT_TRUE(s);
    // Characters the face lacks stand between ones it has, so a miss that shifted or ended the
    // bulk lookup would show in the glyphs after it.
    const uint32_t cps[] = {'a', 0x0E01, 'b', 0x10FFFD, 'c'};
    uint32_t glyphs[5];
    float adv[5];
    s->glyph_indices(cps, 5, glyphs);
    s->advances(glyphs, 5, adv);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(glyphs[i], s->glyph_index(cps[i])) << i;
        EXPECT_FLOAT_EQ(adv[i], s->advance(glyphs[i])) << i;
    }
    EXPECT_EQ(glyphs[1], 0u);
    EXPECT_EQ(glyphs[3], 0u);
    EXPECT_NEAR(adv[0], 9.8, 0.1); // 1255 units of 2048 at 16 px
    float w, h;
    ASSERT_TRUE(s->glyph_bounds(glyphs[0], w, h));
    EXPECT_GT(w, 5);
    EXPECT_GT(h, 5);
}

} // namespace matcher_test
