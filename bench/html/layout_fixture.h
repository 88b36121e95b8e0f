#pragma once
// What the layout benchmarks build their trees of: elements with style
// records of their own, set up by hand without a document or style sheets.
#include "html/css/style.h"
#include "html/dom/element.h"
#include "quiet_view.h"

namespace html_bench {

using eh = tool::handle<html::element>;

// An element of the tag with its own style record of that display, made
// once it is in its parent (joining a parent clears an element's style).
inline eh styled(unsigned tag, int display, html::element* parent = nullptr) {
    eh e(new html::element(tag));
    if (parent) parent->append(e, nullptr);
    e->style = html::style::create();
    e->style->display = display;
    return e;
}

// The same with display block.
inline eh styled_block(unsigned tag, html::element* parent = nullptr) { return styled(tag, 3, parent); }

// The layout of a set-up element is current: check_layout keeps it.
inline void settle(html::element& e) {
    e.flags |= html::element::LAYOUT_SET | html::element::LAYOUT_SET_KIND;
    e.layout->content_ready = true;
}

// n pixels.
inline html::size_v px(int n) { return html::size_v(n * 1000, html::size_v::PX); }

} // namespace html_bench
