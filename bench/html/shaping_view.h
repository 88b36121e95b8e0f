#pragma once
// A quiet view that shapes text with DejaVu Sans at 16 px, whatever the style.
#include "osx/text_analysis.h"
#include "quiet_view.h"
#include "xgl/application.h"

namespace html_bench {

class shaping_view : public quiet_view {
public:
    gool::font* get_font(html::style*) override {
        if (!font) font = xgl::app_factory()->create_font(u"DejaVu Sans", 16, 400, false, gool::FONT_RENDERING_SNAP_PIXEL);
        return font.get();
    }
    bool setup_text_flow(html::element* el, html::tflow::text_flow& flow,
                         tool::slice<tool::handle<html::node>> nodes) override {
        return osx::text_analysis::exec(*this, el, flow, nodes);
    }
    tool::handle<gool::font> font;
};

} // namespace html_bench
