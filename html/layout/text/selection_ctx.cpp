/*
 * Classifies the selection between two bookmarks, the anchor and the caret, and answers questions
 * about it: its kind, text, ranges and cells. Setting the caret only drops the cached kind. The
 * next call to get_selection_type classifies again, refills the list of selected elements and
 * moves the selected state from the old ones to the new. Methods that depend on the kind therefore
 * ask for it before they read that list. The two bookmarks may stand in either order in the
 * document, so code that needs start before end sorts them first.
 */
#include "html/layout/text/selection_ctx.h"
#include <algorithm>
#include "html/dom/caret_metrics.h"
#include "html/dom/element.h"
#include "html/dom/tag.h"
#include "html/layout/block_table.h"
#include "html/layout/text/flatten.h"

namespace html {

namespace {

// The constant is 64 bits wide because a shift by 35 would overflow a 32-bit int.
constexpr uint64_t STATE_SELECTED = 1ull << 35;
// A walk over a selection's positions stops after this many steps.
constexpr int max_walk_steps = 1 << 22;

// The nearest element holding both nodes.
element* common_owner(node* a, node* b) {
    // The outer loop climbs from a, nearest ancestor first, so the first element also found on the
    // path up from b is the deepest one they share. A node that is itself an element counts as its
    // own owner. Nodes with no shared ancestor give null.
    for (element* x = a->is_element() ? static_cast<element*>(a) : a->parent_element(); x; x = x->parent_element())
        for (node* y = b; y; y = y->parent_element())
            if (y == x) return x;
    return nullptr;
}

bool contains(const tool::array<tool::handle<element>>& list, const element* e) {
    for (const tool::handle<element>& x : list)
        if (x.get() == e) return true;
    return false;
}

} // namespace

selection_ctx::~selection_ctx() = default;

void selection_ctx::normalized(bookmark& start, bookmark& end) const {
    // The bookmarks are compared only when both are valid. With one of them invalid, the caret
    // comes out as start and the anchor as end, so callers check validity themselves.
    if (anchor.valid() && caret.valid() && !(caret < anchor)) {
        start = anchor, end = caret;
    } else {
        start = caret, end = anchor;
    }
}

void selection_ctx::set_caret_to(view& v, const bookmark& pos, bool keep_anchor) {
    // The kind is dropped but selected_cells stays, since the next classification needs the old
    // list to know which elements lose their selected state.
    cached_type = UNDEFINED_TYPE;
    if (pos.valid()) {
        caret = pos;
        caret_metrics m;
        // When no metrics can be had, caret_point keeps its previous value although the caret has
        // moved.
        if (pos.get_caret_metrics(v, m, false)) {
            gool::geom::rect_t<int> r = m.caret_v_bar();
            caret_point = {(r.s.x + r.e.x) / 2, (r.s.y + r.e.y) / 2};
        }
        if (!keep_anchor) anchor = caret;
    } else if (!keep_anchor) {
        // An invalid position clears the selection only when the anchor need not be kept;
        // otherwise both ends stay as they were.
        caret = bookmark();
        anchor = bookmark();
    }
}

// A callback that returns true ends the walk, and that true is passed on. The list is the one from
// the last classification.
bool selection_ctx::each_selected_cell(view& v, const std::function<bool(element*)>& f) {
    for (const tool::handle<element>& c : selected_cells)
        if (f(c.get())) return true;
    return false;
}

bool selection_ctx::is_on_selection(view& v, const bookmark& pos) {
    if (!caret.valid() || !anchor.valid()) return false;
    // Asking for the kind also refreshes the cells that the test below walks. Both ends of a cell,
    // or of a plain range, count as inside.
    if (get_selection_type(v) == SEL_CELLS && is_multi_cell())
        return each_selected_cell(v, [&](element* cell) {
            return !(pos < cell->start_pos()) && !(cell->end_pos() < pos);
        });
    bookmark s, e;
    normalized(s, e);
    return !(pos < s) && !(e < pos);
}

bool selection_ctx::covers_element(view& v, element* el) {
    if (!el) return false;
    bookmark s, e;
    normalized(s, e);
    return el->start_pos() >= s && e >= el->end_pos();
}

int selection_ctx::get_selection_type(view& v) {
    if (cached_type != UNDEFINED_TYPE) {
        bool cells_live = true;
        // One cell taken out of the document is enough to make the cached kind stale.
        for (const tool::handle<element>& c : selected_cells) cells_live = cells_live && c->is_connected();
        if (caret.valid() && anchor.valid() && !target.valid() && cells_live) return cached_type;
        // A selection that no longer holds classifies again.
        cached_type = UNDEFINED_TYPE;
    }
    tool::array<tool::handle<element>> cells;
    // Cleared first because classify sets the table only for a cell selection, and an old one
    // would otherwise outlive it.
    table.reset();
    cached_type = classify(v, cells);
    // Only the differences are touched: going from cells A, B to B, C turns A off and C on, and
    // leaves B alone.
    for (const tool::handle<element>& c : selected_cells)
        if (!contains(cells, c.get())) c->state_off(v, STATE_SELECTED);
    for (const tool::handle<element>& c : cells)
        if (!contains(selected_cells, c.get())) c->state_on(v, STATE_SELECTED);
    selected_cells = std::move(cells);
    // The undefined kind is reported as no selection but stays in the cache as undefined, so the
    // next call classifies afresh.
    return cached_type == UNDEFINED_TYPE ? SEL_NONE : cached_type;
}

int32_t selection_ctx::classify(view& v, tool::array<tool::handle<element>>& cells) {
    // No selection for now; not cached, so that the end of a drag (or a
    // caret set again) brings the selection back.
    if (!caret.valid() || !anchor.valid() || target.valid()) return UNDEFINED_TYPE;
    bookmark start, end;
    normalized(start, end);
    bool table_cell = false;
    if (caret.node == anchor.node) {
        node* n = caret.node.get();
        element* parent = n->parent_element();
        // In an editable parent, a selection standing on a single element that is a BR or not an
        // inline span counts as no selection.
        if (parent && (parent->state & element::STATE_CONTENT_EDITABLE) && n->is_element()) {
            element& e = static_cast<element&>(*n);
            if (!is_inline_span_element(e) || e.tag_id() == tag::BR) return UNDEFINED_TYPE;
        }
        bool at_start = start.at_start_pos(), at_end = end.at_end_pos();
        if (at_start && at_end) {
            element* e = start.node->is_element() ? static_cast<element*>(start.node.get()) : parent;
            if (e && e->tag_id() != tag::BR) {
                if (e->is_table_cell()) {
                    table_cell = true;
                } else {
                    cells.push(e);
                    return SEL_ELEMENT;
                }
            }
        } else if (at_start || at_end) {
            element* e = start.node->is_element() ? static_cast<element*>(start.node.get()) : parent;
            if (e) cells.push(e);
            return SEL_ELEMENT;
        }
        if (!table_cell) return anchor == caret ? SEL_CARET : SEL_RANGE;
    }
    element* c = common_owner(caret.node.get(), anchor.node.get());
    if (!c) return SEL_NONE;
    // Two cells of one row meet at the row, so the search moves up to its layout parent, which may
    // be the table body that knows rows and columns.
    if (c->is_table_row()) c = c->layout_parent();
    if (c && c->is_table_body()) {
        int r[4], k[4];
        if (block_table_body::get_cell_rows_cols(*c, caret.node.get(), r[0], r[1], k[0], k[1]) &&
            block_table_body::get_cell_rows_cols(*c, anchor.node.get(), r[2], r[3], k[2], k[3])) {
            table = c;
            // The block spans the extremes of both cells, whichever was picked first. Row values
            // 1, 2 for one cell and 0, 0 for the other give rows 0 to 2. Slots without a cell are
            // skipped below.
            first_row = uint32_t(*std::min_element(r, r + 4));
            last_row = uint32_t(*std::max_element(r, r + 4));
            first_col = uint32_t(*std::min_element(k, k + 4));
            last_col = uint32_t(*std::max_element(k, k + 4));
            for (uint32_t row = first_row; row <= last_row; ++row)
                for (uint32_t col = first_col; col <= last_col; ++col)
                    if (element* cell = block_table_body::get_cell_at(*c, int(row), int(col))) cells.push(cell);
            return SEL_CELLS;
        }
    }
    return anchor == caret ? SEL_CARET : SEL_RANGE;
}

void selection_ctx::walk_text(view& v, const bookmark& a, const bookmark& b, tool::ustring& out) {
    bookmark p = a < b ? a : b, end = a < b ? b : a;
    tool::array<char16_t> text;
    // The walk also ends when a step fails or leaves the position unchanged, so it cannot spin in
    // place.
    for (int steps = 0; steps < max_walk_steps && p < end; ++steps) {
        node* n = p.node.get();
        // A character position where the caret cannot stand adds a zero character instead of its
        // code.
        if (n && n->is_connected() && n->parent_element() && !p.after && n->is_char_pos(v, p))
            text.push(n->is_caret_pos(v, p) ? n->ui_char_code(p) : char16_t(0));
        char16_t ch = 0;
        bookmark before = p;
        if (!n || !n->advance_forward(p, ch) || p == before) break;
    }
    out = tool::ustring(text.items());
}

tool::ustring selection_ctx::get_selection_text(view& v) {
    tool::ustring out;
    if (anchor.valid() && caret.valid() && caret.node->is_connected()) walk_text(v, anchor, caret, out);
    return out;
}

tool::ustring selection_ctx::get_ime_selection_text(view& v) {
    tool::ustring out;
    // The IME range is read only while the selection itself is valid and its caret node is still
    // in the document.
    if (anchor.valid() && caret.valid() && caret.node->is_connected() && ime_start.valid() && ime_end.valid())
        walk_text(v, ime_start, ime_end, out);
    return out;
}

element* selection_ctx::get_current_cell() const {
    // An element selection keeps its element among the cells too.
    if (selected_cells.size() == 1 && selected_cells[0]->is_table_cell()) return selected_cells[0].get();
    if (!caret.valid()) return nullptr;
    // Only the nearest cell around the caret is considered. If the anchor lies outside it the
    // answer is null, even when both ends share an outer cell of a nested table.
    for (element* e = caret.node->element_of(); e; e = e->parent_element())
        if (e->is_table_cell()) return anchor.valid() && anchor.node->belongs_to(e, true) ? e : nullptr;
    return nullptr;
}

int selection_ctx::get_range_count(view& v) {
    switch (get_selection_type(v)) {
    case SEL_CARET: case SEL_RANGE: case SEL_ELEMENT:
        return 1;
    case SEL_CELLS:
        // Each selected cell is a range of its own.
        return selected_cells.size();
    default:
        return 0;
    }
}

bool selection_ctx::get_range(view& v, int index, bookmark& start, bookmark& end) {
    start = end = bookmark();
    // The count brings the classification up to date, which keeps the index within selected_cells
    // below. A bad index leaves both bookmarks blank.
    if (index < 0 || index >= get_range_count(v)) return false;
    switch (get_selection_type(v)) {
    case SEL_CARET:
        start = end = caret;
        return true;
    case SEL_RANGE:
        if (caret < anchor) start = caret, end = anchor;
        else start = anchor, end = caret;
        return true;
    case SEL_ELEMENT:
        // Unlike a plain range, the ends are given as anchor and caret without sorting, so start
        // may come after end.
        start = anchor, end = caret;
        return true;
    case SEL_CELLS:
        start = selected_cells[index]->start_pos();
        end = selected_cells[index]->end_pos();
        return true;
    default:
        return false;
    }
}

} // namespace html
