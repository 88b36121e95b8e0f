#pragma once
// html::scroll_ctx: an element's scroll state, held by value in its layout
// data: the requested and the effective scroll position and the two
// scrollbars. The bars it makes for itself are overlay indicators that take
// no layout room; a "scroll-bar" behavior elsewhere may bind itself as an
// external bar instead. Positions beyond the content are allowed during
// gestures and elastic scrolling, compressed by a rubber band.
#include "gool/geom.h"
#include "html/dom/types.h"
#include "tool/resource.h"

namespace gool {
class graphics;
}

namespace html {

class scrollbar;

// How a scroll moves: as the style says, at once or animated.
enum SCROLL_MANNER : int {
    SCROLL_FROM_STYLE = 0,
    SCROLL_IMMEDIATE = 2,
    SCROLL_ANIMATED = 3,
};

// When set_h / set_v show a bar: only when the range is larger than the
// page, always, or always under overflow "scroll"; SB_NEVER drops it.
enum SB_MODE : int {
    SB_NEVER = -1,
    SB_AS_NEEDED = 0,
    SB_ALWAYS = 2,
    SB_SCROLL_ALWAYS = 4,
};

// Rubber band: v beyond [lo, hi - extent + 1] comes back within an eighth of
// the extent by an arctangent; content that fits answers lo.
int constraint_oob(int v, int lo, int hi, int extent);
// Hard clamp into [lo, hi - extent + 1]; lo when the content fits.
int constraint_ib(int v, int lo, int hi, int extent);

struct scroll_ctx {
    using pointi = gool::geom::point_t<int>;
    using recti = gool::geom::rect_t<int>;

    // The bars, made on first need and dropped when both are gone.
    struct internals : tool::resource {
        tool::handle<scrollbar> vbar, hbar;
        bool placed = false; // boxes set since the last change
    };

    scroll_ctx();
    ~scroll_ctx();
    scroll_ctx(const scroll_ctx&) = delete;
    scroll_ctx& operator=(const scroll_ctx&) = delete;

    // The effective position; an internal bar's value stands for its axis
    // unless someone else scrolls the element (handed_over).
    pointi scroll_pos(const element& el) const;
    pointi target_scroll_pos(const element& el) const { return target; }
    // Sets one coordinate: `target` keeps the request, `pos` the position
    // constrained (by the rubber band with allow_oob, else clamped).
    void scroll_pos_x(view& v, element& el, int x, bool allow_oob);
    void scroll_pos_y(view& v, element& el, int y, bool allow_oob);
    // The area the content shows through, in the element's content
    // coordinates: the content box (`size`) less bars that take layout room.
    recti client_rect(view& v, const element& el, gool::geom::size_t<int> size) const;
    bool is_active() const { return bool(bars); }
    bool has_h_scrollbar() const;
    bool has_v_scrollbar() const;
    // An internal bar exists on either axis.
    bool has_scrollbar() const { return get_hscrollbar() || get_vscrollbar(); }
    scrollbar* get_vscrollbar() const;
    scrollbar* get_hscrollbar() const;
    scrollbar* external_vsb() const;
    scrollbar* external_hsb() const;
    // An external scrollbar is attached on either axis.
    bool has_attached_scrollbar() const { return external_hsb() || external_vsb(); }
    // The own bars forget their part styles; an external bar keeps the ones
    // its own element gave it.
    void clear_styling();
    // Stores a bar in a slot (null empties it), releasing the previous one.
    void vsb(scrollbar* b);
    void hsb(scrollbar* b);
    void evsb(scrollbar* b) { vsb(b); }
    void ehsb(scrollbar* b) { hsb(b); }
    // Creates, updates or drops the internal bar of the axis for the content
    // range and the page (the viewport); answers whether a bar came or went.
    bool set_h(view& v, element& el, gool::geom::range_t<int> range, int page, int mode);
    bool set_v(view& v, element& el, gool::geom::range_t<int> range, int page, int mode);
    // The same, then the bar takes the position unclamped; whether the bar exists.
    bool set_h(view& v, element& el, gool::geom::range_t<int> range, int page, int pos, int mode);
    bool set_v(view& v, element& el, gool::geom::range_t<int> range, int page, int pos, int mode);
    // Places the bars at the element's inner edges and lays them out.
    void replace(view& v, element& el);
    // Paints the internal bars of the element whose content origin is at `origin`.
    void draw(view& v, gool::graphics* g, element& el, pointi origin, bool horizontal, bool vertical);
    // Mouse input for the bars (positions from the border box's corner);
    // true when a bar took it.
    bool on(view& v, element& el, event_mouse& e);
    void refresh(view& v, element& el);
    // The internal bar's thickness; 0 without one.
    int v_width(view& v, element& el) const;
    int h_height(view& v, element& el) const;
    // The point (from the border box's corner) lies on an internal bar, edges included.
    bool is_on_scrollbar(pointi p) const;
    // A timer of the element for the bars: true keeps it going.
    bool on_timer_tick(view& v, element& el, uint64_t id);

    pointi target;
    pointi pos;
    tool::handle<internals> bars; // null while no bar exists
    // Someone else scrolls the element: bit 0 the virtual list behavior,
    // bit 1 the view's scrolling. Scrollbars are then left alone and their
    // values do not stand for the position.
    uint8_t handed_over = 0;

private:
    void scroll_pos_axis(view& v, element& el, bool vertical, int want, bool allow_oob);
    bool set_bar(view& v, element& el, bool vertical, gool::geom::range_t<int> range, int page, int mode);
    void store(tool::handle<scrollbar> internals::*slot, scrollbar* b);
    void drop(tool::handle<scrollbar> internals::*slot);
};

} // namespace html
