/*
 * Opens and closes list items and details elements by switching the EXPANDED, COLLAPSED and
 * CURRENT state bits, which are the only record of what is open. For the lists, mouse and arrow
 * key input is first reduced to one child item and then goes to the virtual expand_item, where the
 * two list kinds differ. A details element instead follows its attribute and the button clicks of
 * its summary. Attaching and attribute changes set the state silently, while changes by the user
 * also post an event.
 */
#include "html/behaviors/lists.h"
#include "gool/name.h"
#include "html/behaviors/families.h"
#include "html/dom/element.h"
#include "html/dom/selector_context.h"
#include "html/dom/tag.h"
#include "html/view/event.h"
#include "html/view/view.h"
#include "html/view/key_names.h"

namespace html::behavior {

tool::handle<expandable_ctl_factory> _expandable_ctl_factory;
tool::handle<collapsible_ctl_factory> _collapsible_ctl_factory;
tool::handle<details_ctl_factory> _details_ctl_factory;

namespace {

constexpr uint64_t EXPANDED = element::STATE_EXPANDED;
constexpr uint64_t COLLAPSED = element::STATE_COLLAPSED;
constexpr uint64_t CURRENT = element::STATE_CURRENT;

// Only the first text is folded to lower case, so the second must be given in lower case. Both
// must end together: "Caption" matches "caption", but "captions" stops at its eighth character
// with text left over and fails.
bool ascii_iequal(tool::wchars a, const char* b) {
    size_t i = 0;
    for (; i < a.length && b[i]; ++i) {
        char16_t c = a[i];
        if (c >= 'A' && c <= 'Z') c = char16_t(c - 'A' + 'a');
        if (c != char16_t(b[i])) return false;
    }
    return i == a.length && !b[i];
}

// A caption is known by its tag, by its role or by one of its class words, tested in that order.
// The class test ignores ASCII case.
bool is_caption(const element* t) {
    static const unsigned caption = tag::symbol(tool::chars("caption"), false);
    if (t->tag_id() == caption) return true;
    tool::ustring role;
    if (t->atts.get(ATTR_ROLE, role) && role.chars() == tool::wchars(u"caption")) return true;
    for (tool::wchars w : t->atts.class_words)
        if (ascii_iequal(w, "caption")) return true;
    return false;
}

// The first child of the list in the state.
element* first_child_in(element* list, uint64_t bit) {
    for (const tool::handle<node>& n : list->children)
        if (n->is_element() && (static_cast<element*>(n.get())->state & bit)) return static_cast<element*>(n.get());
    return nullptr;
}

void post_change(view& v, element* el, int code) { post_event(v, el, el, code, 0, true); }

} // namespace

// --- expandable list

const char* expandable_ctl::behavior_name() const {
    return factory_name(_expandable_ctl_factory, "expandable-list");
}

bool expandable_ctl::attach(view& v, element* el) {
    static const unsigned default_name = gool::name::symbol(tool::chars("default"));
    bool opened = false;
    for (const tool::handle<node>& n : el->children) {
        if (!n->is_element()) continue;
        element* c = static_cast<element*>(n.get());
        // With "default" on the second and third child, the second opens and sets opened, so the
        // third is collapsed like the rest. Old bits are masked out first, which leaves each child
        // with exactly one of the two.
        const bool open = !opened && c->atts.exists(default_name);
        opened |= open;
        c->state = (c->state & ~(EXPANDED | COLLAPSED)) | (open ? EXPANDED : COLLAPSED);
        v.add_to_update(c, CHANGE_MODEL);
    }
    return true;
}

// Climbs from the target towards the list and accepts a caption only when its parent is a direct
// child of the list. The caption of a list nested in an item fails that test, so the climb goes on
// past it and cannot open the outer item by mistake.
element* expandable_ctl::find_item(element* list, element* target) {
    for (element* t = target; t && t != list; t = t->parent_element())
        if (is_caption(t))
            if (element* p = t->parent_element(); p && p->parent_element() == list) return p;
    return nullptr;
}

void expandable_ctl::expand_item(view& v, element* list, element* item) {
    // Both children are looked up before a bit changes, and the handles keep them alive while
    // states are switched and events are posted.
    tool::handle<element> cur(first_child_in(list, CURRENT)), exp(first_child_in(list, EXPANDED));
    if (cur && cur != item) cur->state_off(v, CURRENT);
    if (exp) {
        // The item is open already, so no event is posted.
        if (exp == item) return;
        exp->state_off(v, CURRENT | EXPANDED);
        post_change(v, exp, ELEMENT_COLLAPSED);
    }
    item->state_on(v, CURRENT | EXPANDED);
    post_change(v, item, ELEMENT_EXPANDED);
}

bool expandable_ctl::on(view& v, element* el, event_mouse& e) {
    if ((e.cmd != MOUSE_DOWN && e.cmd != MOUSE_DCLICK) || e.get_button() != 1) return false;
    // A main button press is consumed even when it hits no caption, but then no item changes.
    if (tool::handle<element> item = find_item(el, e.target)) expand_item(v, el, item);
    return true;
}

bool expandable_ctl::on(view& v, element* el, event_key& e) {
    if (e.cmd != KEY_DOWN || (e.code != KEY_DOWN_ARROW && e.code != KEY_UP_ARROW)) return false;
    // The arrows move from the open item to its neighbour. With no open item, or at either end of
    // the list, nothing changes, yet the key still counts as handled. Since the neighbour is never
    // the open item itself, the arrows do not trigger the closing branch of the collapsible list.
    if (element* exp = first_child_in(el, EXPANDED)) {
        tool::handle<element> to(e.code == KEY_DOWN_ARROW ? exp->next_sibling_element() : exp->prev_sibling_element());
        if (to) expand_item(v, el, to);
    }
    return true;
}

bool expandable_ctl::on(view& v, element* el, event_focus& e) { return e.cmd == 0 || e.cmd == 1; }

// --- collapsible list

const char* collapsible_ctl::behavior_name() const {
    return factory_name(_collapsible_ctl_factory, "collapsible-list");
}

void collapsible_ctl::expand_item(view& v, element* list, element* item) {
    tool::handle<element> exp(first_child_in(list, EXPANDED)), cur(first_child_in(list, CURRENT));
    if (cur && cur != item) cur->state_off(v, CURRENT);
    // The lookup ran before the changes, so this is the item that was open when the press came: it
    // is closed, stays the current one, and the collapse is posted.
    if (item == exp) {
        item->state_on(v, CURRENT | COLLAPSED);
        post_change(v, item, ELEMENT_COLLAPSED);
        return;
    }
    if (cur) cur->state_off(v, CURRENT | EXPANDED);
    item->state_on(v, CURRENT | EXPANDED);
    post_change(v, item, ELEMENT_EXPANDED);
}

// --- details

namespace {
unsigned open_name() {
    static const unsigned name = gool::name::symbol(tool::chars("open"));
    return name;
}
} // namespace

const char* details_ctl::behavior_name() const { return factory_name(_details_ctl_factory, "details"); }

bool details_ctl::attach(view& v, element* el) {
    // Only the results 0 and 1 set a state; any other leaves the element's state bits as they are.
    switch (el->atts.get_tristate(open_name())) {
    case 0: el->state_on(v, COLLAPSED); break;
    case 1: el->state_on(v, EXPANDED); break;
    default: break;
    }
    return true;
}

bool details_ctl::focusable(const element* el) const {
    static const unsigned summary = tag::symbol(tool::chars("summary"), false);
    // Only a direct child with the summary tag counts here, not one marked by role or class as in
    // the click handler.
    for (const tool::handle<node>& n : el->children)
        if (n->is_element() && static_cast<const element*>(n.get())->tag == summary) return false;
    return true;
}

void details_ctl::on_attr_change(view& v, element* el, unsigned name) {
    if (name == open_name()) el->state_on(v, el->atts.get_bool(name, false) ? EXPANDED : COLLAPSED);
}

bool details_ctl::on(view& v, element* el, event_behavior& e) {
    // A click whose target is the details element itself is declined, and so is one from a button
    // that is not in a summary.
    if (e.cmd != BUTTON_CLICK || !e.target || e.target.get() == el) return false;
    if (!find_first_parent(&v, el, e.target, tool::wchars(u"summary,[role=summary],.summary"), 1)) return false;
    const bool open = !(el->state & EXPANDED);
    // The state is switched without writing the "open" attribute, so the attribute need not tell
    // the present state after a click.
    el->state_on(v, open ? EXPANDED : COLLAPSED);
    post_change(v, el, open ? ELEMENT_EXPANDED : ELEMENT_COLLAPSED);
    return true;
}

void init_lists() {
    _expandable_ctl_factory = new expandable_ctl_factory();
    _collapsible_ctl_factory = new collapsible_ctl_factory();
    _details_ctl_factory = new details_ctl_factory();
    ctl_factory::add(_expandable_ctl_factory.get());
    ctl_factory::add(_collapsible_ctl_factory.get());
    ctl_factory::add(_details_ctl_factory.get());
}

} // namespace html::behavior
