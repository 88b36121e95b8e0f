#include "html/dom/bookmark.h"
#include "html/dom/caret_metrics.h"
#include "html/dom/element.h"
#include "html/dom/tag.h"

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
bool is_tr(const html::node* n) { return n->is_element() && static_cast<const element*>(n)->tag_id() == tag::TR; }

// Shifting as unsigned: a large index must not overflow a signed shift.
int32_t shifted(int32_t v, bool bit) { return int32_t((uint32_t(v) << 1) | (bit ? 1u : 0u)); }

// Writes the node path into `out` leaf first; answers its length. The
// buffer holds every path: an element has fewer than max_depth ancestors.
constexpr int path_capacity = element::max_depth + 2;
int path_of(const bookmark& b, const element* root, int32_t* out) {
    if (!b.valid()) return 0;
    int n = 0;
    out[n++] = b.pos == UNDEFINED_INT || b.pos == INHERIT_INT ? int32_t(b.after) : shifted(b.pos, b.after);
    for (const html::node* p = b.node.get(); p && p != root && n < path_capacity; p = p->parent.ptr()) {
        if (element* parent = p->parent.ptr()) parent->check_indexes();
        out[n++] = shifted(p->index, false);
    }
    return n;
}
} // namespace

bool bookmark::at_table_row_start() const { return at_start_pos() && is_tr(node.get()); }
bool bookmark::at_table_row_end() const { return at_end_pos() && is_tr(node.get()); }

void bookmark::stack(tool::array<int>& path, const element* root) const {
    int32_t buf[path_capacity];
    for (int i = path_of(*this, root, buf); i-- > 0;) path.push(buf[i]);
}

int bookmark::compare(const bookmark& a, const bookmark& b) {
    int32_t pa[path_capacity], pb[path_capacity];
    int i = path_of(a, nullptr, pa), j = path_of(b, nullptr, pb);
    // Paths are written leaf first: compare from the root end.
    for (; i > 0 && j > 0; --i, --j)
        if (pa[i - 1] != pb[j - 1]) return pa[i - 1] < pb[j - 1] ? -1 : 1;
    // One path goes on: a position inside the node reached sorts after it,
    // an entry without a set position (negative) before it.
    if (i > 0) return pa[i - 1] < 0 ? -1 : 1;
    if (j > 0) return pb[j - 1] < 0 ? 1 : -1;
    return 0;
}

bool bookmark::is_between(const bookmark& a, const bookmark& b) const {
    if (!valid() || !a.valid() || !b.valid()) return false;
    const bool ordered = compare(a, b) <= 0;
    const bookmark& lower = ordered ? a : b;
    const bookmark& upper = ordered ? b : a;
    return compare(lower, *this) <= 0 && compare(*this, upper) < 0;
}

namespace {
// The metrics' rectangle (caret bar or glyph box) moved from the element's
// coordinates into the view's.
template <typename PICK> recti metrics_rect(const bookmark& b, view& v, PICK pick) {
    caret_metrics m;
    if (!b.get_caret_metrics(v, m, false) || !m.el) return recti();
    recti r = pick(m);
    pointi d = m.el->view_pos(v);
    pointi s = m.el->offset_scroll_pos();
    return r.offset(pointi(d.x - s.x, d.y - s.y));
}

// The nearest element at or above the node, from its owner, that lays out
// a block of its own.
element* block_container_of(const html::node& n) {
    for (element* e = n.ui_element_of(); e; e = e->owner_or_parent())
        if (e->is_block_container() || e->is_caret_container()) return e;
    return nullptr;
}

bool advance(bookmark& b, view& v, ADVANCE_DIR dir, tool::array<char16_t>* chars) {
    if (!b.valid()) return false;
    element* block = block_container_of(*b.node);
    if (!block) return false;
    tool::handle<html::node> keep = b.node; // measuring may rebuild the subtree
    block->commit_measure(v);
    return keep->advance_caret_pos(v, b, dir, chars);
}
} // namespace

recti bookmark::get_caret_rect(view& v) const {
    return metrics_rect(*this, v, [](const caret_metrics& m) { return m.caret_v_bar(); });
}

recti bookmark::get_glyph_box(view& v) const {
    return metrics_rect(*this, v, [](const caret_metrics& m) { return m.box; });
}

bool bookmark::advance_caret_pos(view& v, ADVANCE_DIR dir) { return advance(*this, v, dir, nullptr); }
bool bookmark::advance_caret_pos(view& v, ADVANCE_DIR dir, tool::array<char16_t>& chars) {
    return advance(*this, v, dir, &chars);
}

bookmark bookmark::denormalized_copy(const bookmark& b) {
    bookmark c(b.node.get(), b.pos, b.after);
    if (c.valid()) c.node->denormalize(c);
    return c;
}

void bookmark_p::set(const bookmark& b, const element* root) {
    path.clear();
    b.stack(path, root);
}

bookmark bookmark_p::get(const element* root) const {
    if (path.is_empty() || !root) return bookmark();
    const html::node* n = root;
    for (int i = 0; i + 1 < path.size(); ++i) {
        if (!n->is_element()) return bookmark();
        const element* e = static_cast<const element*>(n);
        const int k = path[i];
        if (k < 0 || (k >> 1) >= e->children.size()) {
            if (element* p = n->parent.ptr()) p->check_indexes();
            return n->position_in_parent(false);
        }
        n = e->children[k >> 1].get();
    }
    return bookmark(const_cast<html::node*>(n), path.last() >> 1, path.last() & 1);
}

} // namespace html
