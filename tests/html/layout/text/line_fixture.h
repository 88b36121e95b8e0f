#pragma once
// Flows for line layout tests from a test shaper: the platform's text
// analysis flattens the content, finds runs, levels and break flags, then
// every character gets one glyph of a fixed advance (10 px; a placeholder
// or a line feed 0), and every style's font is one fake: size 16, ascent 12, descent 4,
// x-height 8, "0" 8 px wide.
#include <string>
#include "gool/font.h"
#include "html/dom/tag.h"
#include "html/layout/layout_class.h"
#include "html/layout/layout_data.h"
#include "html/layout/text/text_flow.h"
#include "html/layout/text/text_fixture.h"

namespace line_test {

using namespace text_test;
using html::tflow::cluster_position_t;
using html::tflow::glyph_run;
using html::tflow::line_info;

using html_test::fixed_font;

class line_view : public text_view {
public:
    line_view() { font.add_ref(); }
    gool::font* get_font(html::style* s) override { return shaping ? text_view::get_font(s) : &font; }
    bool setup_text_flow(html::element* el, text_flow& flow, tool::slice<tool::handle<html::node>> nodes) override {
        shaping = true;
        text_view::setup_text_flow(el, flow, nodes);
        shaping = false;
        int n = flow.chars.size();
        flow.glyphs.clear(), flow.advances.clear(), flow.glyph_offsets.clear();
        for (text_run& r : flow.runs) {
            r.font = nullptr;
            r.glyph_start = r.start;
            r.glyph_count = r.length;
            for (uint32_t c = r.start; c < r.end(); ++c) flow.cluster_map[int(c)] = uint16_t(c - r.start);
        }
        for (int i = 0; i < n; ++i) {
            flow.glyphs.push(flow.chars[i]);
            char16_t c = flow.chars[i];
            flow.advances.push(c && c != u'\n' ? advance : 0.f); // placeholders and line feeds have none
            flow.glyph_offsets.push(gool::geom::point_t<float>());
        }
        return true;
    }
    fixed_font font;
    float advance = 10;
    bool shaping = false;
};

// The layout kind of the tests' inline blocks: an empty box that takes
// the sizes it is given (block layout is not what is tested here).
class sized_kind : public html::layout_class {
public:
    int layout_width(html::view& v, html::element& el, int width) const override {
        el.layout->width = width;
        return el.layout->height;
    }
    int layout_height(html::view& v, html::element& el, int height) const override {
        el.layout->height = height;
        return el.layout->width;
    }
    void calc_intrinsic_widths(html::view& v, html::element& el) const override {
        el.layout->min_content_width = el.layout->max_content_width = 0;
        el.layout->min_content_height = el.layout->max_content_height = 0;
    }
    static void give(html::element& el) {
        static sized_kind kind;
        el.kind = &kind;
        if (el.layout.get() == html::layout_data::null_data()) el.layout = new html::layout_data();
    }
};

// display: 2 inline-block.
inline eh inline_block(int w, int h, const std::function<void(html::style&)>& more = {}) {
    eh e = with_style(html_test::styled_el(html::tag::SPAN), styled(2, [&](html::style& s) {
                          s.width = html::size_v(w * 1000, html::size_v::PX);
                          s.height = html::size_v(h * 1000, html::size_v::PX);
                          if (more) more(s);
                      }));
    return e;
}

struct with_lines : testing::Test {
    tool::handle<xgl::application> app = xgl::app_factory();
    line_view view;
    tool::handle<text_flow> owned{new text_flow()};
    text_flow& flow = *owned; // the block's layout data
    eh block;
    int height = 0;

    // Sets the content up and lays it out at the width.
    eh lay_out(std::initializer_list<nh> kids, int width, const std::function<void(html::style&)>& more = {}) {
        block = with_style(html_test::styled_el(html::tag::P, kids), styled(3, more));
        for (const nh& k : kids)
            if (k->is_element() && static_cast<html::element*>(k.get())->style->display.raw() == 2)
                sized_kind::give(*static_cast<html::element*>(k.get()));
        block->layout = owned.get();
        flow.setup(view, *block, block->children.items());
        flow.width = width;
        height = flow.flow_text(view, *block);
        view.bfc = nullptr; // as the layout driver does after a pass
        return block;
    }
    // The lines' texts joined with "|", a placeholder as "#".
    std::string lines() const {
        std::string s;
        for (const line_info& l : flow.lines) {
            if (!s.empty()) s += '|';
            for (uint32_t p = l.start; p < l.end; ++p) {
                char16_t c = flow.chars[int(p)];
                s += c == 0 ? '#' : c == u'\n' ? '/' : c < 128 ? char(c) : '?';
            }
        }
        return s;
    }
    // The x of the line's first glyph run.
    float line_x(int line) const { return flow.glyph_runs[int(flow.lines[line].first_glyph_run)].x; }
};

} // namespace line_test
