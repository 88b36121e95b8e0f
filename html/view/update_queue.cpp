// The update queue, and mutation batches of the view: changes inside an open
// batch are collected on the batch's element and committed once when the
// batch closes.
#include "html/view/update_queue.h"
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/dom/document.h"
#include "html/view/view.h"

namespace html {

bool view::mutator_push(element* el) {
    if (!mutator_stack.is_empty() && mutator_stack.last().el.get() == el) return false;
    mutator_stack.push({tool::handle<element>(el), 0});
    return true;
}

void view::mutator_pop() {
    if (mutator_stack.is_empty()) return;
    mutation m = mutator_stack.remove(mutator_stack.size() - 1);
    if (!m.kinds) return;
    bool outermost = true;
    for (const mutation& other : mutator_stack)
        if (other.kinds) outermost = false;
    m.el->commit_mutation(this, m.kinds, outermost);
}

bool view::mutator_rq(element* el, unsigned kinds) {
    if (mutator_stack.is_empty()) return true;
    mutation& top = mutator_stack.last();
    if (el != top.el.get() && el->is_connected() && !el->belongs_to(top.el.get(), false)) return true;
    top.kinds |= kinds;
    el->drop_layout(nullptr);
    el->drop_style(nullptr);
    return false;
}

void view::drop_styles(element* el) {
    if (!el) return;
    element* pending = pending_style_root.ptr();
    if (!pending) {
        pending_style_root = el;
        request_idle();
    } else if (pending != el && pending->belongs_to(el, false)) {
        pending_style_root = el;
    }
    _drop_styles(el);
}

bool view::_drop_styles(element* el) {
    if (!el->style || el->style.get() == element::null_style()) return false;
    tool::handle<element> hold(el);
    tool::array<tool::handle<element>> shown;
    el->collect_ui_children(shown);
    for (const tool::handle<element>& c : shown) _drop_styles(c);
    for (const tool::handle<node>& n : el->children) {
        if (!n->is_element()) continue;
        element* c = static_cast<element*>(n.get());
        bool visited = false;
        for (const tool::handle<element>& s : shown)
            if (s.get() == c) visited = true;
        if (!visited) _drop_styles(c);
    }
    el->clear_style();
    return true;
}

} // namespace html

namespace html {

namespace {
unsigned long long key_of(element* el) { return reinterpret_cast<unsigned long long>(el); }
} // namespace

void view::add_to_update(element* el, STYLE_CHANGE_TYPE kind) {
    if (!el) return;
    if (!el->is_connected()) {
        el->drop_layout(nullptr);
        el->drop_style(nullptr);
        return;
    }
    if (kind == CHANGE_NONE || el->pview() != this) return;
    if (kind == CHANGE_STYLE_RESET) {
        el->drop_styles(this);
        return;
    }
    if (update_queue* q = get_update_queue()) q->queue(*this, el, kind);
}

update_queue* view::get_update_queue() {
    if (!updates) updates.reset(new update_queue());
    return updates.get();
}

void view::commit_update(bool redraw) {
    if (update_queue* q = get_update_queue()) q->update(*this);
    if (redraw) update();
}

STYLE_CHANGE_TYPE update_queue::queued_kind(element* el) const {
    int i = changes.get_index(key_of(el));
    return i < 0 ? CHANGE_NONE : changes.elements()[i].kind;
}

void update_queue::queue(view& v, element* el, STYLE_CHANGE_TYPE kind) {
    if (is_empty()) v.request_idle();
    change& c = changes(key_of(el));
    if (!c.el) c.el = el;
    if (kind > c.kind) c.kind = kind;
}

bool update_queue::is_covered_by(element* el, tool::handle<element>& by) {
    for (element* p = el ? el->parent.ptr() : nullptr; p; p = p->parent.ptr())
        for (const tool::handle<element>& r : roots)
            if (r.get() == p) {
                by = r;
                return true;
            }
    return false;
}

void update_queue::request_scroll_pos(tool::handle<element> el, gool::geom::point_t<int> pos, SCROLL_MANNER manner,
                                      bool flag) {
    for (scroll_request& r : scroll_requests)
        if (r.el.ptr() == el.get()) {
            r.mode = 255;
            r.pos = pos;
            r.manner = manner;
            r.flag = flag;
            return;
        }
    scroll_request r;
    r.el = el.get();
    r.pos = pos;
    r.manner = manner;
    r.flag = flag;
    scroll_requests.push(r);
}

void update_queue::request_ensure_visible(tool::handle<element> el, bool flag, SCROLL_MANNER manner) {
    for (scroll_request& r : scroll_requests)
        if (r.el.ptr() == el.get()) {
            r.mode = flag ? 1 : 0;
            r.manner = manner;
            return;
        }
    scroll_request r;
    r.el = el.get();
    r.mode = flag ? 1 : 0;
    r.manner = manner;
    scroll_requests.push(r);
}

void update_queue::add_root(element* el) {
    for (const tool::handle<element>& r : roots)
        if (r.get() == el) return;
    roots.push(tool::handle<element>(el));
}

void update_queue::invalidate_up(view& v, element* el, bool whole) {
    // todo: layout roots and propagation stops come with the layout driver;
    // until then every chain ends at the document.
    for (element* p = el; p; p = p->layout_parent(v)) {
        if (p->is_document()) {
            if (whole) p->drop_layout(&v);
            add_root(p);
            return;
        }
        p->drop_layout(&v);
    }
    // The chain ended before a root: the document is laid anew and the window repainted.
    if (document* d = el->doc()) add_root(d);
    v.refresh_rect(recti());
}

void update_queue::do_add(view& v, element* el, STYLE_CHANGE_TYPE kind) {
    if (!el->is_connected()) return;
    ++applied;
    switch (kind) {
    case CHANGE_STYLE_RESET: el->reset_styles(v); break;
    case CHANGE_POSITION: {
        element* a = el->abs_pos_parent(v);
        if (a) a->drop_positioned(&v);
        invalidate_up(v, a ? a : el, false);
        break;
    }
    case CHANGE_DIMENSION: invalidate_up(v, el, false); break;
    case CHANGE_MODEL:
        el->drop_styles(&v);
        invalidate_up(v, el, true);
        break;
    default: {
        // Repaint the nearest block (or the topmost ancestor) around the element.
        element* area = el;
        while (!area->is_block_container() && area->parent.ptr()) area = area->parent.ptr();
        v.refresh(area, recti());
        el->drop_styles(&v);
        break;
    }
    }
}

namespace {

bool offsets_set(const size_v& a, const size_v& b) {
    return a.is_defined() && !a.is_auto() && b.is_defined() && !b.is_auto();
}

} // namespace

void update_queue::remeasure_root(view& v, element* r) {
    r->resolve_styles(v);
    style* st = r->get_style(v);
    r->check_layout(v);
    // todo: layout roots inside the document (measured out of flow) come with
    // positioned layout; every root here is measured in its flow.
    int position = st->position.val(0), display = st->display.val(-1), visibility = st->visibility.val(-1);
    bool shown = display > 0 && visibility != 3;
    if (position == 2 || position == 3) {
        if (offsets_set(st->left, st->right) || offsets_set(st->top, st->bottom)) {
            if (display > 0 && visibility <= 0) r->commit_measure(v);
            v.refresh(r, recti());
        } else if (element* lp = r->layout_parent(v)) {
            lp->commit_measure(v);
        }
        return;
    }
    if (!shown) return;
    // A table part is measured with its table.
    element* m = r;
    if (element* p = m->parent.ptr(); p && p->is_table_row()) m = p;
    while (m->parent.ptr() && (m->is_table_row() || m->is_table() || m->is_table_body())) m = m->parent.ptr();
    m->ensure_measured(v);
    v.refresh(m, recti());
}

void update_queue::update(view& v) {
    if (updating) return;
    updating = true;
    tool::handle<view> hold(&v);
    tool::array<change> taken = changes.elements();
    changes.clear();
    for (const change& c : taken) do_add(v, c.el, c.kind);
    for (int pass = 0; pass < 10 && !roots.is_empty(); ++pass) {
        spare_roots.clear();
        spare_roots.take(roots);
        for (const tool::handle<element>& r : spare_roots)
            if (r->pview() == &v) remeasure_root(v, r);
        spare_roots.clear();
    }
    tool::array<scroll_request> scrolls;
    scrolls.take(scroll_requests);
    for (const scroll_request& s : scrolls) {
        tool::handle<element> el(s.el.ptr());
        if (!el || el->pview() != &v) continue;
        if (s.mode == 255) el->do_set_scroll_pos(v, s.pos, s.manner, s.flag);
        // todo: ensure-visible requests come with view scrolling.
    }
    if (applied) {
        v.check_mouse(true);
        applied = 0;
    }
    v.replace_windowed();
    if (!is_empty()) v.request_idle();
    updating = false;
}

} // namespace html
