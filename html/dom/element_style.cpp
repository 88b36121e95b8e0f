// Element style resolution: the style cache, the cascade driver, sharing a
// sibling's style, the tag fix-ups and the forced style set.
#include <atomic>
#include <utility>
#include "html/behaviors/ctl.h"
#include "html/css/element_context.h"
#include "html/css/stock_styles.h"
#include "html/css/style.h"
#include "html/css/style_bag.h"
#include "html/css/style_def.h"
#include "html/css/style_prop_list.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/dom/generated_content.h"
#include "html/dom/inline_style.h"
#include "html/dom/side_data.h"
#include "html/dom/style_change.h"
#include "html/dom/tag.h"
#include "html/paint/animation.h"
#include "html/layout/block.h"
#include "html/layout/layout_data.h"
#include "html/layout/layout_setup.h"
#include "html/view/user_exit.h"
#include "html/view/view.h"
#include "tool/pool.h"

namespace html {

namespace {

// The holder that stands for "no forced set": shared, never released.
style_set_holder* none_holder() {
    static style_set_holder* h = [] {
        auto* p = new style_set_holder();
        p->add_ref();
        return p;
    }();
    return h;
}

bool is_null(const style* s) { return !s || s == element::null_style(); }

// A code with both markers read as 0.
int code_of(const code_v& c) { return c.is_undefined() ? 0 : c.raw(); }

bool is_shown(const style& s) {
    int vis = code_of(s.visibility);
    return s.is_displayed() && vis != rect_style::VISIBILITY_COLLAPSE && vis != rect_style::VISIBILITY_NONE;
}

enum : int {
    DIRECTION_RTL = 1,
    MAP_MIRROR = 3, // left and right exchanged
    MAP_ROTATE = 4, // the four sides turned one step
};

void block_becomes(code_v& display, int code) {
    if (display.raw() == display_code::BLOCK) display = code;
}

// Four sides (left, top, right, bottom) mirrored or rotated one step.
template <typename T> void map_sides(T* side, int how) {
    if (how == MAP_MIRROR) {
        std::swap(side[0], side[2]);
    } else if (how == MAP_ROTATE) {
        T bottom = side[3];
        side[3] = side[2];
        side[2] = side[1];
        side[1] = side[0];
        side[0] = bottom;
    }
}

// The eight radius values (corners from top-left clockwise, x then y).
void map_radii(size_v* r, int how) {
    if (how == MAP_MIRROR) {
        std::swap(r[0], r[2]);
        std::swap(r[1], r[3]);
        std::swap(r[4], r[6]);
        std::swap(r[5], r[7]);
    } else if (how == MAP_ROTATE) {
        size_v last[2] = {r[6], r[7]};
        for (int i = 7; i >= 2; --i) r[i] = r[i - 2];
        r[0] = last[0];
        r[1] = last[1];
    }
}

void map_position(rect_style::image_def& img, int how) {
    size_v side[4] = {img.left, img.top, img.right, img.bottom};
    map_sides(side, how);
    img.left = side[0];
    img.top = side[1];
    img.right = side[2];
    img.bottom = side[3];
}

void apply_mapping(style& st) {
    uint32_t word = st.mapping.word;
    if (!word) return;
    auto code = [word](int shift) { return int((word >> shift) & 7); };
    if (int m = code(0)) {
        map_sides(st.margin, m);
        map_sides(st.hit_margin, m);
    }
    if (int m = code(3)) map_sides(st.padding, m);
    if (int m = code(6)) {
        map_sides(st.border_width, m);
        map_sides(st.border_color, m);
        map_sides(st.border_style, m);
        map_radii(st.border_radius, m);
    }
    if (int m = code(9)) map_position(st.background, m);
    if (int m = code(15)) map_position(st.foreground, m);
}

// Appends what a document-level list collected to the main list.
void append_list(style_list& to, style_list& from) {
    to.items.reserve(size_t(to.items.size() + from.items.size()));
    for (style_list::item& it : from.items) to.items.push(std::move(it));
    for (style_list::item& it : from.char_mark_rules) to.char_mark_rules.push(it);
    if (from.private_) to.private_ = 1;
    if (!from.style_set.is_empty()) to.style_set = from.style_set;
    to.important_count += from.important_count;
    to.pseudo_elements |= from.pseudo_elements;
}

// The interned equal of a computed style in the bag's pool.
style* intern_style(style_bag* bag, style* st) {
    if (!bag) return st;
    tool::handle_pool<style>& pool = bag->style_pool();
    return pool[pool.intern(st)].get();
}

// Private, or carrying what the pool must not share: transition definitions
// are neither compared nor hashed. Variables are both, so records that differ
// only in them stay apart; pooling them keeps an element whose parent
// inherits a set of variables from costing a record of its own.
bool stays_unpooled(const style& st) { return st.private_flag || st.transitions; }

// The last few children of an element cascaded by their place, with the
// answers that decided it: a list whose lines differ only in their place
// (every tenth line marked, the last one apart) shares a few styles, each
// found by asking a new line the same tests, not by a cascade per line.
class placed_styles : public tool::resource_x<placed_styles> {
public:
    struct entry {
        tool::weak_handle<element> from;
        tool::handle<html::style> cascaded;
        uint64_t state_dependencies = 0;
        tool::array<place_record::answer> answers;
    };
    static constexpr int SIZE = 4;
    entry entries[SIZE];
    int next = 0; // the entry replaced next
};

placed_styles* placed_styles_of(const element& parent) {
    placed_styles* found = nullptr;
    find_side_data<placed_styles>(parent, [&](const placed_styles* h) {
        found = const_cast<placed_styles*>(h);
        return true;
    });
    return found;
}

// Keeps what the child's cascade asked of its place, in the entry of the
// child if it has one, else in place of the oldest.
void remember_placed_style(element& parent, element& child, place_record& asked) {
    placed_styles* h = placed_styles_of(parent);
    if (!h) {
        h = new placed_styles();
        parent.side_data_for_write().push(tool::handle<tool::resource>(h));
    }
    placed_styles::entry* e = nullptr;
    for (placed_styles::entry& x : h->entries)
        if (x.from.ptr() == &child) e = &x;
    if (!e) {
        e = &h->entries[h->next];
        h->next = (h->next + 1) % placed_styles::SIZE;
    }
    e->from = &child;
    e->cascaded = child.cascaded_style;
    e->state_dependencies = child.state_dependencies;
    e->answers = std::move(asked.answers);
}

std::atomic<uint64_t> cascades{0};

// No selector of the document's sheet or the stock sheet names the id.
bool id_untested(document* d, tool::wchars id) {
    style_bag* stock = application::stock_styles();
    style_bag* bag = d ? d->get_style_bag() : nullptr;
    return !(stock && stock->tests_id(id)) && !(bag && bag->tests_id(id));
}

} // namespace

uint64_t element::cascades_run() { return cascades.load(std::memory_order_relaxed); }

// ---- the cache

style* element::get_style(view& v, document* d) { return style_of(v, d, false); }

style* element::get_style_no_cache(view& v, document* d) { return style_of(v, d, true); }

style* element::style_of(view& v, document* d, bool no_share) {
    if (!is_null(style.get())) return style.get();
    if (!d) d = doc();
    if (d) determine_style(v, d, true, no_share);
    return style.get();
}

style* element::get_style() const {
    if (!is_null(style.get())) return style.get();
    document* d = doc();
    view* v = d ? d->pview() : nullptr;
    return v ? const_cast<element*>(this)->style_of(*v, d, false) : style.get();
}

bool has_valid_style(view& v, const element* el) { return el && !is_null(el->style.get()); }

bool styles_are_different(const style* a, const style* b) { return a != b && (!a || !b || *a != *b); }

style* element::determine_style(view& v, document* d, bool notify, bool no_share) {
    tool::handle<element> self(this);
    if (flags & STRAYING) return null_style();
    flags |= DETERMINING_STYLE;
    if (!(flags & KEEP_STATE)) check_states();
    if (element* p = parent.ptr()) {
        document* pd = is_document() ? p->doc() : d;
        p->get_style(v, pd);
        if (!is_null(cascaded_style.get())) {
            flags &= ~DETERMINING_STYLE;
            return cascaded_style.get();
        }
        if (p->state & STATE_LTR)
            state = (state | STATE_LTR) & ~STATE_RTL;
        else if (p->state & STATE_RTL)
            state = (state | STATE_RTL) & ~STATE_LTR;
        if (p->state & STATE_CONTENT_EDITABLE)
            state = (state | STATE_CONTENT_EDITABLE) & ~STATE_CONTENT_NON_EDITABLE;
    }
    uint64_t before = state;
    html::style* shared = no_share ? nullptr : get_similar_style(v);
    if (shared) {
        cascaded_style = shared;
        style = shared;
    } else {
        if (!d) {
            flags &= ~DETERMINING_STYLE;
            return style.get();
        }
        resolve_style(v, d);
    }
    if (d && d->is_detached_element()) {
        style = cascaded_style;
        flags &= ~DETERMINING_STYLE;
        return cascaded_style.get();
    }
    const html::style& prev = previous_style ? *previous_style : *null_style();
    const html::style& now = *cascaded_style;
    bool kind_change = false;
    if (code_of(prev.display) != code_of(now.display)) {
        drop_layout(nullptr);
        kind_change = true;
    }
    if (flows_differ(prev, now)) {
        drop_layout(nullptr);
        kind_change = true;
    }
    if (style && ((style->is_displayed() && !(style->visibility.is_defined() &&
                                              (style->visibility.raw() == rect_style::VISIBILITY_COLLAPSE ||
                                               style->visibility.raw() == rect_style::VISIBILITY_NONE))) ||
                  (state & STATE_POPUP)))
        style->fetch_images(v, d);
    if (generated) set_style_generated_content(v, cascaded_style.get());
    if (notify && (kind_change || ((before ^ state) & STATE_INCOMPLETE) ||
                   (cascaded_style != previous_style && styles_are_different(previous_style.get(), cascaded_style.get()))))
        on_style_changed(v, d);
    flags &= ~DETERMINING_STYLE;
    return cascaded_style.get();
}

element* element::similar_neighbour(element* child) { return kind->similar_neighbour(*this, child); }

style* element::get_similar_style(view& v) {
    element* p = parent.ptr();
    if (!p || tag_id() == 0 || (flags & ANONYMOUS)) return nullptr;
    // An id that some selector names sets the element apart from every
    // sibling; any other id leaves matching as it is, and the element may
    // share with a sibling whose id is as untested (rows made with ids).
    document* ids_of = nullptr;
    if (int at = atts.find(ATTR_ID); at >= 0) {
        document* d = doc();
        if (!id_untested(d, atts.at(at).value.chars())) return nullptr;
        ids_of = d;
    }
    element* sib = p->similar_neighbour(this);
    if (!sib) return nullptr;
    if (html::style* st = style_shared_with(*sib, ids_of)) return st;
    // Lists cycle through a few kinds of item (odd and even rows, read and
    // unread, the kinds of a feed): a few earlier siblings are tried too,
    // which spares most items a cascade of their own.
    constexpr int EARLIER_SIBLINGS = 16;
    int tried = 0;
    for (element* e = p->prev_child(sib); e && tried < EARLIER_SIBLINGS; e = p->prev_child(e), ++tried)
        if (html::style* st = style_shared_with(*e, ids_of)) return st;
    // Siblings matched by their place, where the layout looks for a style
    // among the siblings before (a table row looks in the row above).
    if ((p->flags & POSITIONED_CHILDREN) && sib == p->prev_child(this)) return style_shared_by_place(*p, ids_of);
    return nullptr;
}

style* element::style_shared_by_place(element& p, document* ids_of) {
    placed_styles* h = placed_styles_of(p);
    if (!h) return nullptr;
    // The latest first: a long list asks the entry of its last kind of line.
    for (int k = 1; k <= placed_styles::SIZE; ++k) {
        placed_styles::entry& e = h->entries[(h->next + placed_styles::SIZE - k) % placed_styles::SIZE];
        element* from = e.from.ptr();
        // The entry holds while its child keeps the style it was cascaded:
        // a change of place that may change the answers drops that style.
        if (!from || from == this || from->parent.ptr() != &p || from->style != e.cascaded) continue;
        html::style* st = style_shared_with(*from, ids_of, true);
        if (!st || !place_record::holds_for(this, e.answers.items())) continue;
        state_dependencies |= e.state_dependencies;
        return st;
    }
    return nullptr;
}

style* element::style_shared_with(element& other, document* ids_of, bool placed_too) {
    element* sib = &other;
    if (sib == this || sib->tag_id() != tag_id() || sib->layout_kind() != layout_kind()) return nullptr;
    html::style* st = sib->style.get();
    if (is_null(st)) return nullptr;
    if (animations || sib->animations) return nullptr;
    // note: a styled sibling is ready and this element not yet; readiness
    // is no selector state, so it does not keep them apart.
    if (((state ^ sib->state) & ~STATE_READY) || ((sib->flags & FAST_MATCH_DISABLED) && !placed_too)) return nullptr;
    if (behavior || sib->behavior) return nullptr;
    if (!same_inline_rules(*this, *sib)) return nullptr;
    if (atts.version && sib->atts.version && atts.version != sib->atts.version) return nullptr;
    if (atts.size() != sib->atts.size()) return nullptr;
    const attribute_bag::item* their_id = nullptr; // where only the ids differ
    auto plain_id = [](const attribute_bag::item& it) { return symbol_id(it.name) == ATTR_ID && it.spelling.is_empty(); };
    for (int i = 0; i < atts.size(); ++i) {
        const attribute_bag::item &mine = atts.items[i], &theirs = sib->atts.items[i];
        if (!(mine != theirs)) continue;
        if (!ids_of || !plain_id(mine) || !plain_id(theirs)) return nullptr;
        their_id = &theirs;
    }
    if (st->private_flag) return nullptr;
    // The states read from the tree (:empty, children, focusable...) are no
    // stored bits: those the sibling's rules tested must answer alike here,
    // and this element depends on them as the sibling does.
    if (const uint64_t tested = sib->state_dependencies)
        if ((get_state() ^ sib->get_state()) & tested) return nullptr;
    const style_set_holder* a = forced_style_set();
    const style_set_holder* b = sib->forced_style_set();
    if (a != b && !(a && b && a->bag == b->bag)) return nullptr;
    // Named and forced sets have selectors of their own, which the check of
    // the ids does not ask. Asked last: it looks the id up in two indexes.
    if (their_id && (a || b || !st->style_set.is_empty() || !id_untested(ids_of, their_id->value.chars())))
        return nullptr;
    state_dependencies |= sib->state_dependencies;
    return st;
}

style* element::get_base_style(view& v) {
    if (element* p = parent.ptr()) return p->get_style(v, nullptr);
    return v.get_default_style();
}

tool::handle<style> element::get_style_list(view& v, document* d, style_list& list) {
    tool::handle<html::style> base(get_base_style(v));
    list.push(base.get(), 3);
    if (base->private_flag) list.private_ = 1;
    list.style_set_base = tool::string();
    style_prop_list* defaults = tag::intrinsic_style(tag_id(), d && d->is_svg_root());
    if (defaults && (!defaults->declarations.is_empty() || !defaults->important_declarations.is_empty()))
        list.push(defaults, 127);
    if (defaults) defaults->get_style_set_base(list.style_set_base);
    if (is_detached_element()) return base;

    if (tool::handle<style_prop_list> presentational = apply_attributes(v, d))
        if (!presentational->declarations.is_empty() || !presentational->important_declarations.is_empty())
            list.push(presentational.get(), 127);

    style_bag* stock = application::stock_styles();
    if (stock) stock->rules_for(this, d, list);
    tool::string stock_set = list.style_set;

    style_list doc_list;
    doc_list.style_set = list.style_set;
    style_bag* bag = d ? d->get_style_bag() : nullptr;
    const style_set_holder* forced = forced_style_set();
    if (bag && forced && !forced->flag) bag->forced_style_set_rules_for(this, d, forced, doc_list);
    if (bag && base->content_isolate.raw() != 1) bag->rules_for(this, d, doc_list);
    if (bag && !doc_list.style_set.is_empty()) bag->style_set_rules_for(this, doc_list, doc_list.style_set);
    if (doc_list.appearance == 0x80000000u || doc_list.appearance == 0)
        doc_list.appearance = unsigned(code_of(base->appearance));
    if (stock && !stock_set.is_empty() && stock_set == doc_list.style_set &&
        !(bag && bag->get_named_set(stock_set.chars()))) {
        const tool::string& name =
            doc_list.appearance == 1 && !list.style_set_base.is_empty() ? list.style_set_base : stock_set;
        stock->style_set_rules_for(this, list, name);
    }
    if (bag && forced && forced->flag) bag->forced_style_set_rules_for(this, d, forced, doc_list);
    append_list(list, doc_list);
    if (d && d->styles_enabled) cloack_style_attribute();
    if (inline_rules) list.push(inline_rules.get(), 127);
    if (doc_list.appearance == 1 && !doc_list.style_set.is_empty()) list.reset_appearance = 1;
    return base;
}

void element::resolve_style(view& v, document* d) {
    cascades.fetch_add(1, std::memory_order_relaxed);
    style_list list;
    place_record asked(this);
    tool::handle<html::style> base = get_style_list(v, d, list);
    tool::handle<html::style> st(html::style::create());
    st->private_flag = 0;
    element_context ctx(&v, this, st.get());
    int var_count = own_vars().size();
    for (const style_list::item& it : list.items) var_count += it.bag->variable_count();
    st->variables.reserve(var_count); // one block for the inherited and the declared
    for (const style_list::item& it : list.items) it.bag->apply_variables(ctx, *st);
    if (rare && rare->vars) st->variables.merge(*rare->vars);
    for (const style_list::item& it : list.items) it.bag->apply_to(ctx, *st, it.parts, false);
    if (list.important_count)
        for (const style_list::item& it : list.items) it.bag->apply_to(ctx, *st, it.parts, true);
    st->dependency_flags |= list.pseudo_elements;
    fixup_style(v, d, *st);
    if (list.reset_appearance) st->appearance = code_v();
    st->resolve(v, this, *base);
    // An element's own declarations need no private record: a style equal
    // to another one is the pool's single copy, and whoever changes an
    // element's style in place copies it first (apply_a_style, animations).
    if (st->private_flag || list.private_) {
        st->private_flag = 1;
        cascaded_style = st;
    } else if (stays_unpooled(*st)) {
        cascaded_style = st;
    } else {
        cascaded_style = intern_style(d ? d->get_style_bag() : nullptr, st.get());
    }
    animation* changing = nullptr;
    for (animation* a = animations.get(); a; a = a->next.get())
        if (a->animates_style()) {
            changing = a;
            break;
        }
    if (!changing) {
        style = cascaded_style;
        element* p = parent.ptr();
        if (p && !asked.answers.is_empty() && asked.replayable && !stays_unpooled(*cascaded_style) && tag_id() &&
            !(flags & ANONYMOUS) && !pseudo_element_tag())
            remember_placed_style(*p, *this, asked);
        return;
    }
    if (!style || is_null(style.get()) || !style->private_flag || style == cascaded_style)
        style = html::style::create(cascaded_style.get());
    else
        *style = *cascaded_style;
    style->refreshed_flag = 1;
    animations->update_style(v, this, *style);
}

void element::fixup_style(view& v, document* d, html::style& st) {
    switch (tag_id()) {
    case tag::HTML: {
        element* p = parent.ptr();
        const html::style* ps = p ? p->style.get() : nullptr;
        if (st.overflow_x.is_undefined() && st.overflow_y.is_undefined() &&
            (!ps || (ps->overflow_x.is_undefined() && ps->overflow_y.is_undefined()))) {
            st.overflow_x = OVERFLOW_AUTO;
            st.overflow_y = OVERFLOW_AUTO;
        }
        break;
    }
    case tag::TABLE: block_becomes(st.display, display_code::TABLE); break;
    case tag::TD: block_becomes(st.display, display_code::TABLE_CELL); break;
    case tag::TBODY:
        st.overflow_x = OVERFLOW_NONE;
        block_becomes(st.display, display_code::TABLE_BODY);
        break;
    case tag::THEAD:
    case tag::TFOOT: block_becomes(st.display, display_code::TABLE_BODY); break;
    case tag::TR: block_becomes(st.display, display_code::TABLE_ROW); break;
    case tag::P:
    case tag::TEXT:
    case tag::MARKER: // a list marker lays out as text whatever its style says
        st.flow.code = LAYOUT_TEXT_BLOCK;
        st.flow.tmpl = nullptr;
        break;
    case tag::UL:
    case tag::OL:
    case tag::DIR:
    case tag::MENU:
    case tag::DD:
        if (st.direction.raw() == DIRECTION_RTL && st.padding[2].is_undefined() && ((st.mapping.word >> 3) & 7) == 0)
            std::swap(st.padding[0], st.padding[2]);
        break;
    default: break;
    }
    apply_mapping(st);
    if (st.border_collapse.raw() == 1) {
        st.border_spacing_x = size_v(0, size_v::PPX);
        st.border_spacing_y = size_v(0, size_v::PPX);
    }
    for (int side : {0, 2})
        if (st.margin[side].is_auto()) st.margin[side] = size_v(10, size_v::SP);
}

void element::resolve_styles(view& v) {
    get_style(v, nullptr);
    if (flags & CHILD_STYLES_RESOLVED) return;
    // Set first: a child whose style is cleared during the walk clears it
    // again. Only children that name the element as their parent report
    // that (an anonymous paragraph lists its parent's nodes).
    const element* one = unstyled_child;
    const int at = unstyled_place;
    const bool tail = unstyled_tail;
    unstyled_child = nullptr;
    flags |= CHILD_STYLES_RESOLVED;
    // One child lost its style since the last walk (a new paragraph), or
    // one and the children appended after it: where it still stands where
    // it was, the walk starts there.
    if (one && at >= 0 && at < children.size() && children[at].get() == one) {
        bool own = true;
        for (int i = at; i < (tail ? children.size() : at + 1); ++i) {
            node* n = children[i].get();
            if (!n->is_element()) continue;
            element* c = static_cast<element*>(n);
            if (c->parent.ptr() != this) own = false;
            if (is_null(c->style.get())) c->resolve_styles(v);
        }
        if (!own) flags &= ~CHILD_STYLES_RESOLVED;
        return;
    }
    bool own = true;
    // By place rather than through next_child(): every check of a layout
    // comes here, over every child of a long document. Resolving may change
    // the list, so its size is read at each step.
    for (int i = 0; i < children.size(); ++i) {
        node* n = children[i].get();
        if (!n->is_element()) continue;
        element* c = static_cast<element*>(n);
        if (c->parent.ptr() != this) own = false;
        if (!is_null(c->style.get())) continue;
        c->resolve_styles(v);
        // A huge tree holds the window while it is styled: once the user
        // wants out (a close, a signal), the rest waits for a later walk.
        if (long_work_cut(&v)) {
            flags &= ~CHILD_STYLES_RESOLVED;
            return;
        }
    }
    // The anonymous paragraphs layout made around runs of inline content are
    // none of the children, and their styles went with the element's: a
    // paragraph left without one is not laid out (a frame set's splitter
    // drops the styles of its frames and lays them out at once).
    if (const block::layout_data* bd = block::data_of(*this))
        for (const tool::handle<element>& c : bd->children)
            if (c->is_anonymous_text() && c->parent.ptr() == this && is_null(c->style.get())) c->resolve_styles(v);
    if (!own) flags &= ~CHILD_STYLES_RESOLVED;
}

void element::reset_styles(view& v) {
    tool::handle<element> self(this);
    flags &= ~CHILD_TRANSFORMED;
    cascaded_style = null_style();
    style = null_style();
    // The generated parts take their styles from the element's (its
    // variables among them): they are resolved again, and placed again.
    if (generated) generated->clear_style();
    flags &= ~(MARKER_REPLACED | SHADE_REPLACED);
    child_style_cleared();
    html::style* st = determine_style(v, doc(), true, false);
    if (!st || !st->is_displayed()) return;
    if (st->visibility.is_defined() && st->visibility.raw() != 0) return;
    tool::array<tool::handle<element>> kids;
    for (element* c = first_element(); c; c = next_child(c)) kids.push(c);
    for (const tool::handle<element>& c : kids) {
        const html::style* cs = c->style.get();
        if (is_null(cs) || !cs->is_displayed() || code_of(cs->visibility) == rect_style::VISIBILITY_NONE) continue;
        c->drop_styles(&v);
        c->resolve_styles(v);
    }
}

void element::clear_style() {
    if (forced_set && forced_set->owner != this) forced_set = nullptr;
    if (generated) generated->clear_style();
    if (behavior) behavior->clear_styling();
    // The bars take their parts' styles from a set the element's style
    // names: they are looked up again with the new style.
    if (layout) layout->scroll.clear_styling();
    if (rare) rare->theme = tool::ustring(); // the language stays
    // Matched again, the tests of what follows set it again where they may
    // still change.
    flags &= ~(ANCESTRY_VALID | STYLE_CLEARED_AUX | END_DEPENDENT);
    if (flags & DETERMINING_STYLE) return;
    style = null_style();
    cascaded_style = null_style();
    child_style_cleared();
}

void element::drop_style(view* v) {
    if (!v) {
        clear_style();
        return;
    }
    v->refresh(this, recti());
    drop_styles(v);
}

void element::drop_style_and_state(view* v) {
    flags &= ~CHILD_TRANSFORMED;
    clear_style();
    if (!v) return;
    if ((state & STATE_HOVER) && v->hover_element.ptr() == this) {
        v->hover_element = parent.ptr();
        state &= ~STATE_HOVER;
    }
    if ((state & STATE_FOCUS) && v->focus_element.ptr() == this) {
        v->post_set_focus(parent.ptr(), 0, false);
        state &= ~STATE_FOCUS;
    }
    if (v->capture_element.ptr() == this) {
        v->capture_element.reset();
        v->capture_strict = false;
    }
}

void element::drop_styles_and_states(view* v, bool deep) {
    if (!deep && is_null(style.get())) return;
    tool::handle<element> self(this);
    tool::array<tool::handle<element>> kids;
    collect_ui_children(kids);
    for (const tool::handle<element>& c : kids) c->drop_styles_and_states(v, deep);
    drop_style_and_state(v);
}

void element::drop_positioned(view* v) {
    layout->zctx.request_replace();
    if (v) v->refresh(this, recti());
}

tool::handle<style> element::resolve_style_for_mark(view& v, char_mark_t mark) {
    document* d = doc();
    style_list list;
    get_style_list(v, d, list);
    tool::handle<html::style> st(html::style::create());
    st->private_flag = 0;
    const html::style* from = is_null(cascaded_style.get()) ? get_style(v, d) : cascaded_style.get();
    st->char_style::inherit(from);
    element_context ctx(&v, this, st.get());
    for (const style_list::item& it : list.char_mark_rules) it.bag->apply_char_mark_styles_to(ctx, *st, it.parts, mark);
    st->resolve(v, this, *style);
    if (inline_rules || list.private_) {
        st->private_flag = 1;
        return st;
    }
    if (stays_unpooled(*st)) return st;
    return intern_style(d ? d->get_style_bag() : nullptr, st.get());
}

tool::value element::get_style_const(view& v, tool::chars name) {
    document* d = doc();
    if (!d) return tool::value();
    html::style* st = get_style(v, d);
    if (st->style_set.is_empty()) return d->get_style_bag() ? d->get_style_bag()->get_const(name) : tool::value();
    style_bag* set = d->get_named_style_set(st->style_set.chars());
    return set ? set->get_const(name) : tool::value();
}

void element::get_applied_styles(view& v, style_def_callback& cb) {
    document* d = doc();
    if (!d) return;
    style_list list;
    get_style_list(v, d, list);
    for (int i = 1; i < list.items.size(); ++i) {
        style_prop_bag* bag = list.items[i].bag.get();
        if (bag->is_style_def())
            cb.on_rule(static_cast<style_def*>(bag));
        else if (bag->is_style_prop_map())
            cb.on_map(static_cast<style_prop_map*>(bag));
        else if (bag->is_style_prop_list())
            cb.on_list(static_cast<style_prop_list*>(bag));
    }
}

const style_set_holder* element::forced_style_set() const {
    element* self = const_cast<element*>(this);
    if (!forced_set) {
        if (element* p = parent.ptr())
            if (const style_set_holder* h = p->forced_style_set()) {
                self->forced_set = const_cast<style_set_holder*>(h);
                return h;
            }
        self->forced_set = none_holder();
        return nullptr;
    }
    return forced_set.get() == none_holder() ? nullptr : forced_set.get();
}

bool element::forced_style_set(const tool::string& url, const tool::string& name, bool after) {
    tool::handle<style_set_holder> h(new style_set_holder());
    h->url = url;
    h->name = name;
    h->flag = after ? 1 : 0;
    h->owner = this;
    forced_set = h;
    return after;
}

} // namespace html
