// Display tests on an element's computed style, atomic boxes, the disabled
// test and the control type.
#include "html/behaviors/ctl.h"
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/dom/tag.h"
#include "html/layout/layout_setup.h"

namespace html {

namespace {

// Answers yes/no questions about how an element takes part in layout, plus its control type and
// disabled state. The tests that take a view go through display(), which resolves the style before
// reading it, so later reads of style in the same test see current values. Tests without a view
// read the style as it was last computed. Float and out-of-flow status is weighed beside the
// display code, so an element can pass several tests at once.
constexpr int VISIBILITY_VISIBLE = 0;

// The computed display code, made current first when a view is at hand;
// -1 when unset.
int display(view* v, const element& el) {
    // The cast is needed because get_style updates the element; with a null view the stored style
    // is read as it stands.
    if (v) const_cast<element&>(el).get_style(*v);
    return el.style->display.val(-1);
}

// The parent edits its content: inline blocks and controls inside it act as units.
bool in_editable(const element& el) {
    const element* p = el.parent.ptr();
    return p && (p->state & element::STATE_CONTENT_EDITABLE);
}

} // namespace

bool element::is_block_element(view& v) const {
    int d = display(&v, *this);
    return d == display_code::BLOCK || d == display_code::LIST_ITEM || d == display_code::TABLE ||
           d == display_code::TABLE_CELL;
}

bool element::is_inline_block_element(view& v) const {
    int d = display(&v, *this);
    if (d == display_code::INLINE_BLOCK || d == display_code::INLINE_TABLE) return true;
    // Floated and out-of-flow elements count whatever their display, so a floated BLOCK passes
    // both this test and is_block_element.
    return float_side(v) != 0 || is_out_of_flow(&v);
}

bool element::is_table_element(view& v) const {
    int d = display(&v, *this);
    return d == display_code::TABLE || d == display_code::INLINE_TABLE;
}

bool element::is_inline_table_element(view& v) const { return display(&v, *this) == display_code::INLINE_TABLE; }

bool element::is_cell_element(view& v) const { return display(&v, *this) == display_code::TABLE_CELL; }

bool element::is_row_element(view& v) const {
    return display(&v, *this) == display_code::TABLE_ROW || is_table_row();
}

bool element::is_inline_span_element(view& v) const {
    return display(&v, *this) == display_code::INLINE && float_side(v) == 0 && !is_out_of_flow(&v);
}

bool element::is_inside_text_flow() const {
    const element* p = owner_or_parent();
    return p && p->is_text_block();
}

int element::get_tab_size() const { return style && style->tab_size.is_defined() ? style->tab_size.raw() : 8; }

recti element::rbox(view& v) const { return is_atomic_box() ? rendering_box(v) : node::rbox(v); }

bool element::is_box_element(view& v) const {
    int d = display(&v, *this);
    // Only visibility NONE drops the box here, while is_it_visible demands VISIBLE exactly.
    if (d > display_code::NONE && d != display_code::INLINE &&
        style->visibility.val(VISIBILITY_VISIBLE) != html::style::VISIBILITY_NONE)
        return true;
    return float_side(v) != 0 || is_out_of_flow(&v);
}

bool element::is_atomic_box() const {
    switch (tag_id()) {
    case tag::BR:
    case tag::BUTTON:
    case tag::SELECT:
    case tag::HR:
    case tag::IMG:
    case tag::IFRAME:
    case tag::FRAME:
    case tag::PICTURE:
    case tag::ICON:
        return true;
    default:
        break;
    }
    // Past the fixed tags, an element is atomic only as a direct child of an editable parent.
    if (!in_editable(*this)) return false;
    int d = style->display.val(-1);
    if ((d == display_code::INLINE_BLOCK || d == display_code::INLINE_TABLE) &&
        style->visibility.val(VISIBILITY_VISIBLE) != html::style::VISIBILITY_NONE)
        return true;
    return behavior.get() && behavior->is_atomic_box();
}

bool element::is_it_visible(view* v) const {
    // Popups count as visible before display or visibility is looked at.
    if (state & STATE_POPUP) return true;
    int d = display(v, *this);
    return d > display_code::NONE && style->visibility.val(VISIBILITY_VISIBLE) == VISIBILITY_VISIBLE;
}

bool element::is_disabled() const {
    if (state & STATE_DISABLED) return true;
    if (!in_editable(*this)) return false;
    int t = ctl_type();
    // Inside editable content most controls act as disabled. Types 0 (no control), 4, 33 and 34
    // fall outside the test, so a hidden input stays enabled.
    return t >= 2 && t <= 25 && t != 4;
}

int element::ctl_type() const {
    // The first behavior whose type is not 1 decides; role and type attributes matter only when
    // the chain yields none.
    for (ctl* c = behavior.get(); c; c = c->next.get()) {
        int t = c->get_type();
        if (t != 1) return t;
    }
    if (state & STATE_POPUP) {
        tool::ustring role;
        if (atts.get(ATTR_ROLE, role) && role.chars() == tool::wchars(u"tooltip")) return 33;
    }
    if (tag_id() == tag::INPUT || tag_id() == tag::WIDGET) {
        tool::ustring type;
        if (atts.get(ATTR_TYPE, type) && type.chars() == tool::wchars(u"hidden")) return 34;
    }
    return 0;
}

int element::ctl_type(view& v) {
    get_style(v);
    return ctl_type();
}

element* node::nearest_block(view& v) const {
    // Starts at the parent, so a block node never returns itself.
    for (element* e = parent.ptr(); e; e = e->parent.ptr())
        if (e->is_block_element(v)) return e;
    return nullptr;
}

} // namespace html
