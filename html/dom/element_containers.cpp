// Style-driven questions layout and painting ask of the element model: which
// ancestor collects floats or contains positioned elements, whether the
// element and its ancestors are visible, take space or are drawable, and the
// inherited language and theme.
#include "html/css/style.h"
#include "html/dom/document.h"
#include "html/dom/element_geometry.h"
#include "html/dom/element_geometry_util.h"
#include "html/dom/tag.h"
#include "html/view/view.h"

namespace html {

using namespace geometry;

namespace {


bool shown_as_popup(const element& el) { return (el.state & element::STATE_POPUP) != 0; }

bool above_visible(const code_v& o) { return o.is_defined() && o.raw() > OVERFLOW_VISIBLE; }

// A positioned element (above static) or one with a transform, a clipping or
// scrolling overflow, a root or a document, or a popup.
bool abs_pos_container(const element& el, bool z_index_needed) {
    const style& s = *el.style;
    int p = s.position.val(style::POSITION_STATIC);
    if (p > style::POSITION_STATIC && (!z_index_needed || s.z_index.is_defined())) return true;
    if (s.transforms) return true;
    if (above_visible(s.overflow_x) || above_visible(s.overflow_y)) return true;
    if (!el.owner_or_parent() || el.is_document()) return true;
    return shown_as_popup(el);
}

// The visibility tests on one element's own style.
bool style_visible(const element& el) {
    const style& s = *el.style;
    return s.is_displayed() && s.visibility.val(0) == 0;
}
bool style_takes_space(const element& el) {
    const style& s = *el.style;
    return s.is_displayed() && s.visibility.val(0) != rect_style::VISIBILITY_NONE;
}
bool style_drawable(const element& el) {
    return style_visible(el) && !(el.style->opacity.val() == 0);
}

// The walk shared by is_visible, takes_space and is_drawable.
template <typename F>
bool chain_holds(view& v, const element* e, const element* stop, F holds, const element* also_stop = nullptr) {
    for (; e; e = e->owner_or_parent()) {
        if (e == stop || e == also_stop || shown_as_popup(*e)) return true;
        const_cast<element*>(e)->get_style(v); // resolved on the way up
        if (!holds(*e)) return false;
    }
    return true;
}

// get_lang and get_theme: the cache, the own attribute lower-cased, a
// popup's anchor, else the owner or parent. Non-empty answers are cached in
// elements that have child elements (their descendants ask through them) or
// a record already: a leaf asks its parent in one step, and the many leaves
// of a page make no record only to hold the page's language.
template <typename Up>
tool::ustring inherited(const element& el, tool::ustring element_rare::*cache, unsigned attr, Up up) {
    if (el.rare && !((*el.rare).*cache).is_empty()) return (*el.rare).*cache;
    auto keep = [&](const tool::ustring& r) {
        if (el.rare || el.first_element()) const_cast<element&>(el).rare_for_write().*cache = r;
    };
    tool::ustring own;
    if (el.atts.get(attr, own)) {
        own.to_lower();
        if (!own.is_empty()) {
            keep(own);
            return own;
        }
    }
    const element* from = nullptr;
    if (shown_as_popup(el)) {
        view* v = el.pview();
        if (!v) return {};
        from = v->popup_anchor(const_cast<element*>(&el));
    } else {
        from = el.owner_or_parent();
    }
    if (!from) return {};
    tool::ustring r = up(*from);
    if (!r.is_empty()) keep(r);
    return r;
}

// Lists el in the stacking context of its container unless it is listed
// there already; a container without layout data of its own lists it once
// it is laid out.
void list_in(view& v, element* container, const element& el) {
    if (!container || container == &el || !has_layout(*container)) return;
    if (!container->layout->zctx.lists(&el)) container->layout->zctx.push(v, container, const_cast<element*>(&el));
}

} // namespace

element* element::floats_parent(view& v) const {
    for (element* p = owner_or_parent(); p; p = p->owner_or_parent())
        if (p->is_floats_container(v)) return p;
    return doc();
}

bool element::is_floats_container(view& v) const {
    unsigned t = tag_id();
    if (t == tag::HTML || t == tag::BODY || t == tag::FIELDSET || t == tag::FRAGMENT) return true;
    const html::style& s = *style;
    if (above_visible(s.overflow_x) || above_visible(s.overflow_y)) return true;
    if (is_floated(v) || s.display.val(0) == DISPLAY_INLINE_BLOCK || shown_as_popup(*this) ||
        s.position.val(style::POSITION_STATIC) > style::POSITION_STATIC || is_table_cell())
        return true;
    element* p = owner_or_parent();
    if (!p) return false;
    LAYOUT_KIND k = p->layout_kind();
    return k != LAYOUT_NONE && k != LAYOUT_BLOCK && k != LAYOUT_TEXT_BLOCK;
}

bool element::is_abs_pos_container(view& v) const { return abs_pos_container(*this, false); }

bool element::is_abs_pos_root_container(view& v) const { return abs_pos_container(*this, true); }

element* element::abs_pos_parent(view& v) const {
    if (element* z = z_owner()) return z;
    element* found = find_abs_pos_container(v);
    list_in(v, found, *this);
    return found;
}

element* element::find_abs_pos_container(view& v) const {
    if (is_detached()) return view_root(*this);
    if (style->position == style::POSITION_FIXED) return doc();
    for (element* p = owner_or_parent(); p; p = p->owner_or_parent())
        if (p->is_abs_pos_container(v)) return p;
    return doc();
}

element* element::check_positioned_containment(view& v) const {
    element* p = abs_pos_parent(v);
    list_in(v, p, *this);
    return z_owner();
}

int element::get_list_index() const {
    const element* p = parent.ptr();
    if (!p) return 0;
    int n = p->atts.get_int(ATTR_START, 1) - 1;
    const int type = style->list_style_type.val(0);
    for (const element* e = this; e; e = e->prev_sibling_element()) {
        const html::style& s = *e->style;
        if (s.display.val(0) != DISPLAY_LIST_ITEM || s.list_style_type.val(0) != type) break;
        if (int value = e->atts.get_int(ATTR_VALUE, 0)) return n + value;
        ++n;
    }
    return n;
}

bool element::is_visible(view& v, const element* stop) const {
    return chain_holds(v, this, stop, style_visible);
}

bool element::takes_space(view& v, const element* stop) const {
    return chain_holds(v, this, stop, style_takes_space);
}

bool element::is_drawable(view& v, const element* stop) const {
    // The element being drawn is drawable: what it draws inside needs no
    // more of its ancestors.
    return chain_holds(v, this, stop, style_drawable, drawing_element);
}

tool::ustring element::get_lang() const {
    return inherited(*this, &element_rare::lang, ATTR_LANG, [](const element& e) { return e.get_lang(); });
}

tool::ustring element::get_theme() const {
    return inherited(*this, &element_rare::theme, ATTR_THEME, [](const element& e) { return e.get_theme(); });
}

} // namespace html
