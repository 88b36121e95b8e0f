#pragma once
// The document built from an SVG file used as an image. Its document element
// is itself the SVG root (layout kind 16): it reads its size and view box as
// an inline `svg` does. It may own a base style of its own, through which a
// host element's fill and stroke colours reach content that inherits them.
#include "gool/color.h"
#include "html/dom/document.h"
#include "tool/weak.h"

namespace html {

class svg_document : public document {
public:
    explicit svg_document(const tool::string& url);
    ~svg_document() override;

    tool::chars class_name() const override { return "svg_document"; }
    bool is_svg_document() const override { return true; }
    // The document element is itself the SVG root: it takes the SVG kind its
    // style names, not the vertical block of an HTML document.
    void setup_layout(view& v) override;
    // Its own base style when it has one, else the host element's style or
    // the view's default style.
    html::style* get_base_style(view& v) override;

    // Writes the host's fill and stroke into the own base style (made on
    // first use from the view's default style); true when they changed.
    bool set_host_paint(view& v, gool::color_v fill, gool::color_v stroke);
    // Drops the own base style: the document inherits as it stands again.
    void clear_host_paint() { base_style = nullptr; }

    // The element the document is drawn for while an image rasterises it.
    tool::weak_handle<element> drawn_for;

private:
    tool::handle<html::style> base_style;
};

} // namespace html
