#include "html/layout/layout_validation.h"
#include <algorithm>
#include "html/behaviors/ctl.h"
#include "html/css/keyword_tables.h"
#include "html/dom/document.h"
#include "html/dom/scroll_data.h"
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/layout/block_table.h"
#include "html/layout/box_measure.h"
#include "html/layout/text/flatten.h"
#include "html/layout/layout_data.h"
#include "html/layout/used_size.h"
#include "html/view/view.h"

namespace html {

namespace {

enum : int { KW_AUTO = 11, KW_MIN_CONTENT = 13, KW_MAX_CONTENT = 14 };

bool is_content_keyword(const size_v& s) {
    return s.is_keyword(KW_MIN_CONTENT) || s.is_keyword(KW_MAX_CONTENT);
}

bool is_layout_valid(const element& el) { return el.is_layout_valid(); }

// The owner or parent, when it has a layout.
element* measured_container(const element& el) {
    element* p = el.owner_or_parent();
    return p && p->layout.get() != layout_data::null_data() ? p : nullptr;
}

// Premeasures an element without a size in its container, then gives it the
// width and height its style asks for with nothing to resolve against.
int size_from_scratch(view& v, element& el, element& container) {
    premeasure(v, &el, nullptr,
               {pos_value(container.layout->width), pos_value(container.layout->height)}, {});
    el.set_width(v, computed_width(v, el, 0));
    return computed_height(v, el, {0, 0});
}

bool has_vertical_springs(const style& s) {
    auto weighted = [](const size_v& l) { return l.is_flex() && l.number() > 0; };
    if (weighted(s.height)) return true;
    for (int side : {1, 3})
        if (weighted(s.margin[side]) || weighted(s.border_width[side]) ||
            weighted(s.padding_value(side)))
            return true;
    return false;
}

bool height_follows_content(const style& s) {
    const size_v& h = s.height;
    return h.is_undefined() || h.is_keyword(KW_AUTO) || is_content_keyword(h) ||
           is_content_keyword(s.min_height) || is_content_keyword(s.max_height);
}

// The scrollbar mode an overflow asks for: "scroll" always, "auto" and
// "scroll-indicator" when the content overflows, the others none.
int scrollbar_mode(const code_v& overflow) {
    switch (overflow.val(0)) {
    case OVERFLOW_SCROLL: return SB_SCROLL_ALWAYS;
    case OVERFLOW_SCROLL_INDICATOR:
    case OVERFLOW_AUTO: return SB_AS_NEEDED;
    default: return SB_NEVER;
    }
}

} // namespace

// A scrollbar that appears narrows the content, which may then ask for the
// other bar: a second pass settles that, and no third runs.
void element::update_scrollbars(view& v) {
    scroll_ctx& sc = layout->scroll;
    if (sc.handed_over & 3) return;
    int hmode = scrollbar_mode(style->overflow_x), vmode = scrollbar_mode(style->overflow_y);
    if (hmode == SB_NEVER && vmode == SB_NEVER && !sc.has_h_scrollbar() && !sc.has_v_scrollbar()) return;
    tool::handle<element> hold(this);
    int w = layout->width, h = layout->height;
    scroll_data d;
    get_scroll_data(v, d);
    auto h_range = [&] { return gool::geom::range_t<int>(d.pos.x, d.pos.x + d.dim_view.x); };
    bool changed = false;
    for (int pass = 0; pass < 2; ++pass) {
        gool::geom::range_t<int> before = h_range();
        const recti& c = d.content_outline;
        if (sc.set_h(v, *this, gool::geom::range_t<int>(c.s.x, c.e.x), d.dim_view.x, hmode)) {
            layout_height(v, h);
            get_scroll_data(v, d);
            kind->on_hscrollbar_show(v, *this);
            changed = true;
        }
        if (sc.set_v(v, *this, gool::geom::range_t<int>(d.content_outline.s.y, d.content_outline.e.y),
                     d.dim_view.y, vmode)) {
            layout_width(v, w);
            layout_height(v, h);
            get_scroll_data(v, d);
            kind->on_vscrollbar_show(v, *this);
            changed = true;
        } else if (h_range() == before) {
            break;
        }
    }
    if (changed) v.refresh(this, recti());
    if (behavior) ask_behaviors(behavior.get(), [&](ctl& c) { return c.on_scrollbars_update(v, this); });
}

void element::refresh_scrollbars(view& v) {
    if (layout && style) update_scrollbars(v);
}

bool element::ensure_measured(view& v) {
    if (!is_layout_valid()) v.commit_update(false);
    return is_layout_valid();
}

element* element::get_scrollable_container(view& v, bool include_self) {
    for (element* e = include_self ? this : layout_parent(v); e; e = e->layout_parent(v)) {
        const html::style& s = *e->style;
        if (std::max(s.overflow_x.val(0), s.overflow_y.val(0)) > OVERFLOW_VISIBLE) return e;
        if ((e->state & STATE_POPUP) && e->parent.ptr()) return e;
    }
    return doc();
}

bool element::can_be_seen_in_full(view& v) {
    gool::geom::size_t<int> size = margin_box(v).size();
    for (element* p = owner_or_parent(); p; p = p->owner_or_parent()) {
        gool::geom::size_t<int> client = p->client_rect(v).size();
        if (size.x > client.x || size.y > client.y) return false;
        if (v.is_airborne(p)) return true;
    }
    return true;
}

void ensure_valid_layout(view& v, element& el) {
    v.commit_update(false);
    do_ensure_valid_layout(v, el);
}

bool do_ensure_valid_layout(view& v, element& el) {
    tool::handle<element> hold(&el);
    // An inline span in a text flow is laid out by its flow: measured on its
    // own it would be set up as a text block of its own, and answer a box
    // of no width (a span inside a <p>).
    if (el.layout.get() == layout_data::null_data() && is_inline_span_element(el))
        if (element* block = el.text_container(true); block && block != &el) return do_ensure_valid_layout(v, *block);
    if (element* p = el.layout_parent(); p && p != &el) {
        do_ensure_valid_layout(v, *p);
        if (is_layout_valid(el)) return true;
    } else if (&el == v.doc() && !is_layout_valid(el)) {
        // The view's document waits for the next paint to be measured; boxes
        // read before that (a popup placed by its anchor, a script asking
        // for a box) must already be where the paint will put them.
        static_cast<document&>(el).measure(v, v.client_size);
    }
    if (!is_layout_valid(el)) {
        el.check_layout(v);
        el.commit_measure(v);
    }
    return is_layout_valid(el);
}

bool measure_inplace(view& v, element& el, bool flush) {
    // A row group's columns are the table's: only the table can measure it.
    if (el.is_table_body()) {
        element* table = block_table_body::get_table(el);
        return table ? measure_inplace(v, *table, flush) : false;
    }
    if (flush) v.commit_update(false);
    el.resolve_styles(v);
    element* container = measured_container(el);
    if (!container) return false;
    layout_data& d = *el.layout;
    int w = d.width, h = d.height;
    int32_t before[4] = {d.min_content_width, d.max_content_width, d.min_content_height,
                         d.max_content_height};
    if (w != 0 && h == 0) {
        el.set_width(v, w);
        el.set_height(v, computed_height(v, el, {0, 0}));
    } else if (w != 0 || h != 0) {
        el.set_width(v, w);
        el.set_height(v, h);
    } else {
        el.set_height(v, size_from_scratch(v, el, *container));
    }
    layout_data& n = *el.layout;
    int32_t after[4] = {n.min_content_width, n.max_content_width, n.min_content_height,
                        n.max_content_height};
    for (int i = 0; i < 4; ++i)
        if (pos_value(before[i]) != pos_value(after[i])) return true;
    return false;
}

int try_update_inplace(view& v, element& el) {
    const style& s = *el.style;
    if (is_content_keyword(s.width) || is_content_keyword(s.min_width) ||
        is_content_keyword(s.max_width))
        return measure_inplace(v, el, false) ? 1 : 0;
    if (element* container = measured_container(el)) {
        int w = el.layout->width, h = el.layout->height;
        el.drop_layout(&v);
        el.check_layout(v);
        int h2;
        if (w < 1 || h < 1) {
            h2 = size_from_scratch(v, el, *container);
        } else {
            el.set_width(v, w);
            h2 = h;
        }
        el.set_height(v, h2);
        const layout_data& d = *el.layout;
        bool fits = w >= pos_value(d.min_content_width);
        bool height_ok = !height_follows_content(s) || pos_value(d.min_content_height) == h;
        if (fits && height_ok && !has_vertical_springs(s)) return 0;
    }
    el.enqueue_style_change(&v, CHANGE_DIMENSION);
    return 0;
}

} // namespace html
