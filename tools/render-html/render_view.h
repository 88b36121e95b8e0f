#pragma once
// render::render_view: a view of a fixed client size whose window does
// nothing: no timers, no idle requests, no invalidation. Text shapes with the
// platform's analysis and draws on the surface set while painting. Shared by
// render_html and the page fuzz target.
#include "html/view/view.h"
#include "osx/flow_run.h"
#include "osx/text_analysis.h"
#include "xgl/graphics.h"

namespace render {

class render_view : public html::view {
public:
    explicit render_view(html::sizei size) : size(size) {}

    html::pointi screen_pos() override { return {}; }
    html::pointi client_screen_pos() override { return {}; }
    html::pointi cursor_pos() override { return {-1, -1}; }
    html::sizei client_dim() override { return size; }
    html::sizei window_dim() override { return size; }
    void invalidate(const html::recti&) override {}
    void update() override {}
    html::recti screen_workarea() override { return html::recti(0, 0, 1920, 1080); }
    void do_request_idle() override {}
    void set_timer(uint64_t, uint32_t, uint64_t&) override {}
    bool setup_text_flow(html::element* el, html::tflow::text_flow& flow,
                         tool::slice<tool::handle<html::node>> nodes) override {
        return osx::text_analysis::exec(*this, el, flow, nodes);
    }
    void draw_glyph_run(gool::graphics* g, const html::tflow::text_flow& flow, const html::tflow::glyph_run& run,
                        gool::geom::point_t<float> pen, gool::argb color, const html::style* st) override {
        osx::draw_flow_run(*this, g, flow, run, pen, color, st, &xgl::draw_glyph_run);
    }
    void debug_output(unsigned, unsigned, tool::wchars text) override {
        if (messages) *messages += tool::string(text);
    }
    gool::graphics* surface() override { return canvas; }

    html::sizei size;
    gool::graphics* canvas = nullptr; // while painting
    tool::string* messages = nullptr;
};

} // namespace render
