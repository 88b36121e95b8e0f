// Tree maintenance and style reports: exchanging two elements' places,
// forcing valid layout over a subtree, deferring the measurement of large
// scrollers, and the style reports the debugger and scripts read.
#include "html/css/style.h"
#include "html/css/style_prop_bag.h"
#include "html/css/style_prop_list.h"
#include "html/dom/document.h"
#include "html/dom/element_geometry_util.h"
#include "html/dom/iterators.h"
#include "html/dom/query_index.h"
#include "html/dom/tag.h"
#include "html/view/view.h"
#include "tool/value.h"

namespace html {

namespace {

constexpr uint32_t DELAYED_MEASURE_MS = 20;
// More children than this make a scroller worth measuring later.
constexpr int DELAYED_MEASURE_MIN_CHILDREN = 8;

void swap_position(element* a, element* b) {
    if (!geometry::has_layout(*a) || !geometry::has_layout(*b)) return;
    std::swap(a->layout->x, b->layout->x);
    std::swap(a->layout->y, b->layout->y);
}

// Equal boxes of one tag and one computed style, both laid out: exchanging
// their recorded positions is all a swap needs.
bool interchangeable(const element* a, const element* b) {
    return a->dim() == b->dim() && a->tag == b->tag && a->style.get() == b->style.get() &&
           a->is_layout_valid() && b->is_layout_valid();
}

// Puts `in` where the child at `idx` of `p` stands (p may be null).
void put_at(element* p, int idx, element* in) {
    note_dom_change();
    if (p) {
        p->flags &= ~element::INDEXES_VALID;
        p->children[idx] = in;
        p->children.rearranged();
        in->parent = p;
        in->index = idx;
    } else {
        in->parent.reset();
        in->index = -1;
    }
    in->flags &= ~element::ANCESTRY_VALID;
}

// A parent whose child list changed behind the view's back.
void parent_changed(view& v, element* p, element* now_in) {
    p->flags &= ~element::INDEXES_VALID;
    p->drop_layout(&v);
    p->reset_styles(v);
    v.add_to_update(now_in, CHANGE_MODEL);
    v.on_content_change(p, 3);
}

} // namespace

bool element::swap_locations(element* a, element* b, view* v) {
    if (!a || !b || a == b) return false;
    bool a_row = a->tag_id() == tag::TR, b_row = b->tag_id() == tag::TR;
    bool a_cell = a->tag_id() == tag::TD, b_cell = b->tag_id() == tag::TD;
    if (a_row != b_row || a_cell != b_cell) return false;
    // Either would end up inside itself.
    if (a->belongs_to(b, false) || b->belongs_to(a, false)) return false;

    tool::handle<element> hold_a(a), hold_b(b);
    tool::handle<element> pa(a->parent.ptr()), pb(b->parent.ptr());
    if (pa) pa->check_indexes();
    if (pb) pb->check_indexes();
    int ia = a->index, ib = b->index;
    put_at(pa, ia, b);
    put_at(pb, ib, a);
    if (!v || (!pa && !pb)) return true;

    if (pa == pb) {
        if (interchangeable(a, b)) {
            v->refresh(a, recti());
            v->refresh(b, recti());
            swap_position(a, b);
            if (a->is_table_row()) {
                // The cells move with their rows.
                subtree_walker wa(v, a), wb(v, b);
                tool::handle<element> ca, cb;
                while (wa.next(ca) && wb.next(cb))
                    swap_position(ca, cb);
            }
            pa->drop_content_layout(v);
            pa->commit_measure(*v);
            return true;
        }
        v->refresh(a, recti());
        v->refresh(b, recti());
        pa->flags &= ~INDEXES_VALID;
        if ((a->flags | b->flags) & FAST_MATCH_DISABLED) pa->reset_styles(*v);
        pa->drop_layout(v);
        pa->commit_measure(*v);
        return true;
    }
    // Each parent is queued with the element that now stands in it: one
    // without a parent is out of the document and needs no update.
    if (pa) parent_changed(*v, pa, b);
    if (pb) parent_changed(*v, pb, a);
    return true;
}

void element::check_layout_tree(view& v) {
    check_layout(v);
    tool::array<tool::handle<element>> kids;
    kids.reserve(children.size());
    collect_ui_children(kids);
    for (const tool::handle<element>& k : kids)
        k->check_layout_tree(v);
}

bool do_request_delayed_measure(view& v, element* el, bool flag, int depth) {
    if (depth < 1 || (el->flags & element::DELAYED_MEASURE_PENDING)) return false;
    el->get_style(v);
    int ox = geometry::overflow_x(*el), oy = geometry::overflow_y(*el);
    if ((ox > OVERFLOW_HIDDEN || oy > OVERFLOW_HIDDEN) && el->n_children() > DELAYED_MEASURE_MIN_CHILDREN) {
        el->flags |= element::DELAYED_MEASURE_PENDING;
        v.start_timer(el, DELAYED_MEASURE_MS, element::DELAYED_MEASURE_TIMER, TIMER_INTERNAL);
        return true;
    }
    bool found = false;
    for (element* c = el->first_element(); c; c = c->next_sibling_element())
        found |= do_request_delayed_measure(v, c, flag, depth - 1);
    return found;
}

bool element::request_delayed_measure(view& v, bool flag) {
    if (do_request_delayed_measure(v, this, flag, 3)) return true;
    clear_style();
    get_style(v);
    return false;
}

tool::string element::doc_url() const {
    document* d = doc();
    return d ? d->url : tool::string();
}

bool element::used_style_props_report(view& v, tool::value& out) {
    out = get_style(v)->definition();
    return true;
}

bool element::applied_style_rules_report(view& v, tool::value& out) {
    style_list list;
    get_style_list(v, doc(), list);
    tool::value rules = tool::value::make_array();
    // Neither the inherited base (the first item) nor the tag's built-in
    // defaults are rules that matched.
    document* d = doc();
    const style_prop_bag* defaults = tag::intrinsic_style(tag_id(), d && d->is_svg_root());
    for (int i = 1; i < list.items.size(); ++i)
        if (list.items[i].bag.get() != defaults) rules.push(list.items[i].bag->definition());
    out = rules;
    return true;
}

} // namespace html
