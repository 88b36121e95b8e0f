// The update queue, and mutation batches of the view: changes inside an open
// batch are collected on the batch's element and committed once when the
// batch closes.
#include "html/view/update_queue.h"
#include "html/view/user_exit.h"
#include "html/view/out_of_flow.h"
#include "html/css/style.h"
#include "html/dom/context.h"
#include "html/dom/element.h"
#include "html/dom/document.h"
#include "html/css/keyword_tables.h"
#include "html/layout/block.h"
#include "html/layout/block_vertical.h"
#include "html/layout/layer_ctx.h"
#include "html/layout/layout_data.h"
#include "html/layout/layout_setup.h"
#include "html/layout/text/text_block.h"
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
    } else if (pending != el && !el->belongs_to(pending, false)) {
        // The root moves up to where both meet (two cells whose marks move:
        // the one left alone would keep no style, and the paint of a table
        // passes over a cell without one). Across trees the earlier root is
        // resolved now.
        if (element* base = element::find_base(pending, el)) {
            pending_style_root = base;
        } else {
            tool::handle<element> earlier(pending);
            pending_style_root = el;
            resolve_dropped_styles(*this, earlier);
        }
    }
    _drop_styles(el);
}

void resolve_dropped_styles(view& v, element* root) {
    if (!root) return;
    // A root whose styles were dropped resolves them all; one that still has
    // its own (where two dropped parts meet) looks for them below.
    if (!root->style || root->style.get() == element::null_style()) {
        root->resolve_styles(v);
        return;
    }
    for (element* c = root->first_element(); c; c = root->next_child(c)) resolve_dropped_styles(v, c);
}

bool view::_drop_styles(element* el) {
    if (!el->style || el->style.get() == element::null_style()) return false;
    tool::handle<element> hold(el);
    tool::array<tool::handle<element>> shown;
    el->collect_ui_children(shown);
    for (const tool::handle<element>& c : shown) _drop_styles(c);
    // A child dropped above has no style any more and returns at once, so
    // each child costs one step (searching `shown` for it made wide trees
    // quadratic).
    for (const tool::handle<node>& n : el->children)
        if (n->is_element()) _drop_styles(static_cast<element*>(n.get()));
    el->clear_style();
    return true;
}

} // namespace html

namespace html {

namespace {

unsigned long long key_of(element* el) { return reinterpret_cast<unsigned long long>(el); }

// The document at the top of the element's tree: a nested document sits in
// its frame element's.
document* top_document(const element* el) {
    document* top = el->doc();
    for (document* d = top; d; d = d->document_of()) top = d;
    return top;
}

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
    if (root_doc && top_document(el) != root_doc.get()) {
        // A document the view does not show (an SVG image's) is never reached
        // by the queue's passes and would wait there: a change of size or
        // model drops the layouts now, and its own next measure lays them out.
        if (kind >= CHANGE_POSITION)
            for (element* p = el; p; p = p->layout_parent(*this)) p->drop_layout(this);
        return;
    }
    if (update_queue* q = get_update_queue()) q->queue(*this, el, kind);
}

update_queue* view::get_update_queue() {
    if (!updates) updates.reset(new update_queue());
    return updates.get();
}

update_queue* context::queue() const {
    view* v = pview();
    return v ? v->get_update_queue() : nullptr;
}

void view::commit_update(bool redraw) {
    if (update_queue* q = get_update_queue()) q->update(*this);
    if (redraw) update();
}

STYLE_CHANGE_TYPE update_queue::queued_kind(element* el) const {
    int i = changes.get_index(key_of(el));
    return i < 0 ? CHANGE_NONE : changes.value(i).kind;
}

void update_queue::queue(view& v, element* el, STYLE_CHANGE_TYPE kind) {
    if (is_empty()) v.request_idle();
    change& c = changes[key_of(el)];
    if (!c.el) c.el = el;
    c.kind = merged(c.kind, kind);
    if (kind >= CHANGE_POSITION) (box_change ? c.box : c.other) = true;
}

void add_box_change(view& v, element* el) {
    // Marked while it is queued, and only then, however queuing ends.
    struct marking {
        update_queue* q;
        explicit marking(update_queue* q) : q(q) {
            if (q) q->box_change = true;
        }
        ~marking() {
            if (q) q->box_change = false;
        }
    } mark(v.get_update_queue());
    v.add_to_update(el, CHANGE_DIMENSION);
}

STYLE_CHANGE_TYPE update_queue::merged(STYLE_CHANGE_TYPE a, STYLE_CHANGE_TYPE b) {
    if (a != CHANGE_CHILDREN && b != CHANGE_CHILDREN) return a > b ? a : b;
    // A child-list change covers a change of size; with anything that
    // restyles or repositions it takes the model change.
    const STYLE_CHANGE_TYPE other = a == CHANGE_CHILDREN ? b : a;
    return other == CHANGE_NONE || other == CHANGE_DIMENSION || other == CHANGE_CHILDREN ? CHANGE_CHILDREN
                                                                                         : CHANGE_MODEL;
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
    if (!is_root(el)) roots.push(tool::handle<element>(el));
}

bool update_queue::is_root(const element* el) const {
    for (const tool::handle<element>& r : roots)
        if (r.get() == el) return true;
    return false;
}

namespace {

// Table parts keep column and row measures that only their whole layout
// drop resets.
bool is_table_part(const element& e) { return e.is_table() || e.is_table_body() || e.is_table_row(); }

// A length that no content resolves: neither a percentage, nor a weight,
// nor a keyword.
bool content_free(const size_v& l) { return l.is_numeric() && !l.is_percent() && !l.is_flex(); }

// An in-flow block, laid out, whose style fixes its height and clips or
// scrolls its content: a change inside it moves nothing around it, save its
// intrinsic widths (compared when it is laid out again). Popups, moving,
// floated and positioned elements, and heights that a percentage, a weight
// or a keyword may tie to the content go up the usual way.
bool sized_by_style(view& v, element& e) {
    if ((e.state & element::STATE_POPUP) || e.move_ctx || e.is_detached()) return false;
    if (!e.stops_layout_propagation(v)) return false;
    const style& s = *e.style;
    if (s.display.val(0) != display_code::BLOCK) return false;
    if (s.position.val(0) > style::POSITION_RELATIVE || e.is_floated(v)) return false;
    if (s.overflow_x.val(0) < OVERFLOW_VISIBLE || s.overflow_y.val(0) < OVERFLOW_VISIBLE) return false;
    if (!content_free(s.height)) return false;
    for (const size_v* l : {&s.min_height, &s.max_height})
        if (l->is_defined() && !content_free(*l)) return false;
    return true;
}

// A block stacking its children sums their widths as their styles give them
// when those are lengths: then no content of the child reaches the parent's
// intrinsic widths.
bool width_reaches_parent(const element& e, const element* parent) {
    const style& s = *e.style;
    if (!parent || (parent->kind != &block::instance() && parent->kind != &block_vertical::instance())) return true;
    if (!content_free(s.width)) return true;
    for (const size_v* l : {&s.min_width, &s.max_width})
        if (l->is_defined() && !content_free(*l)) return true;
    return false;
}

// The kinds whose set-up a change of the box leaves as it is: a block's
// list of children, a text block's shaped text. Not while it is edited:
// editing changes content under the set-up without dropping it, and the
// set-up adjusts what an editable element holds (one that lost its
// children gains an empty text to hold the caret).
bool setup_survives_box_change(const element& e) {
    return (e.flags & element::LAYOUT_SET) && !(e.state & element::STATE_CONTENT_EDITABLE) &&
           (e.kind == &block::instance() || e.is_text_block());
}

// The content layout goes and the set-up stays.
void drop_laid_out_content(view& v, element& e) {
    if (!e.is_text_block() || !text_block::drop_lines(e)) e.drop_content_layout(&v);
}

bool keeps_its_size(view& v, element& e) {
    return !e.is_document() && (e.flags & element::LAYOUT_SET) && e.layout->width > 0 && e.layout->height > 0 &&
           e.is_layout_valid() && sized_by_style(v, e);
}

} // namespace

void update_queue::invalidate_up(view& v, element* el, bool model, bool list_kept) {
    // A queued sized root that changed itself is laid out by its parents.
    for (int i = sized_roots.size(); i-- > 0;)
        if (sized_roots[i].el.ptr() == el) sized_roots.remove(i);
    if (el->is_document()) {
        if (model)
            el->drop_layout(&v);
        else
            el->drop_content_layout(&v);
        add_root(el);
        return;
    }
    element* lp = el->layout_parent(v);
    const bool sized_parent = lp && !is_root(lp) && keeps_its_size(v, *lp);
    const sized_root sr = sized_parent ? size_of(lp) : sized_root();
    // The element's own layout goes, and so does the set-up of the parents
    // that list it: they place it by its display and shape inline content in
    // their text flows. That is the owner or parent, and up to the layout
    // parent the inline spans and table rows between.
    if (list_kept) {
        drop_content_layers(el);
        drop_laid_out_content(v, *el);
        el->flags &= ~(element::MARKER_REPLACED | element::SHADE_REPLACED);
    } else {
        el->drop_layout(&v);
    }
    element* owner = el->owner_or_parent();
    if (element* p = el->parent.ptr(); p && p != owner) p->drop_layout(&v);
    // A block that lists the element among its block-level children as
    // before keeps that list: the element is set up again now, as the
    // block's set-up would, and laid out again; its siblings only move.
    if (owner && owner == lp && el->parent.ptr() == owner && keeps_laid_out_children(v, *owner, *el)) {
        drop_content_layers(owner);
        el->check_layout(v);
        owner = nullptr;
    }
    for (element* p = owner; p; p = p->owner_or_parent()) {
        p->drop_layout(&v);
        if (p == lp || p->is_document() || (p->layout.get() != layout_data::null_data() && !p->is_table_row())) break;
    }
    if (sized_parent) {
        queue_sized(v, sr);
        return;
    }
    if (lp) {
        invalidate_from(v, lp);
        return;
    }
    // The chain ended before a root: the document is laid anew and the window repainted.
    if (document* d = el->doc()) {
        d->drop_content_layout(&v);
        add_root(d);
    }
    v.refresh_rect(recti());
}

update_queue::sized_root update_queue::size_of(element* p) const {
    sized_root sr;
    sr.el = p;
    sr.data = p->layout.get();
    sr.width = p->layout->width;
    sr.height = p->layout->height;
    sr.min_width = p->layout->min_content_width;
    sr.max_width = p->layout->max_content_width;
    return sr;
}

void update_queue::queue_sized(view& v, const sized_root& sr) {
    element* p = sr.el.ptr();
    v.refresh(p, recti());
    p->drop_content_layout(&v);
    sized_roots.push(sr);
    add_root(p);
}

void update_queue::invalidate_from(view& v, element* p) {
    // Above the parents that list the changed element only positions and
    // sizes may change: the content layout goes (the children keep theirs).
    element* last = p;
    for (; p; last = p, p = p->layout_parent(v)) {
        if (p->is_document() || is_root(p)) {
            p->drop_content_layout(&v);
            add_root(p);
            return;
        }
        if (keeps_its_size(v, *p)) {
            queue_sized(v, size_of(p));
            return;
        }
        if (is_table_part(*p)) {
            p->drop_layout(&v);
        } else {
            p->drop_content_layout(&v);
            // Markers and shades sit on the first line, which may have moved.
            p->flags &= ~(element::MARKER_REPLACED | element::SHADE_REPLACED);
        }
    }
    // The chain ended before a root: the document is laid anew and the window repainted.
    if (document* d = last ? last->doc() : nullptr) {
        d->drop_content_layout(&v);
        add_root(d);
    }
    v.refresh_rect(recti());
}

bool update_queue::relayout_sized_root(view& v, element* r) {
    int i = 0;
    while (i < sized_roots.size() && sized_roots[i].el.ptr() != r) ++i;
    if (i == sized_roots.size()) return false;
    sized_root sr = sized_roots.remove(i);
    r->resolve_styles(v);
    r->check_layout(v);
    element* lp = r->layout_parent(v);
    if (r->layout.get() != sr.data.get() || !sized_by_style(v, *r)) {
        // Its kind or style changed meanwhile: its parents lay it out.
        if (lp) invalidate_from(v, lp);
        return true;
    }
    r->flags &= ~(element::MARKER_REPLACED | element::SHADE_REPLACED);
    r->set_width(v, sr.width);
    r->set_height(v, sr.height);
    v.refresh(r, recti());
    if ((r->layout->min_content_width != sr.min_width || r->layout->max_content_width != sr.max_width) &&
        width_reaches_parent(*r, lp)) {
        // Its intrinsic widths changed: a parent that sizes by them follows.
        if (lp) invalidate_from(v, lp);
        return true;
    }
    // Re-laying the content placed positioned descendants at their static
    // positions; those whose containing block lies above place them again.
    for (element* a = lp; a; a = a->layout_parent(v))
        if (!a->layout->zctx.is_empty()) a->layout->zctx.replace(v, a);
    return true;
}

void update_queue::do_add(view& v, const change& c) {
    element* el = c.el;
    if (!el->is_connected()) return;
    ++applied;
    switch (c.kind) {
    case CHANGE_STYLE_RESET: el->reset_styles(v); break;
    case CHANGE_POSITION: {
        element* a = el->abs_pos_parent(v);
        if (a) a->drop_positioned(&v);
        invalidate_up(v, a ? a : el, false);
        break;
    }
    case CHANGE_DIMENSION:
        invalidate_up(v, el, false, c.box && !c.other && setup_survives_box_change(*el));
        break;
    case CHANGE_MODEL:
        el->drop_styles(&v);
        invalidate_up(v, el, true);
        break;
    case CHANGE_CHILDREN:
        // New children have no style yet and removed ones are gone; of the
        // rest only the siblings matched by place can change, and the
        // element itself when a rule looked at whether it has children: its
        // subtree follows only when its own style did change.
        el->drop_positioned_styles(&v);
        if (el->state_dependencies & (element::STATE_EMPTY | element::STATE_HAS_CHILD | element::STATE_HAS_CHILDREN)) {
            tool::handle<style> before(el->style.get());
            el->clear_style();
            if (styles_are_different(before.get(), el->get_style(v))) {
                el->drop_styles(&v);
                invalidate_up(v, el, true);
                break;
            }
        }
        // A list of block-level children is patched where they came or
        // went: the children kept are moved, not set up and laid out anew.
        invalidate_up(v, el, true, patch_laid_out_children(v, *el));
        break;
    default: {
        // Repaint the nearest block (or the topmost ancestor) around the element.
        element* area = el;
        while (!area->is_block_container() && area->parent.ptr()) area = area->parent.ptr();
        v.refresh(area, recti());
        el->drop_styles(&v);
        // Resolved now, the element's subtree alone: one whose box changed
        // with its style queues that change for the next round, one whose
        // colour alone changed lays nothing out again.
        el->resolve_styles(v);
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
    if (relayout_sized_root(v, r)) return;
    r->resolve_styles(v);
    style* st = r->get_style(v);
    r->check_layout(v);
    // A root that lays itself out apart from its parent's flow (a popup, a
    // window of its own) is measured out of flow against its anchor.
    if (r->parent.ptr() && r->doc() &&
        (r->is_detached() || (r->state & element::STATE_POPUP) || (r->flags & element::WINDOW_ROOT))) {
        v.refresh(r, recti());
        measure_out_of_flow(v, r);
        v.refresh(r, recti());
        return;
    }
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
    // A window the user is closing is not laid out first, nor one that
    // closes, nor one whose document is asked whether it may close or is
    // unloading: the layout of a huge document (a page of the network's
    // among them) would hold the close handlers as long as it takes. The
    // changes wait in the queue for a window that stays.
    if (v.stopped == 1 || v.unloading || v.asking_close || (user_wants_out && user_wants_out(&v))) return;
    updating = true;
    tool::handle<view> hold(&v);
    // Measuring resolves styles, which may find more changes (a style
    // attribute's new height): they are taken in the same update, so boxes
    // read right after it are current. The rounds are bounded in case a
    // measure keeps changing something.
    for (int round = 0; round < 4 && (round == 0 || changes.size() != 0); ++round) {
        tool::array<change> taken;
        taken.reserve(size_t(changes.size()));
        for (const auto& it : changes) taken.push(it.value);
        changes.clear();
        // Once the user wants out in the middle, what was not applied stays
        // queued, as it does for an update that does not start.
        bool cut = false;
        for (const change& c : taken) {
            if (cut || (cut = long_work_cut(&v))) {
                if (changes.get_index(key_of(c.el)) < 0) changes[key_of(c.el)] = c;
                continue;
            }
            do_add(v, c);
        }
        for (int pass = 0; pass < 10 && !roots.is_empty() && !cut; ++pass) {
            spare_roots.clear();
            spare_roots.take(roots);
            for (const tool::handle<element>& r : spare_roots)
                if (cut || (cut = long_work_cut(&v))) add_root(r);
                else if (r->pview() == &v) remeasure_root(v, r);
            spare_roots.clear();
        }
        if (cut) break;
    }
    tool::array<scroll_request> scrolls;
    scrolls.take(scroll_requests);
    for (const scroll_request& s : scrolls) {
        tool::handle<element> el(s.el.ptr());
        if (!el || el->pview() != &v) continue;
        if (s.mode == 255) el->do_set_scroll_pos(v, s.pos, s.manner, s.flag);
        else v._ensure_visible(el, s.mode == 1, s.manner);
    }
    if (roots.is_empty()) sized_roots.clear();
    if (applied) {
        v.check_mouse(true);
        applied = 0;
    }
    v.replace_windowed();
    if (!is_empty()) v.request_idle();
    updating = false;
}

} // namespace html

namespace html {

view_update_scope::view_update_scope(view& v, forced f, flush fl)
    : current(&v), v(v), hover(v.hover_element.get()), suppress_update(fl == flush::no), force(f == forced::yes) {
    update_queue* q = v.get_update_queue();
    saved_depth = q ? q->depth : 0;
    if (q) q->depth = saved_depth + 1;
}

view_update_scope::~view_update_scope() {
    update_queue* q = v.get_update_queue(); // a view may keep none
    if (!q) return;
    q->depth = saved_depth;
    if (saved_depth != 0 && !force) return;
    q->depth = 0;
    if (suppress_update) return;
    q->update(v);
    if (q->mouse_check_pending && hover) v.check_mouse(true);
    q->mouse_check_pending = false;
}

} // namespace html
