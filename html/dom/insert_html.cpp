/*
 * Parses markup from a stream into the tree at a place named relative to `el`. The place first
 * becomes a container and a child index, then dom_builder fills it and the view, if there is one,
 * hears of the change. Last, `el` is set again according to the place, except when content was
 * replaced.
 */
#include "html/dom/insert_html.h"
#include "html/dom/document.h"
#include "html/dom/dom_builder.h"
#include "html/view/view.h"

namespace html {

bool insert_html(view* v, istream& in, document* doc, tool::handle<element>& el, SE_TYPE where,
                 int index) {
    if (where > SE_INSERT_AFTER || !el) return false;
    // Holds the original element, as `el` is reassigned before the target is removed.
    tool::handle<element> target = el;
    tool::handle<element> container = target;
    int at = UNDEFINED_INT;
    switch (where) {
    case SE_REPLACE_CONTENT:
        target->clear(v);
        break;
    case SE_INSERT_AT:
        at = index == UNDEFINED_INT ? 0 : index;
        break;
    case SE_APPEND:
        at = target->children.size();
        break;
    default: {
        container = target->parent.get();
        if (!container) return false;
        container->check_indexes();
        if (target->node_index() < 0) return false;
        // With the target at 2, replacing or inserting before builds at 2, inserting after at 3.
        at = target->node_index() + (where == SE_INSERT_AFTER ? 1 : 0);
        break;
    }
    }
    // Among 3 children, 9 becomes 3 and -4 becomes 0.
    if (at != UNDEFINED_INT)
        at = at < 0 ? 0 : at > container->children.size() ? container->children.size() : at;

    dom_builder b(v, in, doc, container);
    b.insert_index = at;
    b.run();

    if (v) {
        v->on_content_change(container, where == SE_REPLACE_CONTENT || where == SE_REPLACE
                                            ? MUTATION_ADDED | MUTATION_REMOVED
                                            : MUTATION_ADDED);
        v->add_to_update(container, CHANGE_CHILDREN);
    }
    switch (where) {
    case SE_REPLACE_CONTENT:
        break;
    case SE_INSERT_AT:
        el = container->first_element();
        break;
    case SE_APPEND:
        el = container->last_element();
        break;
    case SE_REPLACE:
        // Read before the removal, while the target still has its siblings.
        el = target->prev_sibling_element();
        target->remove(true, v);
        break;
    case SE_INSERT_BEFORE:
        el = target->prev_sibling_element();
        break;
    case SE_INSERT_AFTER:
        el = target->next_sibling_element();
        break;
    }
    return true;
}

} // namespace html
