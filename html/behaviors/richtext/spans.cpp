// Inline formatting in the rich text editor is markup: bold text is text in a
// `b`. Applying a span splits the tree at both ends of the range and wraps
// what lies between; removing splits the spans around the range and unwraps
// them. Every change is an undoable step of the current action, so undo
// restores the markup exactly. At a collapsed caret the change waits on the
// shelf for the next typed text. The state queries tell whether the
// selection is inside a span or a block.
#include "html/behaviors/editing/structural.h"
#include "html/behaviors/richtext.h"
#include "html/dom/attribute_bag.h"
#include "html/dom/element.h"
#include "html/dom/iterators.h"
#include "html/dom/tag.h"
#include "html/view/event.h"
#include "html/view/view.h"
#include "tool/error.h"

namespace html::behavior {

namespace {

using tags_t = tool::slice<unsigned>;

bool has_tag(tags_t tags, unsigned t) {
    for (unsigned x : tags)
        if (symbol_id(x) == symbol_id(t)) return true;
    return false;
}

bool has_any_tag(tags_t list, tags_t tags) {
    for (unsigned t : tags)
        if (has_tag(list, t)) return true;
    return false;
}

// Every attribute of the pattern is on the element, with an equal value
// unless the pattern's is empty.
bool attributes_match(const element* el, const attribute_bag& pattern) {
    for (int i = 0; i < pattern.size(); ++i) {
        const attribute_bag::item& p = pattern.at(i);
        const int k = p.spelling.is_empty() ? el->atts.find(p.name) : el->atts.find_unlisted(p.spelling.chars());
        if (k < 0) return false;
        if (p.value.length() && !(el->atts.at(k).value == p.value)) return false;
    }
    return true;
}

bool is_matching_span(const element* el, tags_t tags, const attribute_bag& atts) {
    return has_tag(tags, el->tag_id()) && attributes_match(el, atts);
}

// The element, or its nearest ancestor, laid out as one run of inline
// content; null when a document or a table row comes first. Spans are
// passed over whether or not their style is known yet.
element* text_block_at(element* e) {
    for (; e; e = e->owner_or_parent())
        if (e->is_caret_container()) return e->is_text_block() ? e : nullptr;
    return nullptr;
}

element* text_block_of(const bookmark& b) { return b.node ? text_block_at(b.node->element_of()) : nullptr; }

// Some element from the node's up to (not including) the stop is a matching span.
bool inside_span(node* n, element* stop, tags_t tags, const attribute_bag& atts) {
    for (element* e = n ? n->element_of() : nullptr; e && e != stop; e = e->parent_element())
        if (is_matching_span(e, tags, atts)) return true;
    return false;
}

// The next element of a pre-order walk of the element tree as the user
// interface sees it, below the bound; null at the end.
element* next_ui_in(element* e, element* bound) {
    if (element* c = e->first_ui_element()) return c;
    for (; e && e != bound; e = e->owner_or_parent())
        if (element* s = e->next_ui_element()) return s;
    return nullptr;
}

struct sub_range {
    tool::handle<element> block;
    bookmark start, end;
};

// The part of [start, end] in each text block from the start's to the end's,
// below the bound; `each` may stop the walk by answering true.
template <typename F> void each_block_part(view& v, element* from, element* to, element* bound, const bookmark& start,
                                           const bookmark& end, F each) {
    for (element* tb = from; tb; tb = next_ui_in(tb, bound)) {
        if (!tb->is_text_block() || tb->pseudo_element_tag()) continue;
        sub_range r{tb, tb->start_caret_pos(v), tb->end_caret_pos(v)};
        if (start.node->belongs_to(tb, true)) r.start = start;
        if (end.node->belongs_to(tb, true)) r.end = end;
        if (each(r) || tb == to) return;
    }
}

// After the splits the range covers whole children of the base: from before
// the first (the start's after flag clear) to after the last (set).
bool whole_children(element* base, bookmark& start, bookmark& end) {
    if (start.node.get() != base || end.node.get() != base) return false;
    if (start.after) start = bookmark(base, pos_value(start.pos) + 1, false);
    if (!end.after) {
        if (pos_value(end.pos) <= 0) return false;
        end = bookmark(base, pos_value(end.pos) - 1, true);
    }
    return pos_value(start.pos) <= pos_value(end.pos) && pos_value(end.pos) < base->children.size();
}

// A text's own edge is a caret position; an element's is found through the
// layout, which the removal of many blocks should not ask for each time.
bookmark edge_caret_pos(view& v, node* n, bool first) {
    if (n->is_text()) return first ? n->start_pos() : n->end_pos();
    return first ? n->start_caret_pos(v) : n->end_caret_pos(v);
}

void post_state_change(view& v, element* self) {
    if (!self) return;
    event_behavior e(self, self, htmlarea_ctl::STATE_CHANGE_EVENT, 0);
    v.post_behavior_event(e, true);
}

} // namespace

// --- range operations

element* split_range(view& v, editing_ctx* ctx, action* a, bookmark& start, bookmark& end, bool climb,
                     element* outer) {
    if (!start.valid() || !end.valid()) throw tool::error("start.valid() && end.valid()");
    if (end < start) bookmark::swap(start, end);
    element* root_s = ctx->root_at(v, start);
    element* root_e = ctx->root_at(v, end);
    if (!((root_s == root_e) && root_e)) throw tool::error("(root_s == root_e) && root_e");
    element* es = start.node->element_of();
    element* ee = end.node->element_of();
    element* base = element::find_base(es, ee);
    // A removal splits the span that holds the whole range too.
    if (climb && es == ee && base == es && base != root_s) base = base->parent_element();
    if (outer && base && base->belongs_to(outer, true)) base = outer->parent_element();
    if (!base || !base->belongs_to(root_s, true)) throw tool::error("base->belongs_to(root_s, true)");
    bool done = false;
    bookmark untracked;
    split_at(v, ctx, a, end, base, true, done, untracked);
    split_at(v, ctx, a, start, base, false, done, end);
    return base;
}

namespace {

// apply_span_1 and wrap_into: the wrapper `make` gives for the children the
// split range covers; null when the range is not whole children.
template <typename MAKE>
element* wrap_children(view& v, editing_ctx* ctx, action* a, bookmark& start, bookmark& end, MAKE make) {
    element* base = split_range(v, ctx, a, start, end, false);
    if (!whole_children(base, start, end)) return nullptr;
    if (element* root = ctx->root_at(v, base)) v.refresh(root, recti());
    base->drop_layout_tree(&v, true);
    return make(base, pos_value(start.pos), pos_value(end.pos) + 1);
}

// The ends at the first and the last caret position inside the wrapper,
// once the view is up to date: finding them lays the editor out again, so
// a wrap of many blocks places its ends once, after the last one.
void place_ends(view& v, element* first, element* last, bookmark& start, bookmark& end) {
    v.commit_update(false);
    if (first) start = first->start_caret_pos(v);
    if (last) end = last->end_caret_pos(v);
}

element* wrap_span(view& v, editing_ctx* ctx, action* a, bookmark& start, bookmark& end, unsigned tag,
                   const attribute_bag& atts) {
    return wrap_children(v, ctx, a, start, end, [&](element* base, int first, int stop) {
        return wrap_nodes::exec(v, ctx, a, base, first, stop, tag, atts);
    });
}

} // namespace

bool apply_span_1(view& v, editing_ctx* ctx, action* a, bookmark& start, bookmark& end, unsigned tag,
                  const attribute_bag& atts) {
    element* w = wrap_span(v, ctx, a, start, end, tag, atts);
    if (!w) return false;
    place_ends(v, w, w, start, end);
    return true;
}

bool wrap_into(view& v, editing_ctx* ctx, range_action* a, bookmark& start, bookmark& end, element* wrapper) {
    element* w = wrap_children(v, ctx, a, start, end, [&](element* base, int first, int stop) {
        return wrap_nodes::exec(v, ctx, a, base, first, stop, wrapper);
    });
    if (!w) return false;
    place_ends(v, w, w, start, end);
    return true;
}

void unwrap_elements(view& v, editing_ctx* ctx, action* a, element* el, bookmark& start, bookmark& end, tags_t tags,
                     const attribute_bag& atts) {
    if (is_matching_span(el, tags, atts)) {
        // Its children are not looked at again: a span nested in it stays.
        std::pair<bookmark, bookmark> r = unwrap_element::exec(v, ctx, a, el);
        start = r.first;
        end = r.second;
        return;
    }
    if (el->children.is_empty()) return;
    el->normalize(start);
    el->normalize(end);
    const int first = start.node.get() == el ? start.caret_index() : 0;
    const int last = end.node.get() == el ? pos_value(end.pos) - (end.after ? 0 : 1) : el->children.size() - 1;
    for (int i = std::min(last, el->children.size() - 1); i >= first; --i) {
        node* c = el->children[i].get();
        if (!c->is_element()) continue;
        tool::handle<element> child(static_cast<element*>(c));
        start = child->start_pos();
        end = child->end_pos();
        unwrap_elements(v, ctx, a, child, start, end, tags, atts);
    }
}

bool remove_spans_1(view& v, editing_ctx* ctx, action* a, element* text_block, bookmark& start, bookmark& end,
                    tags_t tags, const attribute_bag& atts) {
    if (!start.valid() || !end.valid()) return false;
    if (end < start) bookmark::swap(start, end);
    const bool start_in = inside_span(start.node, text_block, tags, atts);
    const bool end_in = inside_span(end.node, text_block, tags, atts);
    bookmark s = start, e = end;
    bool found = false;
    // An end outside every span moves to the first (last) span inside the range.
    if (!start_in) {
        bookmark_range_iterator walk({start, end});
        for (bookmark at; walk.next(at);)
            if (at.node->is_element() && at.at_start_pos() && inside_span(at.node, text_block, tags, atts)) {
                s = at.node->start_pos();
                found = true;
                break;
            }
    }
    if (!end_in) {
        bookmark_range_iterator walk({start, end}, true);
        for (bookmark at; walk.next(at);)
            if (at.node->is_element() && at.at_end_pos() && inside_span(at.node, text_block, tags, atts)) {
                e = at.node->end_pos();
                found = true;
                break;
            }
    }
    if (!start_in && !end_in && !found) return false;
    if (!(s < e)) return false;
    // The outermost matching span around both ends is split too: unwrapping
    // a span that holds more than the range would take the formatting off
    // text outside it (<b><i>abcdef</i></b> with cd taken out of the b).
    element* outer = nullptr;
    for (element* x = element::find_base(s.node->element_of(), e.node->element_of()); x && x != text_block;
         x = x->parent_element())
        if (is_matching_span(x, tags, atts)) outer = x;
    element* base = split_range(v, ctx, a, s, e, true, outer);
    if (!whole_children(base, s, e)) return false;
    if (element* root = ctx->root_at(v, base)) v.refresh(root, recti());
    base->drop_layout_tree(&v, true);
    // The unwrapped content takes the place of the children it came from:
    // the range grows by what the base gained.
    const int first = pos_value(s.pos), count = base->children.size();
    int last = pos_value(e.pos);
    unwrap_elements(v, ctx, a, base, s, e, tags, atts);
    last += base->children.size() - count;
    v.commit_update(false);
    // The ends that lay in a span now stand where that span was cut, so the
    // selection covers the same text; the other ends were not touched.
    if (start_in && first < base->children.size()) start = edge_caret_pos(v, base->children[first], true);
    if (end_in && last >= first && last < base->children.size()) end = edge_caret_pos(v, base->children[last], false);
    return true;
}

// --- over any range

bool richtext_ctl::apply_span(view& v, action* a, bookmark& start, bookmark& end, unsigned tag,
                              const attribute_bag& atts) {
    if (end.valid() && start.valid() && end < start) bookmark::swap(start, end);
    element* tb_start = text_block_of(start);
    element* tb_end = text_block_of(end);
    if (!(tb_start && tb_end)) throw tool::error("tb_start && tb_end");
    if (!(start.valid() && end.valid())) throw tool::error("start.valid() && end.valid()");
    if (tb_start == tb_end) {
        apply_span_1(v, this, a, start, end, tag, atts);
        return true;
    }
    // Collected before the first wrap, so that wrapping cannot disturb the walk.
    tool::array<sub_range> parts;
    element* bound = element::find_ui_base(start.node->element_of(), end.node->element_of());
    each_block_part(v, tb_start, tb_end, bound, start, end, [&](const sub_range& r) {
        parts.push(r);
        return false;
    });
    start = bookmark();
    element *first = nullptr, *last = nullptr;
    for (int i = 0; i < parts.size(); ++i) {
        sub_range& r = parts[i];
        if (!r.block->is_connected() || !r.start.valid() || !r.end.valid())
            throw tool::error("first.valid() && end.valid()");
        element* w = wrap_span(v, this, a, r.start, r.end, tag, atts);
        if (i == 0) {
            start = r.start;
            first = w;
        }
        end = r.end;
        last = w;
    }
    place_ends(v, first, last, start, end);
    return true;
}

bool richtext_ctl::remove_spans(view& v, action* a, bookmark& start, bookmark& end, tags_t tags,
                                const attribute_bag& atts) {
    if (!start.valid() || !end.valid()) return true;
    if (end < start) bookmark::swap(start, end);
    element* tb_start = text_block_of(start);
    element* tb_end = text_block_of(end);
    if (!tb_start || !tb_end) return true;
    if (tb_start == tb_end) {
        remove_spans_1(v, this, a, tb_start, start, end, tags, atts);
        return true;
    }
    element* bound = element::find_base(start.node->element_of(), end.node->element_of());
    // Collected first, while the layout the caret positions come from is
    // valid: unwrapping inside one block leaves the others as they are.
    tool::array<sub_range> parts;
    each_block_part(v, tb_start, tb_end, bound, start, end, [&](const sub_range& r) {
        parts.push(r);
        return false;
    });
    const bookmark s0 = start, e0 = end;
    for (sub_range& r : parts) {
        const bool has_start = r.start == s0, has_end = r.end == e0;
        if (r.block->is_connected() && r.start.valid() && r.end.valid())
            remove_spans_1(v, this, a, r.block, r.start, r.end, tags, atts);
        if (has_start) start = r.start;
        if (has_end) end = r.end;
    }
    return true;
}

// --- over the selection

namespace {

// The cells of a selection over more than one row or column; empty otherwise.
tool::array<tool::handle<element>> multi_cells(view& v, richtext_ctl& ed) {
    if (ed.get_selection_type(v) == selection_ctx::SEL_CELLS && ed.is_multi_cell()) return ed.selected_cells;
    return {};
}

} // namespace

namespace {

// Runs `over` (start, end) on the selection, or on each cell of a selection
// of cells; then selects from the first start (the caret) to the last end.
template <typename F> bool over_selection(view& v, richtext_ctl& ed, F over) {
    bookmark start, end;
    ed.normalized(start, end);
    const tool::array<tool::handle<element>> cells = multi_cells(v, ed);
    if (cells.is_empty()) over(start, end);
    for (int i = 0; i < cells.size(); ++i) {
        bookmark s = cells[i]->start_caret_pos(v), e = cells[i]->end_caret_pos(v);
        over(s, e);
        if (i == 0) start = s;
        end = e;
    }
    ed.select(v, start, end);
    return true;
}

} // namespace

bool richtext_ctl::do_apply_span(view& v, action* a, unsigned tag, const attribute_bag& atts) {
    clear_comp_chars(v);
    if (!symbol_id(tag)) return false;
    if (is_collapsed()) return shelve_apply_span(v, tag);
    return over_selection(v, *this, [&](bookmark& s, bookmark& e) { apply_span(v, a, s, e, tag, atts); });
}

bool richtext_ctl::do_remove_spans(view& v, action* a, tags_t tags, const attribute_bag& atts) {
    clear_comp_chars(v);
    if (is_collapsed()) return shelve_remove_spans(v, tags);
    return over_selection(v, *this, [&](bookmark& s, bookmark& e) { remove_spans(v, a, s, e, tags, atts); });
}

bool richtext_ctl::apply_span(view& v, unsigned tag, const attribute_bag& atts) {
    return exec_action(v, tool::wchars(u"apply span"), [&](action* a) { return do_apply_span(v, a, tag, atts); });
}

bool richtext_ctl::remove_spans(view& v, tags_t tags, const attribute_bag& atts) {
    return exec_action(v, tool::wchars(u"remove spans"), [&](action* a) { return do_remove_spans(v, a, tags, atts); });
}

// --- commands

bool richtext_ctl::set_span(view& v, unsigned tag, const attribute_bag& atts) {
    const tags_t one(&tag, 1);
    const attribute_bag any;
    if (selection_contains(v, one, any)) remove_spans(v, one, any);
    return apply_span(v, tag, atts);
}

bool richtext_ctl::toggle_span(view& v, tags_t tags, const attribute_bag& atts) {
    const unsigned first = tags.length ? tags[0] : 0;
    if (is_collapsed()) {
        // What waits on the shelf is cancelled first.
        if (is_span_shelved(tags)) return remove_spans(v, tags, atts);
        if (is_removal_shelved(tags)) return apply_span(v, first, atts);
    }
    if (selection_contains(v, tags, atts)) return remove_spans(v, tags, atts);
    return apply_span(v, first, atts);
}

bool richtext_ctl::unwrap(view& v, unsigned tag, const attribute_bag&) {
    element* span = selection_contains(v, tags_t(&tag, 1), attribute_bag());
    return span && unwrap_element(v, span);
}

bool richtext_ctl::unwrap_element(view& v, element* el) {
    clear_comp_chars(v);
    if (!el) return false;
    tool::handle<element> hold(el);
    tool::string caption;
    caption.format("pull <%s> element", el->node_name().c_str());
    tool::handle<action> a = begin_action(tool::ustring(caption).chars(), true);
    try {
        const std::pair<bookmark, bookmark> r = behavior::unwrap_element::exec(v, this, a.get(), el);
        select(v, r.first, r.second);
    } catch (const tool::error&) {
        if (a != open_action && a->chain) a->undo(v, this);
        return false;
    }
    finish_action(v, a.get());
    return true;
}

// --- the shelf

bool richtext_ctl::is_span_shelved(tags_t tags) const { return has_any_tag(shelved_spans.items(), tags); }

bool richtext_ctl::is_removal_shelved(tags_t tags) const {
    for (int i = shelved_removals.size(); i-- > 0;)
        if (has_any_tag(shelved_removals[i].items(), tags)) return true;
    return false;
}

bool richtext_ctl::shelve_apply_span(view& v, unsigned tag) {
    if (is_span_shelved(tags_t(&tag, 1))) return false;
    bool cancelled = false;
    for (int i = shelved_removals.size(); i-- > 0 && !cancelled;)
        if (has_tag(shelved_removals[i].items(), tag)) {
            shelved_removals.remove(i);
            cancelled = true;
        }
    if (!cancelled) shelved_spans.push(tag);
    post_state_change(v, self);
    return true;
}

bool richtext_ctl::shelve_remove_spans(view& v, tags_t tags) {
    if (is_removal_shelved(tags)) return false;
    bool cancelled = false;
    for (unsigned t : tags) {
        for (int i = 0; i < shelved_spans.size(); ++i)
            if (symbol_id(shelved_spans[i]) == symbol_id(t)) {
                shelved_spans.remove(i);
                cancelled = true;
                break;
            }
        if (cancelled) break;
    }
    if (!cancelled) shelved_removals.push(tool::array<unsigned>(tags));
    post_state_change(v, self);
    return true;
}

void richtext_ctl::apply_pending_formatting(view& v, action* a, bookmark& first, bookmark& pos,
                                            const tool::array<unsigned>& spans,
                                            const tool::array<tool::array<unsigned>>& removals) {
    const attribute_bag none;
    for (int i = removals.size(); i-- > 0;) remove_spans(v, a, first, pos, removals[i].items(), none);
    for (int i = spans.size(); i-- > 0;) apply_span(v, a, first, pos, spans[i], none);
}

// --- state queries

element* richtext_ctl::selection_contains(view& v, tags_t tags, const attribute_bag& atts) {
    element* found = nullptr;
    selection_each(v, [&](element* e, bool&) {
        element* tb = text_block_at(e);
        if (e == tb) return false;
        for (element* x = e; x && x != tb && x != self; x = x->parent_element())
            if (is_matching_span(x, tags, atts)) {
                found = x;
                return true;
            }
        return false;
    });
    return found;
}

int richtext_ctl::selection_contains_blocks(view& v, tags_t tags, const attribute_bag& atts) {
    element* root = editing_root();
    // The nearest element that holds blocks of its own: a cell, the body, the editing root.
    auto container_of = [&](element* e) -> element* {
        for (; e; e = e->parent_element()) {
            if (e == root || e == self || e->is_body()) return e;
            const unsigned t = e->tag_id();
            if ((t == tag::TD || t == tag::TH) && !e->is_atomic_box()) return e;
        }
        return nullptr;
    };
    element* first = nullptr;
    bool any = false, mixed = false, found = false;
    each_block_element(
        v, caret, anchor,
        [&](element* e, bool&) {
            element* c = container_of(e);
            if (!any) {
                first = c;
                any = true;
            } else if (c != first) {
                mixed = true;
                return true;
            }
            for (element* x = e; x && x != c; x = x->parent_element())
                if (is_matching_span(x, tags, atts)) {
                    found = true;
                    return true;
                }
            return false;
        },
        false);
    return mixed ? 255 : found ? 1 : 0;
}

} // namespace html::behavior
