#include "html/view/scroll_ctx.h"
#include <algorithm>

namespace html {

scroll_ctx::painter_fn scroll_ctx::painter = nullptr;

void scroll_ctx::draw(view& v, gool::graphics* g, element& el, pointi origin, bool horizontal, bool vertical) const {
    if (painter && has_scrollbar()) painter(v, g, el, origin, horizontal, vertical);
}

bool scroll_ctx::set_bar(tool::handle<tool::resource>& bar, gool::geom::range_t<int> range,
                         int content, int mode, gool::geom::size_t<int> size) {
    bool want = mode == 2 || (mode == 1 && content > range.e - range.s);
    bool had = bool(bar);
    if (want && !had) bar = new tool::resource();
    if (!want && had) bar.reset();
    active = hbar || vbar;
    // The client area gives up the bars' room: a vertical bar its width, a
    // horizontal one its height (never all of it: an empty one means no bars).
    int w = std::max(1, size.x - (vbar ? bar_size : 0));
    int h = std::max(1, size.y - (hbar ? bar_size : 0));
    client = active ? recti(0, 0, w, h) : recti();
    return want != had;
}

bool scroll_ctx::set_h(view& v, element& el, gool::geom::range_t<int> range, int content, int mode,
                       gool::geom::size_t<int> size) {
    return set_bar(hbar, range, content, mode, size);
}

bool scroll_ctx::set_v(view& v, element& el, gool::geom::range_t<int> range, int content, int mode,
                       gool::geom::size_t<int> size) {
    return set_bar(vbar, range, content, mode, size);
}

} // namespace html
