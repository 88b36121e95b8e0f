// Elements a host makes (new or copied) and changes of the element tree:
// inserting, detaching for later use, deleting for good.
#include "api/api_functions.h"
#include "api/element_calls.h"
#include "html/dom/document.h"
#include "html/dom/tag.h"
#include "html/dom/text.h"
#include "html/view/view.h"

using namespace ostrel::api;

INT OstrelCreateElement_api(const char* tag, const OSTREL_CHAR* text, HELEMENT* out) {
    if (!tag || !out) return 4;
    unsigned id = html::tag::symbol(tool::chars(tag), true);
    if (id >= 0xFFFFFFFEu) id = 0;
    tool::handle<html::element> el(new html::element(id));
    if (text && text[0]) (void)el->append(tool::handle<html::node>(new html::text(tool::wchars(text))), nullptr);
    *out = pinned_handle(el.get());
    return 0;
}

INT OstrelCloneElement_api(HELEMENT he, HELEMENT* out) {
    tool::handle<html::element> el = element_of_handle(he);
    if (!el) return 2;
    if (!out) return 4;
    tool::handle<html::element> copy = el->clone_element(true, true);
    copy->parent.reset();
    *out = pinned_handle(copy.get());
    return 0;
}

// note: an element never goes into itself or its own subtree (answer 2,
// nothing changed): the tree stays a tree.
INT OstrelInsertElement_api(HELEMENT he, HELEMENT parent, UINT index) {
    tool::handle<html::element> el = element_of_handle(he);
    tool::handle<html::element> p = element_of_handle(parent);
    if (!el || !p) return 2;
    tool::handle<html::view> v = p->pview();
    if (!v) return 2;
    if (p->belongs_to(el.get(), true)) return 2;
    if (el->is_document()) return 5; // a document is the root of its view
    return on_view_thread(v.get(), p, [el, index](html::view* view, html::element* to) -> INT {
        if (to->belongs_to(el.get(), true)) return 2; // the tree changed meanwhile
        const UINT n = UINT(to->n_children());
        bool done = index < n ? to->insert(to->child(int(index))->node_index(), el.get(), view) : to->append(el.get(), view);
        return done ? 0 : 5;
    });
}

// The element keeps its behaviors and script object: no view is passed, so
// it does not stray, and a later insert brings it back as it was.
INT OstrelDetachElement_api(HELEMENT he) {
    tool::handle<html::element> el = element_of_handle(he);
    if (!el) return 2;
    tool::handle<html::element> p = el->is_connected() ? el->parent.ptr() : nullptr;
    if (!p) return 0;
    tool::handle<html::view> v = p->pview();
    if (!v) {
        (void)el->remove(false, nullptr);
        return 0;
    }
    return on_view_thread(v.get(), el, [p](html::view* view, html::element* e) -> INT {
        if (e->remove(true, nullptr)) view->add_to_update(p.get(), html::CHANGE_MODEL);
        return 0;
    });
}

// note: a document, the root of its view, is not deleted (5): it would stray
// and leave its view showing a dead tree.
INT OstrelDeleteElement_api(HELEMENT he) {
    tool::handle<html::element> el = element_of_handle(he);
    if (!el) return 2;
    if (el->is_document()) return 5;
    tool::handle<html::view> v = el->pview();
    if (!v) {
        (void)el->remove(true, nullptr);
        return 0;
    }
    return on_view_thread(v.get(), el, [](html::view* view, html::element* e) -> INT {
        if (html::element* p = e->is_connected() ? e->parent.ptr() : nullptr) view->add_to_update(p, html::CHANGE_MODEL);
        (void)e->remove(true, view);
        return 0;
    });
}
