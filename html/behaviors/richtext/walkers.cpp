// Walking the rich text editor's selection: the elements of a range, the
// blocks of a range, the cells of a cell selection, and the selector queries
// built on them. Formatting commands and their state queries stand on these.
#include "html/behaviors/richtext.h"
#include "html/dom/element.h"
#include "html/dom/iterators.h"
#include "html/dom/selector_context.h"
#include "html/layout/block_table.h"

namespace html::behavior {

namespace {

// Hands the elements or blocks between two positions to a visitor, which stops the walk by
// returning true and passes over an element's content by setting skip. Both range walks have one
// shape: the holder of the start, then what opens on the way, then the holder of the end unless it
// was visited last. selection_each chooses the ranges, and the selector queries climb from each
// visited element towards the editor.
element* element_at(const bookmark& b) { return b.node ? b.node->element_of() : nullptr; }

} // namespace

bool richtext_ctl::selection_each(view& v, const visitor& f) {
    element* body = table.ptr();
    if (get_selection_type(v) == SEL_CELLS && is_multi_cell() && body && body->is_table_body()) {
        // The grid holds each cell once, at its origin: row groups, and cells
        // spanning rows or columns, cannot make the walk hit the wrong cells.
        for (uint32_t row = first_row; row <= last_row; ++row)
            for (uint32_t col = first_col; col <= last_col; ++col) {
                element* cell = block_table_body::get_cell_at(*body, int(row), int(col));
                // Each cell is a walk of its own, but a visitor's true ends the walk over all
                // cells.
                if (cell && each_element(v, cell->start_pos(), cell->end_pos(), f)) return true;
            }
        return false;
    }
    return each_element(v, anchor, caret, f);
}

bool richtext_ctl::each_element(view& v, bookmark start, bookmark end, const visitor& f) {
    // False also stands for a range that cannot be walked, so callers cannot tell it from a walk
    // that nobody stopped.
    if (!start.valid() || !end.valid()) return false;
    if (end < start) bookmark::swap(start, end);
    element* last = element_at(start);
    bool skip = false;
    if (f(last, skip)) return true;
    if (skip) start = last->end_pos();
    if (start < end) {
        bookmark_range_iterator walk({start, end});
        bookmark at;
        while (walk.next(at)) {
            // Only an element's start position counts, so passing its text or its end does not
            // report it again.
            if (!at.node->is_element() || !at.at_start_pos()) continue;
            element* el = static_cast<element*>(at.node.get());
            if (el == last) continue;
            last = el;
            skip = false;
            if (f(el, skip)) return true;
            if (skip) walk.current = el->end_pos();
        }
    }
    element* e = element_at(end);
    // Only the last visit is compared. In a P holding "a", a B and "d", a range from "a" to "d"
    // visits P, B and then P again, so visitors must bear repeats.
    if (!e || e == last) return false;
    skip = false;
    return f(e, skip);
}

bool richtext_ctl::each_block_element(view& v, bookmark start, bookmark end, const visitor& f, bool logical) {
    if (!start.valid() || !end.valid()) return false;
    if (end < start) bookmark::swap(start, end);
    element* root = editing_root();
    // The block holding a position; the editor and its root are never one.
    auto block_of = [&](const bookmark& b) -> element* {
        // Climbs by logical or DOM parents, matching the mode given to the iterator below.
        element* e = logical && !b.node->is_element() ? b.node->logical_parent() : element_at(b);
        for (; e && e != self && e != root; e = logical ? e->logical_parent() : e->parent_element())
            if (e->is_block_element(v)) return e;
        return nullptr;
    };
    element* last = block_of(start);
    bool skip = false;
    if (last) {
        if (f(last, skip)) return true;
        if (skip) start = last->end_pos();
    }
    if (start < end) {
        block_range_iterator walk(v, start, end, logical ? block_range_iterator::LOGICAL : block_range_iterator::DOM);
        bookmark at;
        while (walk.next(at)) {
            auto* el = static_cast<element*>(at.node.get());
            if (el == self || el == root) continue;
            last = el;
            skip = false;
            if (f(el, skip)) return true;
            if (skip) walk.skip_content();
        }
    }
    element* e = block_of(end);
    if (!e || e == last) return false;
    skip = false;
    return f(e, skip);
}

element* richtext_ctl::selection_contains(view& v, tool::wchars selector) {
    selector_context match(self, selector, false, false);
    element* found = nullptr;
    selection_each(v, [&](element* e, bool&) {
        for (element* x = e; x && x != self; x = x->parent_element())
            if (match.matches(&v, x)) {
                // The nearest match above the first element that has one wins, and the walk ends
                // there. The editor element itself is not tested.
                found = x;
                return true;
            }
        return false;
    });
    return found;
}

bool richtext_ctl::selection_contains(view& v, tool::wchars selector, tool::array<tool::handle<element>>& out) {
    selector_context match(self, selector, false, false);
    selection_each(v, [&](element* e, bool&) {
        for (element* x = e; x && x != self; x = x->parent_element())
            if (match.matches(&v, x)) {
                bool known = false;
                // Several visited elements can share an ancestor, and one element can be visited
                // twice, so each match is looked up before it is added.
                for (const tool::handle<element>& h : out) known = known || h.get() == x;
                if (!known) out.push(tool::handle<element>(x));
                break;
            }
        return false;
    });
    // The array is added to and not cleared, so the answer speaks of this selection only if it
    // came in empty.
    return !out.is_empty();
}

} // namespace html::behavior
