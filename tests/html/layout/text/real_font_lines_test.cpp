// Line layout over real DejaVu shaping (kerning, ligatures, right-to-left
// runs): the lines tile the text, wrapped lines fit, and every caret
// position is found again under its own caret.
#include "html/css/style.h"
#include "html/dom/bookmark.h"
#include "html/dom/caret_metrics.h"
#include "html/layout/text/text_fixture.h"

using namespace text_test;
using html::bookmark;

namespace {

struct real_font_lines : with_text_view {
    tool::handle<text_flow> owned{new text_flow()};

    void lay_out(std::initializer_list<nh> kids, int width, const std::function<void(html::style&)>& more = {}) {
        block = with_style(html_test::el(html::tag::P, kids), styled(3, more));
        block->layout = owned.get();
        owned->setup(view, *block, block->children.items());
        owned->width = width;
        owned->flow_text(view, *block);
        view.bfc = nullptr;
    }
};

TEST_F(real_font_lines, lines_tile_the_text_and_carets_round_trip) {
    static const struct {
        const char16_t* text;
        const char16_t* family;
    } cases[] = {
        {u"The quick brown fox jumps over the lazy dog, twice: the quick brown fox.", u"DejaVu Sans"},
        {u"office fluffy waffles find the first file", u"DejaVu Serif"},
        {u"hello \u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd world again", u"DejaVu Sans"},
    };
    for (const auto& c : cases) {
        nh t = txt(c.text);
        lay_out({t}, 120, [&](html::style& s) { s.font_family = c.family; });
        text_flow& f = *owned;
        SCOPED_TRACE(tool::utf8(tool::wchars(c.text)).c_str());
        ASSERT_GT(f.lines.size(), 1);
        uint32_t pos = 0;
        int y = 0;
        for (const auto& l : f.lines) {
            EXPECT_EQ(l.start, pos);
            EXPECT_GT(l.end, l.start);
            EXPECT_EQ(l.y, y);
            EXPECT_GT(l.height, 0);
            pos = l.end, y += l.height;
            float w = 0;
            for (uint32_t g = l.first_glyph_run; g <= l.last_glyph_run; ++g) {
                const auto& r = f.glyph_runs[int(g)];
                EXPECT_EQ(r.line, uint32_t(&l - f.lines.head()));
                w += text_flow::get_cluster_range_width(r.glyph_start, r.glyph_start + r.glyph_count,
                                                        f.used_advances.items());
            }
            EXPECT_LE(w, 120.5f);
        }
        EXPECT_EQ(pos, uint32_t(f.chars.size()));
        // Each character's caret, clicked just inside its glyph, answers it.
        for (uint32_t p = 0; p < uint32_t(f.chars.size()); ++p) {
            if (f.chars[int(p)] == u' ') continue; // trimmed at line ends
            if (p > 0 && f.cluster_map[int(p)] == f.cluster_map[int(p - 1)]) continue; // inside a ligature
            html::caret_metrics m;
            ASSERT_TRUE(f.get_metrics(view, *block, bookmark(t.get(), int(p), false), m)) << p;
            int x = int(m.x1 < m.x2 ? m.x1 + 1 : m.x1 - 1);
            bookmark b = f.find_bookmark_at(view, {x, (m.line_top + m.line_bottom) / 2});
            EXPECT_EQ(b.node.get(), t.get());
            EXPECT_EQ(b.pos, int(p)) << "at " << x;
        }
    }
}

} // namespace
