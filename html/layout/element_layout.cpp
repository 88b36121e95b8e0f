// The element operations that layout relies on, with their default answers:
// layout links, positioning and display predicates, flex-weight sums and the
// search for the block formatting context.
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/dom/generated_content.h"
#include "html/dom/tag.h"
#include "html/layout/floats_ctx.h"
#include "html/layout/layout_data.h"
#include "html/layout/layout_setup.h"
#include "tool/value.h"

namespace html {

// Under LAYOUT_SETTING_UP or LAYOUT_LOCKED it returns before touching anything, so a call made at
// that time gets whatever style and layout exist. Otherwise styles are resolved first, and the
// layout is kept only if both set flags are on and its content is ready; failing any of these, it
// is dropped and built anew.
void element::check_layout(view& v) {
    if (flags & (LAYOUT_SETTING_UP | LAYOUT_LOCKED)) return;
    resolve_styles(v);
    if ((flags & LAYOUT_SET) && (flags & LAYOUT_SET_KIND) && layout->content_ready) return;
    // The handle keeps the element alive until the function ends, even if dropping or setting up
    // the layout releases another reference to it.
    tool::handle<element> hold(this);
    drop_layout(&v);
    setup_layout(v);
    flags |= LAYOUT_SET | LAYOUT_SET_KIND;
    // Setting up may drop the style again (an image that is ready at once
    // restyles itself): what measures the element next must read its own
    // style, not the empty one, or a floated image's margins count as 0.
    get_style(v);
}

void element::setup_layout(view& v) { html::setup_layout(v, *this); }

void element::clear_weak_link() { layout_parent_link.reset(); }

// Answers 0 for no float, 1 for left and 2 for right, already mirrored for right-to-left text:
// there a code of 1 becomes 3 - 1 = 2. Other codes pass unchanged, and a value that is not an enum
// counts as 0.
int element::float_side(view& v) const {
    const tool::value& f = style->float_;
    int code = f.type() == tool::value::T_ENUM ? int(f.units()) : 0;
    if (style->is_right_to_left() && (code == 1 || code == 2)) code = 3 - code;
    return code;
}

bool element::is_relative_layer() const {
    return style->position == html::style::POSITION_RELATIVE && style->z_index.is_defined();
}

// Relative positioning makes a layer only together with a z-index. The last comparison relies on
// the order of the POSITION constants: every value above POSITION_RELATIVE is a layer without
// further conditions.
bool element::is_positioned_layer(view& v) const {
    int p = style->position.val(html::style::POSITION_STATIC);
    if (p == html::style::POSITION_RELATIVE) return style->z_index.is_defined();
    return p > html::style::POSITION_RELATIVE;
}

bool element::is_fixed_positioned(view& v) const {
    return style->position == html::style::POSITION_FIXED;
}

bool element::has_anchored_position(view& v) const { return style->is_anchored(); }

bool element::takes_no_space() const {
    int vis = style->visibility;
    return !style->is_displayed() || vis == html::style::VISIBILITY_COLLAPSE ||
           vis == html::style::VISIBILITY_NONE;
}

// The bit first: the parent link is a weak one, a fetch more per element
// of a long list.
bool element::is_detached() const { return (flags & DETACHED_FROM_FLOW) && parent.ptr(); }

element* element::containing_table_cell() const {
    for (const element* e = this; e; e = e->parent.ptr())
        if (e->is_table_cell()) return const_cast<element*>(e);
    return nullptr;
}

// An element starts the search at itself, any other node at its parent. An element that is not
// displayed ends the search too, so callers can get one that is no container. When the chain runs
// out, the walk over parents answers the topmost element, while the walk over layout parents
// answers null.
element* node::layout_container(bool via_layout_parent) const {
    element* e = is_element() ? static_cast<element*>(const_cast<node*>(this))
                              : via_layout_parent ? layout_parent() : parent.ptr();
    while (e) {
        if (e->is_layout_container() || e->is_not_displayed()) return e;
        element* up = via_layout_parent ? e->layout_parent() : e->parent.ptr();
        if (!up) return via_layout_parent ? nullptr : e;
        e = up;
    }
    return nullptr;
}

int element::horizontal_weight(view& v) const { return horizontal_flex_weight(*style); }

int element::vertical_weight(view& v) const { return vertical_flex_weight(*style); }

// The search starts with the element itself and lays out each candidate before testing it, because
// the tests read its resolved style.
element* element::bfc_root(view& v) {
    for (element* e = this; e; e = e->parent.ptr()) {
        e->check_layout(v);
        // Atomic boxes are passed over even when they float or scroll, so the answer is then one
        // of their ancestors.
        if (e->is_atomic_box()) continue;
        const html::style& s = *e->style;
        if (e->is_table_cell() || e->is_detached() || e->is_floated(v) || e->is_document() ||
            e->is_body() || s.overflow_x.val() > 0 || s.overflow_y.val() > 0)
            return e;
    }
    return nullptr;
}

// The order is before, the element's own children, after, marker, shade. last_ui_element walks the
// same order backwards, so a change to one has to be made in both.
element* element::first_ui_element() const {
    if (generated && generated->before) return generated->before.get();
    if (element* e = first_element()) return e;
    if (!generated) return nullptr;
    for (element* e : {generated->after.get(), generated->marker.get(), generated->shade.get()})
        if (e) return e;
    return nullptr;
}

element* element::last_ui_element() const {
    if (generated)
        for (element* e : {generated->shade.get(), generated->marker.get(), generated->after.get()})
            if (e) return e;
    if (element* e = last_element()) return e;
    return generated ? generated->before.get() : nullptr;
}

// Siblings come from the parent's layout, not from the DOM. The parent's layout pointer is read
// without a test, so it has to be set up before this is called.
element* element::next_ui_element() const {
    element* p = owner_or_parent();
    return p ? p->layout->next_child(this) : nullptr;
}

element* element::prev_ui_element() const {
    element* p = owner_or_parent();
    return p ? p->layout->previous_child(this) : nullptr;
}

// Builds a form such as div#main.wide. Empty attributes add nothing, and a class list goes in
// whole, so two classes stay separated by their space.
tool::string element::debug_signature() const {
    tool::string s = tag::symbol_name(tag);
    tool::ustring a;
    if (atts.get(ATTR_ID, a) && a.length()) {
        s += '#';
        s += tool::string(a);
    }
    if (atts.get(ATTR_CLASS, a) && a.length()) {
        s += '.';
        s += tool::string(a);
    }
    return s;
}

// The topmost element and a popup are answered as they are, measured or not. Anything in between
// must have a valid layout with both width and height above 0, so an empty box hands the question
// on to its parent.
element* element::nearest_known_box() {
    for (element* e = this; e; e = e->parent_element()) {
        if (!e->parent_element() || (e->state & STATE_POPUP)) return e;
        if ((e->flags & LAYOUT_SET) && e->layout && e->is_layout_valid() && e->layout->width > 0 &&
            e->layout->height > 0)
            return e;
    }
    return nullptr;
}

} // namespace html
