#include "html/dom/bookmark.h"
#include "html/dom/element.h"

namespace html {

bool bookmark::valid() const {
    return node && pos != UNDEFINED_INT && node->is_connected() && node->element_of();
}

bool bookmark::get_caret_metrics(view& v, caret_metrics& out, bool) const {
    if (!valid()) return false;
    element* c = node->text_container(true);
    return c && c->is_text_block() && c->kind->get_caret_metrics(v, *c, *this, out);
}

bool bookmark::at_start_pos() const { return valid() && node->is_element() && node->is_start_pos(*this); }
bool bookmark::at_end_pos() const { return valid() && node->is_element() && node->is_end_pos(*this); }
bool bookmark::at_text_start() const { return valid() && node->is_text() && node->is_start_pos(*this); }
bool bookmark::at_text_end() const { return valid() && node->is_text() && node->is_end_pos(*this); }

namespace {
// Child indexes from the root down to the node, then the position.
tool::array<int32_t> path_of(const bookmark& b) {
    tool::array<int32_t> path;
    path.push(pos_value(b.pos));
    for (const html::node* n = b.node.get(); n; n = n->index >= 0 ? n->parent.ptr() : nullptr) {
        element* p = n->parent.ptr();
        if (!p || n->index < 0) break;
        p->check_indexes();
        path.push(n->index);
    }
    return path;
}
} // namespace

int bookmark::compare(const bookmark& a, const bookmark& b) {
    if (a.node.get() != b.node.get()) {
        tool::array<int32_t> pa = path_of(a), pb = path_of(b);
        // Paths are stored leaf first: compare from the root end.
        int i = pa.size() - 1, j = pb.size() - 1;
        for (; i >= 0 && j >= 0; --i, --j)
            if (pa[i] != pb[j]) return pa[i] < pb[j] ? -1 : 1;
        // A position in an element before (after) a child sorts before (after)
        // every position inside that child.
        if (i >= 0) return b.after ? -1 : 1;
        if (j >= 0) return a.after ? 1 : -1;
    } else if (pos_value(a.pos) != pos_value(b.pos)) {
        return pos_value(a.pos) < pos_value(b.pos) ? -1 : 1;
    }
    if (a.after != b.after) return a.after ? 1 : -1;
    return 0;
}

} // namespace html
