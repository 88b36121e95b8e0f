#include <gtest/gtest.h>
#include "platform/fonts/face.h"
#include "platform/text/shaper.h"
#include "tool/array.h"

// A line feed or tab has no glyph in the font: shaped as it is, it would draw
// the .notdef box. Control characters come out as blank space instead.
TEST(shaper, control_characters_draw_as_blank_space) {
    tool::handle<fonts::face> f = fonts::face::open_file("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", 0);
    ASSERT_TRUE(f);
    tool::handle<fonts::scaled_face> sf = fonts::scaled_face::make(f, 16);
    ASSERT_TRUE(sf);
    const char16_t text[] = u"a\nb\tc\r";
    tool::wchars chars(text, 6);
    shaping::item it;
    it.start = 0;
    it.length = 6;
    tool::array<shaping::glyph> glyphs;
    shaping::shape(sf, chars, it, glyphs);
    ASSERT_EQ(glyphs.size(), 6);
    uint32_t space = 0;
    {
        tool::array<shaping::glyph> g;
        shaping::shape(sf, tool::wchars(u" ", 1), shaping::item{0, 1}, g);
        ASSERT_EQ(g.size(), 1);
        space = g[0].id;
    }
    for (int i : {1, 3, 5}) EXPECT_EQ(glyphs[i].id, space) << i;
    EXPECT_EQ(glyphs[1].advance, 0);
    EXPECT_EQ(glyphs[5].advance, 0);
    EXPECT_GT(glyphs[3].advance, 0); // tab stops widen it later
    EXPECT_NE(glyphs[0].id, space);
}
