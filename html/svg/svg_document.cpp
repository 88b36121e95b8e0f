/*
 * Lets a document made from an SVG file inherit from a base style of its own, which set_host_paint
 * fills with a host's colours and get_base_style prefers to the usual one.
 */
#include "html/svg/svg_document.h"
#include "html/css/style.h"
#include "html/view/view.h"

namespace html {

svg_document::svg_document(const tool::string& url) : document(url, tag::SVG) {}

svg_document::~svg_document() = default;

void svg_document::setup_layout(view& v) { element::setup_layout(v); }

html::style* svg_document::get_base_style(view& v) {
    if (base_style) return base_style.get();
    return document::get_base_style(v);
}

bool svg_document::set_host_paint(view& v, gool::color_v fill, gool::color_v stroke) {
    // An undefined colour is written as the transparent white it converts to.
    gool::color_v f = fill.is_undefined() ? gool::color_v::literal(255, 255, 255, 0) : fill;
    gool::color_v s = stroke.is_undefined() ? gool::color_v::literal(255, 255, 255, 0) : stroke;
    // Unchanged colours leave the style and its hash alone.
    if (base_style && base_style->fill == f && base_style->stroke == s) return false;
    if (!base_style) base_style = style::create(v.get_default_style());
    base_style->fill = f;
    base_style->stroke = s;
    // The style is edited in place, so a hash cached for the old colours must go.
    base_style->hash_cache = 0;
    return true;
}

} // namespace html
