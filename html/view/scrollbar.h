#pragma once
// html::scrollbar: the classic scrollbar model. It keeps a value range, lays
// five hit parts out along its axis (prev button, prev page, slider, next
// page, next button), follows the mouse with auto-repeat on the view's mouse
// ticks, takes its look from a named style set (parts without a style go to
// the native theme) and reports every user action to its element as an
// event_scroll, which the element turns into scrolling.
//
// html::scrollbar_indicator: the thin overlay bar a scroll context makes for
// itself. It takes no layout room, has no buttons, and widens while the
// mouse rests on it, narrowing again two seconds after the mouse left.
#include "gool/geom.h"
#include "html/dom/types.h"
#include "tool/resource.h"
#include "tool/string.h"

namespace gool {
class graphics;
}

namespace html {

class style;

class scrollbar : public virtual tool::resource {
public:
    using pointi = gool::geom::point_t<int>;
    using recti = gool::geom::rect_t<int>;

    // Part ids, also the style-set element names' places.
    enum PART : int {
        PART_NONE = 0,
        PART_BASE = 0,      // the track when no slider shows
        PART_NEXT = 1,      // plus button at the far end
        PART_PREV = 2,      // minus button at the near end
        PART_SLIDER = 3,
        PART_PREV_PAGE = 4, // track before the slider
        PART_NEXT_PAGE = 5, // track after the slider
        PART_CORNER = 6,    // where two bars meet
        PART_BACK = 7,      // the whole bar behind the parts
    };
    // Scroll command codes the bar sends.
    enum : int {
        SCROLL_STEP_PLUS = 2,
        SCROLL_STEP_MINUS = 3,
        SCROLL_PAGE_PLUS = 4,
        SCROLL_PAGE_MINUS = 5,
        SCROLL_POS = 6,
        SCROLL_SLIDER_RELEASE = 7,
        SCROLL_CORNER_PRESSED = 8,
        SCROLL_CORNER_RELEASED = 9,
        SCROLL_SLIDER_PRESSED = 10,
    };
    static constexpr int32_t UNSET = INT32_MIN;

    scrollbar(bool vertical, bool reversed);
    ~scrollbar() override;

    // Mouse input in element coordinates; true when the bar took it.
    virtual bool on(view& v, element& el, event_mouse& e);
    // A timer of the element for the bar; true keeps it going.
    virtual bool on_timer_tick(view& v, element& el, uint64_t id) { return false; }
    virtual void do_layout(view& v, element& el);
    virtual void set_ranges(view& v, element& el, int min, int max, int page, int step);
    // The value read back: min when unset; a reversed bar counts from the far end.
    virtual int get_value() const;
    virtual void set_value(view& v, element& el, int value, bool no_clamp);
    virtual recti box_size() const { return recti(0, 0, box.width(), box.height()); }
    // bar and corner in the graphics' coordinates.
    virtual void draw(view& v, gool::graphics* g, element& el, const recti& bar, const recti& corner);
    virtual void refresh(view& v, element& el);
    virtual recti get_box() const { return box; }
    virtual void set_box(const recti& r) { box = r; }
    virtual bool is_external() const { return false; }
    virtual int defined_width(view& v, element& el);
    virtual int defined_height(view& v, element& el);
    virtual bool is_indicator() const { return false; }
    virtual void on_mouse_enters_element(view& v, element& el) {}
    virtual void on_mouse_leaves_element(view& v, element& el) {}
    // The part at the point (element coordinates): a PART id.
    virtual int hit_test(pointi p) const;
    virtual void clear_styling();
    virtual int pos_by_val(view& v, element& el, int value, int thickness, int length) const;
    virtual int val_by_pos(view& v, element& el, int pos, int thickness, int length) const;
    // 1 normal, 2 hover, 3 pressed, 4 disabled.
    virtual int element_state(int part) const;
    // UI-state bits for the part's style: 0x80 disabled, 2 hover, 4 active.
    virtual uint64_t part_state(int part) const;
    virtual void update_styles(view& v, element& el);
    virtual int slider_min_size(view& v, element& el, int def);
    virtual int minus_size(view& v, element& el, int def);
    virtual int plus_size(view& v, element& el, int def);
    // Sends the element a scroll request (no propagation).
    virtual void notify(view& v, element& el, int cmd, int value, int reason);
    virtual bool takes_layout_space() const { return !is_external(); }

    int position() const { return get_value(); }
    // Widened: min and max come from content sizes and can be far apart.
    bool is_scrollable() const { return max > min && page <= int64_t(max) - min; }
    int thickness() const { return vertical ? box.width() : box.height(); }
    int length() const { return vertical ? box.height() : box.width(); }

    bool vertical;
    int32_t min = 0, max = 100;
    int32_t page = 10;
    int32_t step = 1;
    int32_t value = UNSET;
    int32_t start_offset = 0;
    int32_t slider_size = 0;
    int32_t track_extra = 0;
    int32_t slider_pos = 0;
    int32_t minus = 0;
    int32_t plus = 0;
    int32_t drag_offset = 0;
    bool pressed = false;
    int32_t part = PART_NONE;
    recti box;
    bool reversed;
    tool::handle<style> part_styles[8]; // by PART id
    bool styled_pressed = false;
    int32_t styled_part = -1;
    bool styled_enabled = false;
    tool::string style_set_name;

protected:
    // The thickness the "back" (with back_too) or "base" style sets, else the
    // system's scrollbar metric.
    int defined_extent(view& v, element& el, bool width, bool back_too);
    // The size of a part from its style, along the axis; `def` without one.
    int part_size(view& v, element& el, int part, int def);
    // The pressed part's action again (a click, or one auto-repeat tick).
    void press_action(view& v, element& el);
    void drag(view& v, element& el, int mouse_offset);
    void draw_part(view& v, gool::graphics* g, element& el, int part, const recti& r);
    int axis_offset(pointi p) const { return vertical ? p.y - box.s.y : p.x - box.s.x; }
};

class scrollbar_indicator : public scrollbar {
public:
    // Timer ids (kind internal) on the element: animation step, collapse
    // delay, expansion delay.
    enum : uint64_t { TIMER_STEP = 3, TIMER_COLLAPSE = 8, TIMER_EXPAND = 9 };
    enum : uint32_t { STEP_MS = 16, COLLAPSE_MS = 2000, EXPAND_MS = 100 };

    using scrollbar::scrollbar;

    bool on(view& v, element& el, event_mouse& e) override;
    bool on_timer_tick(view& v, element& el, uint64_t id) override;
    void do_layout(view& v, element& el) override;
    void set_value(view& v, element& el, int value, bool no_clamp) override {
        scrollbar::set_value(v, el, value, no_clamp);
    }
    void draw(view& v, gool::graphics* g, element& el, const recti& bar, const recti& corner) override;
    void refresh(view& v, element& el) override;
    int defined_width(view& v, element& el) override;
    int defined_height(view& v, element& el) override;
    bool is_indicator() const override { return true; }
    void on_mouse_enters_element(view& v, element& el) override;
    void on_mouse_leaves_element(view& v, element& el) override;
    int minus_size(view& v, element& el, int def) override { return 0; }
    int plus_size(view& v, element& el, int def) override { return 0; }
    bool takes_layout_space() const override { return false; }

    // From a (collapsed) to b (expanded) by the expansion.
    int progress(int a, int b) const { return a + (b - a + 1) * expansion / 10; }
    void request_expansion(view& v, element& el);
    void start_expansion(view& v, element& el);
    void start_collapse(view& v, element& el);

    bool hover = false;
    int32_t expansion = 0; // 0 collapsed .. 10 expanded
    int32_t expansion_step = 0;
};

} // namespace html
