#pragma once
// html::bookmark: a caret or text position {node, position, after}. For a
// text node the position indexes UTF-16 units, for an element its children.
#include "html/dom/types.h"
#include "tool/resource.h"

namespace html {

struct caret_metrics;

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

    // Same node, same position (reserved codes as 0), same side.
    friend bool operator==(const bookmark& a, const bookmark& b) {
        return a.node.get() == b.node.get() && pos_value(a.pos) == pos_value(b.pos) && a.after == b.after;
    }
    // Document order: the path of child indexes from the root, then the
    // position, then the side (before sorts first).
    friend bool operator<(const bookmark& a, const bookmark& b) { return compare(a, b) < 0; }
    friend bool operator>(const bookmark& a, const bookmark& b) { return compare(a, b) > 0; }
    friend bool operator>=(const bookmark& a, const bookmark& b) { return compare(a, b) >= 0; }
    static int compare(const bookmark& a, const bookmark& b);
};

} // namespace html
