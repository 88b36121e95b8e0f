#pragma once
// A view that shapes text flows with the platform's text analysis and real
// DejaVu fonts, and helpers that build styled inline content.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include "html/fake_view.h"
#include "html/css/style.h"
#include "html/layout/text/text_flow.h"
#include "osx/text_analysis.h"
#include "tool/utf8.h"
#include "xgl/application.h"

namespace text_test {

using html_test::eh;
using html_test::nh;
using html::tflow::text_flow;
using html::tflow::text_run;

class text_view : public html_test::fake_view {
public:
    // The style's family list at 16 px, DejaVu Sans without one.
    gool::font* get_font(html::style* s) override {
        gool::application* app = gool::app();
        if (!app) return nullptr;
        tool::ustring family = s && !s->font_family.is_empty() ? s->font_family : tool::ustring(u"DejaVu Sans");
        tool::handle<gool::font> f =
            app->create_font(app->get_supported_font_family(family.chars()), 16, 400, false, gool::FONT_RENDERING_SNAP_PIXEL);
        return f.get(); // the application's pool keeps it
    }
    bool setup_text_flow(html::element* el, text_flow& flow, tool::slice<tool::handle<html::node>> nodes) override {
        return osx::text_analysis::exec(*this, el, flow, nodes);
    }
};

// display: 1 inline, 2 inline-block, 3 block.
inline tool::handle<html::style> styled(int display, const std::function<void(html::style&)>& more = {}) {
    tool::handle<html::style> s = html::style::create();
    s->display = display;
    if (more) more(*s);
    return s;
}

inline eh with_style(eh e, tool::handle<html::style> s) {
    e->style = s;
    return e;
}

inline eh span(std::initializer_list<nh> kids, const std::function<void(html::style&)>& more = {}) {
    return with_style(html_test::styled_el(html::tag::SPAN, kids), styled(1, more));
}

inline nh txt(const char16_t* s) { return html_test::txt(s); }

inline std::u16string u16(tool::slice<char16_t> s) { return std::u16string(s.start, s.length); }

// The lines follow each other from the top, without gaps or overlaps, and
// cover the whole text; answers the lines' total height.
inline int expect_lines_tile(const text_flow& f) {
    uint32_t pos = 0;
    int y = f.lines.is_empty() ? 0 : f.lines[0].y;
    for (const html::tflow::line_info& l : f.lines) {
        EXPECT_EQ(l.start, pos);
        EXPECT_GT(l.end, l.start);
        EXPECT_EQ(l.y, y);
        EXPECT_GE(l.height, 0);
        pos = l.end, y += l.height;
    }
    EXPECT_EQ(pos, uint32_t(f.chars.size()));
    return y;
}

struct with_text_view : testing::Test {
    tool::handle<xgl::application> app = xgl::app_factory();
    text_view view;
    text_flow flow;

    eh block; // the last block set up, kept so that its runs find their element

    // A block of the content with the block's own style tweaks, set up.
    eh setup(std::initializer_list<nh> kids, const std::function<void(html::style&)>& more = {}) {
        block = with_style(html_test::styled_el(html::tag::P, kids), styled(3, more));
        flow.setup(view, *block, block->children.items());
        return block;
    }
    std::u16string text() const { return u16(flow.chars.items()); }

    // The invariants every set-up flow keeps.
    void expect_invariants() const {
        int n = flow.chars.size();
        ASSERT_EQ(flow.breakpoints.size(), n);
        ASSERT_TRUE(flow.cluster_map.is_empty() || flow.cluster_map.size() == n);
        int g = flow.glyphs.size();
        ASSERT_EQ(flow.advances.size(), g);
        // Advances the layout kept as shaped, and offsets that are all zero,
        // are held as empty arrays.
        ASSERT_TRUE(flow.used_advances.is_empty() || flow.used_advances.size() == g);
        ASSERT_TRUE(flow.glyph_offsets.is_empty() || flow.glyph_offsets.size() == g);
        uint32_t pos = 0, glyph = 0;
        for (const text_run& r : flow.runs) {
            ASSERT_EQ(r.start, pos);
            ASSERT_GT(r.length, 0u);
            ASSERT_EQ(r.glyph_start, glyph);
            ASSERT_LE(r.glyph_count, 65535u);
            for (uint32_t c = r.start; c < r.end(); ++c) ASSERT_LE(flow.cluster_of(c), r.glyph_count);
            pos = r.end();
            glyph += r.glyph_count;
        }
        ASSERT_EQ(pos, uint32_t(n));
        ASSERT_EQ(glyph, uint32_t(g));
        for (int i = 0; i < g; ++i) ASSERT_EQ(flow.advances[i], flow.used_advance(i));
    }
};

} // namespace text_test
