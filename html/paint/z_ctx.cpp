// The stacking context: its list, its two paint passes and its hit test.
#include "html/paint/z_ctx.h"
#include <algorithm>
#include <climits>
#include "html/css/style.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/layout/layout_data.h"
#include "html/layout/positioned.h"
#include "html/view/view.h"

namespace html {

namespace {

using pointi = gool::geom::point_t<int>;

// Painting and hit testing accept only STATE_VALID; both other values make them recompute
// positions first.
enum : int { STATE_STALE = 0, STATE_VALID = 1, STATE_NEW = 255 };

// An undefined overflow and any value of 0 or below count as visible, so only positive values make
// an element clip.
bool overflow_visible(const code_v& o) { return !o.is_defined() || o.raw() <= 0; }
bool overflows_visible(const style& s) { return overflow_visible(s.overflow_x) && overflow_visible(s.overflow_y); }

bool is_absolute(const element& el) { return el.style->position == style::POSITION_ABSOLUTE; }
bool is_fixed(const element& el) { return el.style->position == style::POSITION_FIXED; }
// An inherit marker still in the style counts as unset, just like auto.
bool z_set(const element& el) {
    const code_v& z = el.style->z_index;
    return z.is_defined() && z.raw() != INHERIT_INT;
}
// The z-index a stack sorts by: auto counts as 0.
int stack_z(const element& el) { return z_set(el) ? el.style->z_index.raw() : 0; }
// An element window (an element the view moved) is painted and hit where
// the view placed it, by the view or by its own window, not here.
bool has_own_window(const element& el) { return bool(el.move_ctx); }
// Half-open: the right column and bottom row lie outside.
bool inside(const gool::geom::rect_t<int>& r, pointi p) { return p.x >= r.s.x && p.y >= r.s.y && p.x < r.e.x && p.y < r.e.y; }
// An element whose layout is the null_data() object counts as having none, so no list is ever
// looked up or created there.
bool owns_layout(const element* el) { return el && el->layout && el->layout.get() != layout_data::null_data(); }
bool shown_as_popup(const element& el) { return (el.state & element::STATE_POPUP) != 0; }

// Paints one listed element at p with its outlines.
void paint(view& v, gool::graphics* g, element& el, pointi p) {
    el.draw(v, g, p, true);
    const style& s = *el.style;
    if (s.overflow_x.val(0) > 0 || s.overflow_y.val(0) > 0) el.draw_outline(v, g, p);
    else el.draw_outlines(v, g, p, true, true, true);
}

// Where a stacked element's content origin lies in the graphics: the owner's
// content origin (origin taken back to before scrolling) plus the element's
// position relative to the owner; the element's view position when the
// graphics is in view coordinates.
pointi stacked_at(view& v, element& owner, element& el, pointi origin) {
    // With client_rect start (5,5), scroll (0,20) and origin (105,85), the owner's corner is
    // (105-5+0, 85-5+20) = (100,100); a rel_pos of (10,10) then puts the element at (110,110).
    return origin - owner.client_rect(v).s + owner.offset_scroll_pos() + el.rel_pos(v, &owner);
}

} // namespace

struct z_ctx::record {
    struct item {
        tool::handle<element> el;
        pointi pos;
    };
    element* owner = nullptr;
    tool::array<item> items;
    int state = STATE_NEW;
    // The lower pass ran in this paint of the owner: the element's
    // background and its block content both ask for it.
    bool lower_painted = false;
    // A replace is running: laying an element out may ask for positions in
    // this context again (a float measures its place against a positioned
    // ancestor), and those asks take the stored positions instead of
    // starting another replace that would lay the same element out again.
    bool replacing = false;

    int index_of(const element* el) const {
        for (int i = 0; i < items.size(); ++i)
            if (items[i].el.get() == el) return i;
        return -1;
    }
};

z_ctx::~z_ctx() {
    // Entries are unlisted before the record goes, so no element keeps a z-owner that no longer
    // lists it.
    clear();
    delete rec;
}

int z_ctx::effective_z_index(const element& el) {
    const code_v& z = el.style->z_index;
    if (z.raw() == INHERIT_INT) return 0;
    if (z.is_defined()) return z.raw();
    // An auto element that clips on either axis gets INT_MIN and is listed ahead of every numbered
    // entry. This orders the list only: stack_z counts the same element as 0.
    return overflows_visible(*el.style) ? 0 : INT_MIN;
}

void z_ctx::unlist(int i) {
    element* el = rec->items[i].el.get();
    // The element may already have been claimed by another context, so its z-owner is cleared only
    // while it still names this one.
    if (el->z_owner() == rec->owner) el->set_z_owner(nullptr);
    rec->items.remove(i);
}

// True means entry i is gone and i now names the following entry, so a loop counting upwards must
// step back. When the container found is null or has no layout of its own, the element ends up in
// no list.
bool z_ctx::moved_away(view& v, element* owner, int i) {
    tool::handle<element> el = rec->items[i].el;
    element* p = el->find_abs_pos_container(v);
    if (p == owner) {
        el->set_z_owner(owner);
        return false;
    }
    rec->items.remove(i);
    // The z-owner is cleared before the push, so push finds no former owner and doesn't come back
    // to this list to remove the entry.
    el->set_z_owner(nullptr);
    if (owns_layout(p) && !p->layout->zctx.lists(el.get())) p->layout->zctx.push(v, p, el.get());
    return true;
}

void z_ctx::push(view& v, element* owner, element* el) {
    if (!owner || !el) return;
    if (element* former = el->z_owner()) {
        // Pushing an element again under the same owner takes it out first, so it moves behind the
        // entries of equal z-index instead of being listed twice.
        if (former == owner) remove(el, owner);
        else if (owns_layout(former)) former->layout->zctx.remove(el, former);
    }
    const int e = effective_z_index(*el);
    if (!rec) rec = new record;
    rec->owner = owner;
    rec->state = STATE_STALE;
    if (owns_layout(el)) el->layout->drop_minmax_dim();
    el->set_z_owner(owner);
    // The scan runs from the back and stops at the first entry not above e: pushing 1 into 0, 1,
    // 1, 3 inserts at index 3 and gives 0, 1, 1, 1, 3. If all entries are higher, the new one goes
    // to the front. Disconnected entries met on the way are dropped, which is harmless to the
    // index because it is set only on stopping.
    int at = 0;
    for (int i = rec->items.size(); i-- > 0;) {
        element* other = rec->items[i].el.get();
        if (!other->is_connected()) {
            unlist(i);
            continue;
        }
        if (effective_z_index(*other) <= e) {
            at = i + 1;
            break;
        }
    }
    rec->items.insert(at, record::item{el, {}});
}

void z_ctx::remove(element* el, element* owner) {
    if (!el) return;
    if (el->z_owner() == owner) el->set_z_owner(nullptr);
    if (!rec) return;
    rec->state = STATE_STALE;
    int i = rec->index_of(el);
    if (i >= 0) rec->items.remove(i);
}

void z_ctx::replace(view& v, element* owner) {
    if (!rec || rec->replacing) return;
    rec->replacing = true;
    // Walking backwards lets the current entry be removed without shifting those still to be
    // visited.
    for (int i = rec->items.size(); i-- > 0;) {
        if (i >= rec->items.size()) continue; // a nested replace shortened the list
        tool::handle<element> el = rec->items[i].el;
        if (!el->is_connected() || !el->belongs_to(v, owner, false)) {
            unlist(i);
            continue;
        }
        if (moved_away(v, owner, i)) continue;
        // An element that takes no space keeps its last stored position.
        if (!el->takes_space(v)) continue;
        // Style and layout are brought up to date before reposition computes the place from them.
        el->resolve_styles(v);
        el->check_layout(v);
        pointi at = reposition(v, owner, el.get());
        // Layout and repositioning may have changed the list, so the entry is looked up again
        // instead of trusting i.
        int j = rec->index_of(el.get());
        if (j >= 0) rec->items[j].pos = at;
    }
    rec->replacing = false;
    rec->state = STATE_VALID;
}

void z_ctx::end_paint() {
    // When the upper pass never ran, the flag would stay set and the next paint would skip its
    // lower pass.
    if (rec) rec->lower_painted = false;
}

void z_ctx::request_replace() {
    if (rec) rec->state = STATE_STALE;
}

void z_ctx::clear() {
    if (!rec) return;
    for (int i = rec->items.size(); i-- > 0;) unlist(i);
}

void z_ctx::z_index_stack(view& v, element* el, tool::array<tool::handle<element>>& out, bool root) {
    // A descendant with a z-index, or one that clips, forms its own context, so its list is left
    // to its own painting. The root is exempt because gathering starts from it.
    if (!root && (z_set(*el) || !overflows_visible(*el->style))) return;
    if (rec) {
        for (int i = 0; i < rec->items.size(); ++i) {
            tool::handle<element> c = rec->items[i].el;
            if (!c->is_connected() || !c->belongs_to(v, el, false)) {
                unlist(i--);
                continue;
            }
            if (moved_away(v, el, i)) {
                --i;
                continue;
            }
            if (has_own_window(*c) || !c->is_visible(v)) continue;
            // Elements with auto z-index and visible overflow are not added, since draw paints
            // them from the list, but the recursion below still looks through them. For an element
            // just added, the recursion returns at once.
            if (z_set(*c) || !overflows_visible(*c->style)) out.push(c);
            c->layout->zctx.z_index_stack(v, c.get(), out, false);
        }
    }
    // Sorting waits until the whole tree is gathered: 2, 0, 2, -1 becomes -1, 0, 2, 2, with the
    // two 2s in gathering order.
    if (root)
        std::stable_sort(out.begin(), out.end(), [](const tool::handle<element>& a, const tool::handle<element>& b) {
            return stack_z(*a) < stack_z(*b);
        });
}

void z_ctx::draw(view& v, gool::graphics* g, pointi origin, element* owner, bool above) {
    if (!owner) return;
    if (rec && rec->state != STATE_VALID) replace(v, owner);
    tool::array<tool::handle<element>> stack;
    // For an owner that is not a root container the stack stays empty.
    if (owner->is_abs_pos_root_container(v)) z_index_stack(v, owner, stack, true);
    if (!above) {
        if (rec) {
            if (rec->lower_painted) return;
            rec->lower_painted = true;
        }
        for (const tool::handle<element>& el : stack)
            if (stack_z(*el) < 0) paint(v, g, *el, stacked_at(v, *owner, *el, origin));
        return;
    }
    if (rec) {
        rec->lower_painted = false;
        // This loop paints the auto entries straight over the content, before the gathered
        // elements of z-index 0 and up. Entries with a z-index or clipping are skipped because
        // they belong to the gathered stack.
        for (int i = 0; i < rec->items.size(); ++i) {
            tool::handle<element> el = rec->items[i].el;
            if (!el->is_connected() || !el->belongs_to(v, owner, false)) {
                unlist(i--);
                continue;
            }
            if (has_own_window(*el) || shown_as_popup(*el) || !el->is_drawable(v) || z_set(*el) ||
                !overflows_visible(*el->style))
                continue;
            // Stored positions are relative to the scrolled content origin, so adding origin is
            // enough. An entry that is neither fixed nor absolute any more leaves the list.
            if (is_fixed(*el) || is_absolute(*el)) paint(v, g, *el, origin + rec->items[i].pos);
            else unlist(i--);
        }
    }
    for (const tool::handle<element>& el : stack)
        if (stack_z(*el) >= 0) paint(v, g, *el, stacked_at(v, *owner, *el, origin));
}

element* z_ctx::find_element(view& v, pointi content_point, pointi box_point, element* owner, FIND_MODE mode,
                             bool stacked_first) {
    if (!owner) return nullptr;
    // A clipping owner hides whatever lies outside its client box, so a point out there can't hit
    // its positioned descendants either.
    if (!overflows_visible(*owner->style) && !inside(owner->client_rect(v), box_point)) return nullptr;
    if (rec && rec->state != STATE_VALID) replace(v, owner);
    tool::array<tool::handle<element>> stack;
    if (owner->is_abs_pos_root_container(v)) z_index_stack(v, owner, stack, true);
    auto stacked = [&]() -> element* {
        // Painting goes from first to last, so the search runs from the last, topmost element
        // down.
        for (int i = stack.size(); i-- > 0;)
            if (element* hit = stack[i]->find_element(v, box_point - stack[i]->rel_pos(v, owner), mode, true))
                return hit;
        return nullptr;
    };
    if (stacked_first)
        if (element* hit = stacked()) return hit;
    if (rec) {
        const bool owner_is_view_doc = owner == v.doc();
        for (int i = rec->items.size(); i-- > 0;) {
            tool::handle<element> el = rec->items[i].el;
            if (z_set(*el)) continue;
            if (!el->belongs_to(v, owner, false)) {
                unlist(i);
                continue;
            }
            if (!el->is_visible(v) || has_own_window(*el)) continue;
            // Popups of the view's document and fixed elements of this document don't scroll with
            // the content, so they are tested with box_point; the rest use content_point. Scrolled
            // by 50, a point at box y 30 is content y 80: a fixed entry at y 10 sees 20, an
            // absolute one at y 70 sees 10.
            pointi p;
            const bool fixed_here = is_fixed(*el) && el->doc() == owner;
            if ((shown_as_popup(*el) && owner_is_view_doc) || fixed_here) p = box_point - rec->items[i].pos;
            else if (is_absolute(*el) || is_fixed(*el) || el->is_relative_layer()) p = content_point - rec->items[i].pos;
            else {
                unlist(i);
                continue;
            }
            if (element* hit = el->find_element(v, p, mode, true)) return hit;
        }
    }
    if (!stacked_first)
        if (element* hit = stacked()) return hit;
    return nullptr;
}

// When the element isn't listed, out is left untouched. The position is the last one stored, which
// may be outdated while is_stale() holds.
bool z_ctx::position_of(const element* el, pointi& out) const {
    if (!rec) return false;
    int i = rec->index_of(el);
    if (i < 0) return false;
    out = rec->items[i].pos;
    return true;
}

bool z_ctx::lists(const element* el) const { return rec && rec->index_of(el) >= 0; }
bool z_ctx::is_stale() const { return rec && rec->state != STATE_VALID; }
bool z_ctx::is_empty() const { return !rec || rec->items.size() == 0; }
int z_ctx::size() const { return rec ? rec->items.size() : 0; }
element* z_ctx::at(int i) const { return rec && i >= 0 && i < rec->items.size() ? rec->items[i].el.get() : nullptr; }

} // namespace html
