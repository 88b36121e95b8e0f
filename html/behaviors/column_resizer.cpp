#include "html/behaviors/column_resizer.h"
#include <algorithm>
#include <string>
#include "gool/cursor.h"
#include "html/behaviors/families.h"
#include "html/css/pixels.h"
#include "html/css/properties.h"
#include "html/css/style.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/dom/selector_context.h"
#include "html/layout/layout_class.h"
#include "html/view/event.h"
#include "html/view/view.h"

namespace html::behavior {

tool::handle<column_resizer_ctl_factory> _column_resizer_ctl_factory;

namespace {

constexpr unsigned RESIZE_CURSOR = 7;
constexpr int MIN_GRIP = 3;

bool rtl(const element* cell) { return cell->style && cell->style->is_right_to_left(); }
bool flexible(const element* cell) { return cell->style && cell->style->width.is_flex(); }

// The cell or one before it in reading order has a `*` width.
bool flex_before(const element* cell) {
    const bool back = rtl(cell);
    for (const element* c = cell; c; c = back ? c->next_sibling_element() : c->prev_sibling_element())
        if (flexible(c)) return true;
    return false;
}

// The cell following in reading order.
element* following(const element* cell) { return rtl(cell) ? cell->prev_sibling_element() : cell->next_sibling_element(); }

// min-width equal to max-width (or 0 with no maximum): the width is fixed.
bool fixed_width(const element* cell) {
    const style* s = cell->style.get();
    return s && s->min_width.is_defined() && s->min_width == s->max_width;
}

int resolve(view& v, element* cell, const size_v& len) {
    element* p = cell->parent_element();
    const sizei box = p ? p->content_box(v).size() : sizei();
    return int(pixels(v, cell, len, box).width_f());
}

constexpr const char16_t* HEAD_CELL = u"thead>tr>th,thead>tr>td";

bool is(view& v, element* e, const char16_t* selector) {
    return find_first_parent(&v, e, tool::wchars(selector), 1) == e;
}

// The head cell at or above the pointer's element. The view's hit test may
// stop at the table or one of its rows: then the head's cells are looked at
// (the body, which may be long, is not walked).
element* head_cell_at(view& v, element* from, pointi p) {
    if (!from) return nullptr;
    if (element* c = find_first_parent(&v, from, tool::wchars(HEAD_CELL), 0)) return c;
    element* table = find_first_parent(&v, from, tool::wchars(u"table"), 0);
    if (!table) return nullptr;
    for (element* part = table->first_element(); part; part = table->next_child(part)) {
        if (!is(v, part, u"thead")) continue;
        for (element* row = part->first_element(); row; row = part->next_child(row))
            for (element* c = row->first_element(); c; c = row->next_child(c))
                if (is(v, c, HEAD_CELL) && c->is_inside(v, p)) return c;
    }
    return nullptr;
}

void set_cursor(event_mouse& e) { e.cursor = gool::cursor::system(RESIZE_CURSOR); }

unsigned width_property() {
    static const unsigned id = cssa::lookup("width");
    return id;
}

} // namespace

const char* column_resizer_ctl::behavior_name() const {
    return factory_name(_column_resizer_ctl_factory, "column-resizer");
}

bool column_resizer_ctl::find_grip(view& v, element* el, event_mouse& e) {
    element* c = head_cell_at(v, e.target.get(), e.pos_view());
    if (!c || !c->belongs_to(v, el, true) || !c->style) return false;
    const recti bb = c->border_box(v, element::TO_VIEW);
    const int x = e.pos_view().x - bb.s.x;
    const bool back = rtl(c);
    const int edge = back ? 0 : bb.width();
    if (!following(c) && flex_before(c)) return false;
    if (fixed_width(c)) return false;
    const recti hm = c->hit_margin_distance(v);
    int zone = back ? hm.s.x : hm.e.x;
    if (zone < 4) zone = MIN_GRIP;
    if (x < edge - zone || x > edge + zone) return false;
    const recti bd = c->border_distance(v);
    // Measured in the cell's reading direction: the distance from the
    // pointer back to the grip, plus the leading borders and paddings.
    grab_offset = (back ? x - edge : edge - x) + (back ? bd.e.x : bd.s.x);
    cell = c;
    return true;
}

bool column_resizer_ctl::on(view& v, element* el, event_mouse& e) {
    if (tracking) return on_tracking(v, el, e);
    const int code = e.cmd & (SINKING | 0xFFF);
    switch (code) {
    case MOUSE_MOVE:
    case SINKING | MOUSE_MOVE:
    case MOUSE_CHECK:
    case SINKING | MOUSE_CHECK:
        if (!find_grip(v, el, e)) return false;
        set_cursor(e);
        return true;
    case SINKING | MOUSE_DOWN:
        if (e.get_button() != 1 || !find_grip(v, el, e)) return false;
        set_cursor(e);
        start_drag(v, el);
        return true;
    case MOUSE_DCLICK:
    case MOUSE_TCLICK: {
        if (!find_grip(v, el, e)) return false;
        tool::handle<element> c = cell;
        event_behavior gap(c, c, CUSTOM, 0);
        gap.name = code == MOUSE_DCLICK ? u"doubleclick-gap" : u"tripleclick-gap";
        return v.send_behavior_event(gap);
    }
    default: return false;
    }
}

bool column_resizer_ctl::start_drag(view& v, element* el) {
    tool::handle<column_resizer_ctl> self(this);
    tool::handle<view> hold_view(&v);
    tool::handle<element> hold_el(el), c(cell);
    tracking = true;
    v.set_capture(c);
    for (bool first = true; tracking; first = false) {
        bool result = true;
        const bool more = v.do_event(DO_EVENT_WAIT, result);
        if (v.get_capture() != c.get()) {
            tracking = false;
            return false;
        }
        // A view without a nested loop leaves the drag to the ordinary
        // delivery of the events that follow; the release ends it.
        if (!more && first) return true;
        if (!more) break;
    }
    tracking = false;
    v.release_capture(c);
    return true;
}

bool column_resizer_ctl::on_tracking(view& v, element* el, event_mouse& e) {
    set_cursor(e);
    tool::handle<element> c = cell;
    if (!c || v.get_capture() != c.get()) {
        // The capture went elsewhere: the drag is over, and the new holder keeps it.
        tracking = false;
        return false;
    }
    const int code = e.cmd & (SINKING | 0xFFF);
    switch (code) {
    case MOUSE_UP:
        tracking = false;
        v.release_capture(c);
        return true;
    case MOUSE_CHECK:
    case SINKING | MOUSE_CHECK: return true;
    case SINKING | MOUSE_MOVE: {
        if (!(e.buttons & 1)) {
            tracking = false;
            v.release_capture(c);
            return false;
        }
        const recti cb = c->content_box(v, element::TO_VIEW);
        const int x = e.pos_view().x;
        const int wanted = grab_offset + (rtl(c) ? cb.e.x - x : x - cb.s.x);
        const recti bd = c->border_distance(v);
        int w = wanted - bd.s.x - bd.e.x;
        const style* s = c->style.get();
        if (s->max_width.is_defined()) w = std::min(w, resolve(v, c, s->max_width));
        w = std::max(w, s->min_width.is_defined() ? resolve(v, c, s->min_width) : 0);
        if (w == cb.width()) return true;
        if (!resize_to(v, el, w)) tracking = false;
        return true;
    }
    default: return false;
    }
}

bool column_resizer_ctl::resize_to(view& v, element* el, int w) {
    tool::handle<element> c = cell;
    element* target = c;
    int width = w;
    if (element* next = following(c); next && flex_before(c)) {
        // Before a flexible column the pair keeps its total width.
        target = next;
        width = next->content_box(v).width() + c->content_box(v).width() - w;
    }
    element* table = nullptr;
    for (element* p = c->parent_element(); p; p = p->parent_element()) {
        const LAYOUT_KIND k = p->layout_kind();
        if (k == LAYOUT_TABLE || k == LAYOUT_TABLE_FIXED) {
            table = p;
            break;
        }
    }
    if (!table) return false;
    const std::string text = std::to_string(std::max(0, width)) + "ppx";
    const tool::ustring css(text.c_str());
    target->set_style_attribute(width_property(), css.chars());
    tool::handle<element> t(table);
    t->drop_layout(&v);
    // The new column width moves the table's neighbours too: the document
    // is measured again at its size, which keeps its own layout and scroll.
    if (document* d = t->doc()) d->measure(v, d->dim());
    v.refresh(t, recti());
    v.update_element(t);
    post_event(v, c, c, STATE_CHANGED, 0, true);
    return true;
}

void init_table_ctl() {
    _column_resizer_ctl_factory = new column_resizer_ctl_factory();
    ctl_factory::add(_column_resizer_ctl_factory.get());
}

} // namespace html::behavior
