// What element style resolution asks of the view, as the base view answers it.
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/paint/animation.h"
#include "html/view/view.h"

namespace html {

void view::post_set_focus(element* el, int, bool) { focus_element = el; }

void view::remove_animation(element* el, animation* a) {
    if (!el) return;
    if (!a) {
        el->animations = nullptr;
        return;
    }
    for (tool::handle<animation>* link = &el->animations; *link; link = &(*link)->next)
        if (link->get() == a) {
            tool::handle<animation> next = a->next;
            *link = next;
            return;
        }
}

void view::add_animation(element* el, animation* a, style*, style*) {
    if (!el || !a) return;
    a->next = el->animations;
    el->animations = a;
}

tool::handle<element> view::get_anonymous_para(unsigned t) {
    tool::handle<element> e(new element(t));
    e->flags |= element::ANONYMOUS;
    e->element_index = -2;
    return e;
}

} // namespace html
