/*
 * Keeps the list of child elements a block lays out and presents it as a grid of one column, with
 * a row per child. push fills the list and numbers each child through child_index, which the
 * neighbour lookups and uncount rely on. When the layout is dropped, the list is remembered weakly
 * in placed, and kept_places later compares it with the new list to find the unchanged children at
 * both ends. The queries go through data_of, which answers null for an element whose layout data
 * is of another kind.
 */
#include "html/layout/block.h"
#include <algorithm>
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/layout/block_vertical.h"
#include "html/layout/layout_geometry.h"

namespace html {

// ---- layout data

block::layout_data::layout_data() = default;

block::layout_data::~layout_data() { children.clear(); }

const void* block::layout_data::class_marker() {
    static const char m = 0;
    return &m;
}

void block::layout_data::drop() {
    for (int i = children.size(); i-- > 0;)
        children[i]->clear_weak_link();
    // A second drop before the layout keeps the list that layout placed;
    // after a patch the children it brought were not placed.
    if (placed.is_empty() && placed_width != UNDEFINED_INT) {
        // Children between the kept head and tail are stored as null. With five children, a head
        // of 2 and a tail of 1, entries 2 and 3 become null and cannot match in kept_places. This
        // must run before kept_head is reset and the list is cleared.
        const int n = children.size();
        placed.reserve_exact(size_t(n));
        for (int i = 0; i < n; ++i) {
            const bool kept = kept_head < 0 || i < kept_head || i >= n - kept_tail;
            placed.push(tool::weak_handle<element>(kept ? children[i].get() : nullptr));
        }
    }
    kept_head = -1;
    kept_tail = 0;
    blocks_only = false;
    changed.several = true;
    children.clear();
    html::layout_data::drop();
}

// A patch has already noted its counts; otherwise they come from comparing the lists. With placed
// a, b, c and children a, x, b, c the head is 1 and the tail 2.
void block::layout_data::kept_places(int& head, int& tail) const {
    head = tail = 0;
    if (kept_head >= 0) {
        head = kept_head;
        tail = kept_tail;
        return;
    }
    const int n = std::min(placed.size(), children.size());
    while (head < n && placed[head].ptr() == children[head].get()) ++head;
    // The bound n - head keeps a child from being counted in both the head and the tail.
    while (tail < n - head && placed[placed.size() - 1 - tail].ptr() == children[children.size() - 1 - tail].get())
        ++tail;
}

void block::layout_data::push(view& v, element* parent, element* child) {
    if (!child) return;
    children.push(tool::handle<element>(child));
    // An existing parent is left alone; the layout parent is set in either case, so the two can
    // differ.
    if (!child->parent.ptr()) child->parent = parent;
    child->set_layout_parent(parent);
    child->child_index = children.size() - 1;
    child->check_layout(v);
    // A transformed child may be drawn anywhere: the ordered searches over
    // the children no longer hold.
    if (child->style->transforms) parent->flags |= element::CHILD_TRANSFORMED;
    drop_minmax_dim();
}

element* block::layout_data::next_child(const element* c) const {
    if (!c) return nullptr;
    int i = c->child_index;
    // An index of -1 is let through and gives the first child.
    return i >= -1 && i + 1 < children.size() ? children[i + 1].get() : nullptr;
}

element* block::layout_data::previous_child(const element* c) const {
    if (!c) return nullptr;
    int i = c->child_index;
    // An index equal to the size is let through and gives the last child.
    return i > 0 && i <= children.size() ? children[i - 1].get() : nullptr;
}

void html::layout_data::uncount(element& el) {
    html::layout_data& d = *el.layout;
    if (!d.widths_counted) return;
    // Cleared before anything is reported, so a second call for the same element does nothing.
    d.widths_counted = false;
    // Counted by the block whose list holds it; when that is not the
    // parent found, every block learns that some child changed.
    element* p = el.node::layout_parent();
    block::layout_data* bd = p ? block::data_of(*p) : nullptr;
    const int i = el.child_index;
    // The slot must really hold this element: child_index alone could come from another block's
    // list.
    if (bd && i >= 0 && i < bd->children.size() && bd->children[i] == &el) bd->note_uncounted(&el);
    else uncounted_elsewhere.fetch_add(1, std::memory_order_relaxed);
}

// ---- the kind

const block& block::instance() {
    static const block k;
    return k;
}

bool block::stacks_children(const element& el) {
    return el.kind == &block::instance() || el.kind == &block_vertical::instance();
}

block::layout_data* block::data_of(const element& el) {
    // The marker check is what makes the static_cast valid, as an element may carry the layout
    // data of another kind.
    return el.layout && el.layout->is_of_type(layout_data::class_marker())
               ? static_cast<layout_data*>(el.layout.get())
               : nullptr;
}

int block::n_ui_children(const element& el) {
    layout_data* d = data_of(el);
    return d ? d->children.size() : 0;
}

element* block::ui_child(const element& el, int index) {
    layout_data* d = data_of(el);
    return d && index >= 0 && index < d->children.size() ? d->children[index].get() : nullptr;
}

bool block::ui_content_children(const element& el, element_list& out) const {
    if (layout_data* d = data_of(el)) out.push(d->children.items());
    return true;
}

void block::get_row(const element& el, int row, element_list& out) const {
    out.push(tool::handle<element>(ui_child(el, row)));
}

void block::get_col(const element& el, int col, element_list& out) const {
    out.clear();
    if (layout_data* d = data_of(el)) out = d->children.items();
}

bool block::get_col_x(const element& el, int col, gool::geom::range_t<int>& out) const {
    const html::layout_data& ld = *el.layout;
    // The single column is as wide as the block, or as its minimum content width when that is
    // larger; unset values count as 0.
    out = {0, std::max(pos_value(ld.width), pos_value(ld.min_content_width))};
    return true;
}

bool block::get_row_y(const element& el, int row, gool::geom::range_t<int>& out) const {
    element* c = ui_child(el, row);
    if (!el.pview() || !c) return false;
    const html::layout_data& cd = *c->layout;
    int y = pos_value(cd.y);
    // The row includes the extras outside the child's box: y 20, height 30 and extras of 5 give 15
    // to 55.
    out = {y - outer_extra(cd, SIDE_TOP), y + pos_value(cd.height) + outer_extra(cd, SIDE_BOTTOM)};
    return true;
}

bool block::get_row_at(view& v, const element& el, int y, int& row) const {
    element& self = const_cast<element&>(el);
    // Probes at half the block's width. The hit may lie deep inside a row, so the loop climbs
    // layout parents to the direct child, whose child_index is the row.
    element* hit = find_child_element(v, self, {pos_value(el.layout->width) / 2, y}, FIND_PLAIN, true);
    while (hit && hit->layout_parent() != &el) hit = hit->layout_parent();
    if (!hit) return false;
    row = hit->child_index;
    return true;
}

bool block::get_col_at(view& v, const element& el, int x, int& col) const {
    if (n_ui_children(el) == 0) return false;
    // With one column, x makes no difference once there is a child.
    col = 0;
    return true;
}

element* block::at(const element& el, int row, int col) const {
    return col > 0 ? nullptr : ui_child(el, row);
}

} // namespace html
