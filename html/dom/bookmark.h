#pragma once
// html::bookmark: a caret or text position {node, position, after}. For a
// text node the position indexes UTF-16 units, for an element its children.
// html::bookmark_p: the same position as a path of indexes below a root, so
// that it survives the replacement of the nodes on the way (undo records).
#include "gool/geom.h"
#include "html/dom/types.h"
#include "tool/array.h"
#include "tool/resource.h"

namespace html {

struct caret_metrics;
enum ADVANCE_DIR : int;

struct bookmark {
    tool::handle<html::node> node;
    int32_t pos = UNDEFINED_INT;
    bool after = false; // the position stands after the character or child at `pos`

    bookmark() = default;
    bookmark(html::node* n, int32_t p, bool a) : node(n), pos(p), after(a) {}

    // Position plus the after flag, with the reserved codes read as 0.
    int32_t caret_index() const { return pos_value(pos) + (after ? 1 : 0); }

    // Has a node and a defined position; the node is connected and inside an element.
    bool valid() const;
    // The caret metrics of a valid position inside a text block, from the
    // block's layout; false otherwise.
    bool get_caret_metrics(view& v, caret_metrics& out, bool flag) const;
    // Valid on an element that answers is_start_pos / is_end_pos for it.
    bool at_start_pos() const;
    bool at_end_pos() const;
    // Valid on a text node that answers is_start_pos / is_end_pos for it.
    bool at_text_start() const;
    bool at_text_end() const;
    // At the start (end) position of a `tr` element.
    bool at_table_row_start() const;
    bool at_table_row_end() const;

    // Appends the node path: for each node from just below `root` (from the
    // topmost ancestor, itself included, without a root) down to the node,
    // its index among the parent's child nodes shifted left by one; then the
    // position shifted left by one with the after flag in bit 0 (the flag
    // alone when the position is not set). Nothing for an invalid bookmark.
    void stack(tool::array<int>& path, const element* root) const;

    // Document order by full node paths: in a text node (p, before) <
    // (p, after) < (p + 1, before); in an element (k, before) precedes every
    // position inside child k and (k, after) follows them all.
    friend bool operator<(const bookmark& a, const bookmark& b) { return compare(a, b) < 0; }
    friend bool operator>(const bookmark& a, const bookmark& b) { return compare(a, b) > 0; }
    friend bool operator<=(const bookmark& a, const bookmark& b) { return compare(a, b) <= 0; }
    friend bool operator>=(const bookmark& a, const bookmark& b) { return compare(a, b) >= 0; }
    static int compare(const bookmark& a, const bookmark& b);
    // Same node, same position (reserved codes as 0), same side.
    friend bool operator==(const bookmark& a, const bookmark& b) {
        return a.node.get() == b.node.get() && pos_value(a.pos) == pos_value(b.pos) && a.after == b.after;
    }
    // All three valid and this one in the half-open interval from the
    // earlier of a and b (included) to the later (excluded), in either order.
    bool is_between(const bookmark& a, const bookmark& b) const;

    // The caret bar (the glyph box) at the position, in view coordinates;
    // empty without caret metrics.
    gool::geom::rect_t<int> get_caret_rect(view& v) const;
    gool::geom::rect_t<int> get_glyph_box(view& v) const;
    // Moves by one caret step, through the node after its block container
    // finished measuring; true when it moved. The second form collects the
    // characters passed over.
    bool advance_caret_pos(view& v, ADVANCE_DIR dir);
    bool advance_caret_pos(view& v, ADVANCE_DIR dir, tool::array<char16_t>& chars);
    // A copy that its node rewrote into the before-form.
    static bookmark denormalized_copy(const bookmark& b);
    // Exchanges the two bookmarks' nodes, positions and sides.
    static void swap(bookmark& a, bookmark& b);
    // Valid, and its node is the element or lies inside it.
    bool is_inside(const element* el) const;
};

// Notices when a walk of caret steps comes back to a position it passed,
// so that steps that go round in a cycle (visual steps over text of both
// directions can) end the walk. Brent's method: each position is compared
// with a mark, which moves to the current position after a number of steps
// that doubles; a cycle is seen within a few of its rounds, at no cost per
// step but a comparison.
struct step_cycle {
    bookmark mark;
    int span = 1, taken = 0;

    explicit step_cycle(const bookmark& from) : mark(from) {}
    // True when the walk reached b before (the position it steps to next
    // is then one it already took).
    bool repeats(const bookmark& b) {
        if (b == mark) return true;
        if (++taken == span) {
            mark = b;
            span *= 2;
            taken = 0;
        }
        return false;
    }
};

// A bookmark kept as its node path below a root: no node references.
struct bookmark_p {
    tool::array<int> path;

    // Empties the path, then stores the path of a valid bookmark.
    void set(const bookmark& b, const element* root);
    // Follows the path from the root. A child index that no longer exists
    // stops the walk with the position just before the node reached, in its
    // parent; a step from a node that is no element gives an empty bookmark.
    bookmark get(const element* root) const;
};

} // namespace html
