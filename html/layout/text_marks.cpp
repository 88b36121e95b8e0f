#include "html/layout/text_marks.h"
#include <algorithm>
#include <functional>
#include <unordered_set>
#include <utility>
#include "html/css/char_mark.h"
#include "html/dom/bookmark.h"
#include "html/dom/element.h"
#include "html/dom/iterators.h"

namespace html {

namespace {

// The words stored in text nodes. Nodes keep pointers to them; a set's
// elements never move, and the pool lives as long as the process.
// note: the engine thread only, like the class vocabulary.
const char_mark_t* pooled(char_mark_t m) {
    static std::unordered_set<char_mark_t>* pool = new std::unordered_set<char_mark_t>();
    return m ? &*pool->insert(m).first : nullptr;
}

bool carries_char(const bookmark& b) { return b.valid(); }

// The text block laying the node out.
element* text_container(node* n) {
    for (node* p = n; p;) {
        if (p->is_element() && static_cast<element*>(p)->is_text_block()) return static_cast<element*>(p);
        node* up = p->layout_parent();
        p = up && up != p ? up : p->parent.ptr();
    }
    return nullptr;
}

template <typename OP> unsigned change_marks(view& v, const bookmark& start, const bookmark& end, OP op) {
    if (!start.valid() || !end.valid()) return 0;
    // A one-entry cache: consecutive characters with the same word cost one
    // class-list operation, and those already holding the result are passed.
    char_mark_t last_in = 0xFF00, last_out = 0xFF00;
    element* container = nullptr;
    unsigned count = 0;
    for_each_position(start, end, [&](const bookmark& p) {
        char_mark_t w = mark_of(p);
        if (w == last_out) return true;
        element* c = text_container(p.node.get());
        if (c && c != container) {
            // A mark may set another font, and its lines another height: the
            // block is set up again at the next update (its runs split where
            // the marks now change) and laid out with its parents, as a
            // first layout would. Until then it keeps the lines on screen,
            // which a press at once after the mark still finds.
            c->enqueue_style_change(&v, CHANGE_DIMENSION);
            container = c;
        }
        if (w != last_in) {
            last_in = w;
            last_out = op(w);
        }
        set_mark(&v, p, last_out);
        ++count;
        return true;
    });
    return count;
}

} // namespace

void for_each_position(const bookmark& a, const bookmark& b, const std::function<bool(const bookmark&)>& f) {
    const bookmark& first = b < a ? b : a;
    const bookmark& last = b < a ? a : b;
    if (first.node == last.node && first.node->is_text()) {
        // Within one text node the node's own steps serve.
        bookmark_range_iterator it({first, last});
        for (bookmark p; it.next(p);)
            if (!f(p)) return;
        return;
    }
    // Across nodes: the nodes in document order, one position per character
    // of a text node and one for any other node. An end on an element that
    // stands after its content takes in the whole content.
    node* stop = last.node.get();
    if (!stop->is_text() && (last.after || pos_value(last.pos) > 0))
        while (node* c = stop->last_node()) stop = c;
    node_iterator nodes(first.node.get(), stop);
    for (tool::handle<node> n; nodes.next(n);) {
        if (!n->is_text()) {
            if (!f(bookmark(n.get(), 0, false))) return;
            continue;
        }
        int len = int(n->chars().length);
        int from = n == first.node ? pos_value(first.pos) : 0;
        int to = n == last.node ? std::min(pos_value(last.pos) + 1, len) : len;
        for (int i = from; i < to; ++i)
            if (!f(bookmark(n.get(), i, false))) return;
    }
}

char_mark_t mark_of(const bookmark& b) {
    if (!carries_char(b)) return 0;
    const char_mark_t* m = b.node->mark_at(pos_value(b.pos));
    return m ? *m : 0;
}

bool set_mark(view* v, const bookmark& b, char_mark_t m) {
    if (!carries_char(b)) return false;
    return b.node->marks_at(v, pos_value(b.pos), const_cast<char_mark_t*>(pooled(m)));
}

unsigned apply_marks(view& v, const bookmark& start, const bookmark& end, tool::slice<tool::chars> classes) {
    return change_marks(v, start, end, [&](char_mark_t w) { return apply_span_class(w, classes); });
}

unsigned clear_marks(view& v, const bookmark& start, const bookmark& end, tool::slice<tool::chars> classes) {
    return change_marks(v, start, end, [&](char_mark_t w) { return remove_span_class(w, classes); });
}

char_mark_t marks_id_of_range(view& v, const bookmark& start, const bookmark& end) {
    if (!start.valid() || !end.valid()) return 0;
    if (start == end) return mark_of(start);
    char_mark_t out = 0;
    for_each_position(start, end, [&](const bookmark& p) {
        char_mark_t w = mark_of(p);
        for (int i = 0; i < 8; ++i) {
            unsigned char id = (w >> (8 * i)) & 0xFF;
            if (!id) break;
            if (!mark_has_class_id(out, id) && !(out >> 56)) out = (out << 8) | id;
        }
        return true;
    });
    return out;
}

bool get_marks_span(bookmark& start, bookmark& end, tool::ustring& text, tool::chars cls) {
    if (!start.valid() || !mark_id_contains_class(mark_of(start), cls)) return false;
    node* n = start.node.get();
    bool is_text = n->start_pos().node && n->start_pos().node->is_text();
    auto holds = [&](const bookmark& p) { return p.node.get() == n && mark_id_contains_class(mark_of(p), cls); };
    bookmark entry = start;
    for (bookmark p = entry;;) {
        char16_t ch = 0;
        bookmark before = p;
        if (!n->advance_backward(p, ch) || p == before || !holds(p)) break;
        start = p;
    }
    end = entry;
    for (bookmark p = entry;;) {
        char16_t ch = 0;
        bookmark before = p;
        if (!n->advance_forward(p, ch) || p == before || !holds(p)) break;
        end = p;
    }
    tool::wchars chars = n->chars();
    int f = std::clamp(start.caret_index(), 0, int(chars.length));
    int l = std::clamp(end.caret_index(), 0, int(chars.length));
    text = f < l ? tool::ustring(chars.sub(f, l)) : tool::ustring();
    return is_text;
}

} // namespace html
