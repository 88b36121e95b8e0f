// Accessibility queries: the interface through which an accessibility bridge
// reads the document. Behaviors answer first where they know better; the
// element's attributes and tree are the fallback.
#include "html/behaviors/ctl.h"
#include "html/dom/a11y_names.h"
#include "html/dom/element.h"
#include "html/dom/tag.h"
#include "html/view/event.h"
#include "html/view/view.h"

namespace html {

namespace {

// Answers an accessibility bridge about one element: its neighbours, children, hit target, state,
// focus, name, description and value. Queries a behavior may answer go through each_behavior,
// which ends at the first one returning true. Name, description and live setting start from aria
// attributes or the style variables of the same name. a11y_is_visible filters the children handed
// out, and a11y_is_atomic decides which owner stands for a hit inside it.
constexpr int BEHAVIOR_DEFAULT_ACTION = 146;
constexpr int CTL_BUTTON = 26;
constexpr int CTL_LABEL = 38;

// The text the element shows, trimmed of white space at both ends.
tool::ustring trimmed_ui_text(view& v, const element& el) {
    tool::array<char16_t> text;
    el.get_ui_text(v, text);
    return tool::ustring(trim_white(text.items()));
}

// An attribute (or the style variable of its name) with a non-empty value.
bool attr_text(const element& el, const char* name, tool::ustring& out) {
    // An attribute that is present but empty still wins over the style variable, so an empty
    // aria-label gives false even where a variable of that name has text.
    return el.get_attr_or_var(tool::chars(name), out) && !out.chars().is_empty();
}

} // namespace

tool::handle<element> element::a11y_navigate(NAVDIR dir) {
    // Relies on the arrow directions being adjacent in NAVDIR, from up to right. An arrow works
    // only along the parent's flow: left inside a vertical block container gives null, while
    // previous and next skip this test.
    if (dir >= NAVDIR_UP && dir <= NAVDIR_RIGHT) {
        element* p = parent.ptr();
        if (!p) return nullptr;
        bool vertical = dir == NAVDIR_UP || dir == NAVDIR_DOWN;
        if (vertical ? !p->is_block_container() : !p->is_row_flow()) return nullptr;
    }
    switch (dir) {
    case NAVDIR_UP:
    case NAVDIR_LEFT:
    case NAVDIR_PREVIOUS:
        return prev_ui_element();
    case NAVDIR_DOWN:
    case NAVDIR_RIGHT:
    case NAVDIR_NEXT:
        return next_ui_element();
    case NAVDIR_FIRSTCHILD:
        return first_ui_element();
    case NAVDIR_LASTCHILD:
        return last_ui_element();
    }
    return nullptr;
}

bool element::a11y_get_children(tool::array<tool::handle<node>>& out) {
    // False means a behavior supplied the list; true means the tree walk below did.
    if (each_behavior([&](ctl* c) { return c->a11y_get_children(this, out); })) return false;
    for (const tool::handle<node>& c : children) {
        if (c->is_text()) {
            if (!c->is_space()) out.push(c);
        } else if (c->is_element()) {
            element* e = static_cast<element*>(c.get());
            if (view* v = e->pview(); v && e->a11y_is_visible(*v)) out.push(c);
        }
    }
    return true;
}

tool::handle<element> element::a11y_find_element(view& v, pointi p) {
    element* hit = find_element(v, p, FIND_INPUT, true);
    if (!hit) return nullptr;
    if (hit == this) return hit;
    element* b = hit->is_block_element(v) ? hit : hit->nearest_block(v);
    if (!b) b = hit;
    // Climbs from the block's owner, not the block itself. The nearest atomic owner replaces the
    // block, but a popup ends the climb first, so nothing outside a popup, nor the popup itself,
    // is returned for a hit within it.
    for (element* e = b->ui_owner(v); e; e = e->ui_owner(v)) {
        if (e->state & STATE_POPUP) return b;
        if (e->a11y_is_atomic(v)) return e;
    }
    return b;
}

bool element::a11y_is_atomic(view& v) {
    return each_behavior([&](ctl* c) { return c->a11y_is_atomic(v, this); });
}

bool element::a11y_get_state(view& v, ui_state& st) {
    st = get_state();
    // The element's own state is filled in first, so behaviors only adjust it; their answer does
    // not change the result.
    each_behavior([&](ctl* c) { return c->a11y_get_state(v, this, st); });
    return true;
}

tool::handle<element> element::a11y_get_focus(view& v) {
    tool::handle<element> focus;
    if (each_behavior([&](ctl* c) { return c->a11y_get_focus(v, this, focus); })) return focus;
    return (state & STATE_FOCUS) ? tool::handle<element>(this) : nullptr;
}

bool element::a11y_do_default_action(view& v) {
    event_behavior evt(this, this, BEHAVIOR_DEFAULT_ACTION, 0);
    return v.send_behavior_event(evt);
}

bool element::a11y_get_name(view& v, tool::ustring& out) {
    if (attr_text(*this, "aria-label", out)) return true;
    tool::ustring ids;
    // Once aria-labelledby is present its ids decide alone: if they yield no text, the label
    // lookups below are not tried.
    if (get_attr_or_var(tool::chars("aria-labelledby"), ids)) return text_of_ids(v, *this, ids.chars(), out);
    int type = ctl_type(v);
    if (type < 2) return false;
    if (type == CTL_BUTTON || tag_id() == tag::BUTTON) {
        out = trimmed_ui_text(v, *this);
        return true;
    }
    tool::ustring id;
    if (atts.get(ATTR_ID, id) && !id.chars().is_empty()) {
        element* label = find_for_id(id.chars());
        // An element with an id never falls back to an enclosing label.
        if (!label) return false;
        out = trimmed_ui_text(v, *label);
        return true;
    }
    element* p = parent.ptr();
    if (!p || p->ctl_type(v) != CTL_LABEL) return false;
    out = trimmed_ui_text(v, *p);
    return true;
}

bool element::a11y_get_desc(view& v, tool::ustring& out) {
    if (attr_text(*this, "aria-description", out)) return true;
    tool::ustring ids;
    if (get_attr_or_var(tool::chars("aria-describedby"), ids)) return text_of_ids(v, *this, ids.chars(), out);
    return false;
}

bool element::a11y_get_value(view& v, tool::ustring& out) {
    return each_behavior([&](ctl* c) { return c->a11y_get_value(v, this, out); });
}

bool element::a11y_is_visible(view& v) {
    if (is_it_visible(&v)) return true;
    // Menus and popups count as visible even while closed, so the bridge can list them.
    return tag_id() == tag::MENU || tag_id() == tag::POPUP;
}

int element::get_a11y_live(view& v) const {
    tool::ustring live;
    if (!get_attr_or_var(tool::chars("aria-live"), live)) return 0;
    // The match is exact: "Polite" counts as 0, like a missing setting.
    if (live.chars() == tool::wchars(u"polite")) return 1;
    if (live.chars() == tool::wchars(u"assertive")) return 2;
    return 0;
}

} // namespace html
