#pragma once
// html::scroll_ctx: an element's scroll state, held by value in its layout
// data: the scroll position, the target of a running scroll animation, the
// client rectangle and the scrollbars.
// todo: the view's scrolling drives it (animation, scrollbars, clamping);
// until then it keeps what it is told.
#include "gool/geom.h"
#include "html/dom/types.h"
#include "tool/resource.h"

namespace gool {
class graphics;
}

namespace html {

// How a scroll moves: as the style says, at once or animated.
enum SCROLL_MANNER : int {
    SCROLL_FROM_STYLE = 0,
    SCROLL_IMMEDIATE = 2,
    SCROLL_ANIMATED = 3,
};

struct scroll_ctx {
    using pointi = gool::geom::point_t<int>;
    using recti = gool::geom::rect_t<int>;

    pointi scroll_pos(const element& el) const { return pos; }
    pointi target_scroll_pos(const element& el) const { return animating ? target : pos; }
    void scroll_pos_x(view& v, element& el, int x, bool flag) { pos.x = target.x = x; }
    void scroll_pos_y(view& v, element& el, int y, bool flag) { pos.y = target.y = y; }
    // The area the content shows through, in the element's content
    // coordinates: the content box less the scrollbars once set, else the
    // content box of `size`.
    recti client_rect(view& v, const element& el, gool::geom::size_t<int> size) const {
        return client.is_empty() ? recti(pointi(), size) : client;
    }
    bool is_active() const { return active; }
    bool has_h_scrollbar() const { return hbar || external_hbar; }
    bool has_v_scrollbar() const { return vbar || external_vbar; }
    // An internal bar shows on either axis.
    bool has_scrollbar() const { return active && (hbar || vbar); }
    // Paints the internal bars (horizontal, vertical) of the element whose
    // content origin is at `origin`, through the installed painter.
    void draw(view& v, gool::graphics* g, element& el, pointi origin, bool horizontal, bool vertical) const;
    // The scrollbars' painter, installed by the layer that gives them their
    // look. todo: themed scrollbars; until one is installed nothing is painted.
    using painter_fn = void (*)(view& v, gool::graphics* g, element& el, pointi origin, bool horizontal,
                                bool vertical);
    static painter_fn painter;
    // Mouse input for the bars; true when a bar took it.
    // todo: the scrollbars' mouse handling comes with view scrolling.
    bool on(view& v, element& el, event_mouse& e) { return false; }
    // The point (element coordinates) lies on an internal bar.
    // todo: the bars' boxes come with view scrolling.
    bool is_on_scrollbar(pointi p) const { return false; }
    // An external scrollbar is attached on either axis.
    bool has_attached_scrollbar() const { return external_hbar || external_vbar; }
    // Shows, hides or keeps the horizontal (vertical) scrollbar for the mode
    // (0 never, 1 when the content is larger than the range, 2 always, 3 an
    // indicator drawn over the content) and answers whether the bar appeared
    // or disappeared. A shown bar takes `bar_size` pixels off the client
    // area of `size`, the element's content box.
    // todo: the view's scrollbar elements with their themed sizes; until
    // then a bar is a plain mark.
    bool set_h(view& v, element& el, gool::geom::range_t<int> range, int content, int mode,
               gool::geom::size_t<int> size);
    bool set_v(view& v, element& el, gool::geom::range_t<int> range, int content, int mode,
               gool::geom::size_t<int> size);

    tool::handle<tool::resource> bars;
    tool::handle<tool::resource> hbar; // null when absent
    tool::handle<tool::resource> vbar;
    tool::handle<tool::resource> external_hbar;
    tool::handle<tool::resource> external_vbar;
    pointi pos;
    pointi target;
    recti client; // empty: the content box
    bool active = false;
    bool animating = false;
    // Someone else scrolls the element: bit 0 the virtual list behavior,
    // bit 1 the view's scrolling. Scrollbars are then left alone.
    uint8_t handed_over = 0;
    static constexpr int bar_size = 16;

private:
    bool set_bar(tool::handle<tool::resource>& bar, gool::geom::range_t<int> range, int content,
                 int mode, gool::geom::size_t<int> size);
};

} // namespace html
