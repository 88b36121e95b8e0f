// What element style resolution asks of the view, as the base view answers it.
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/view/view.h"

namespace html {

tool::handle<element> view::get_anonymous_para(unsigned t) {
    tool::handle<element> e(new element(t));
    e->flags |= element::ANONYMOUS;
    e->element_index = -2;
    e->index = -2; // in no child list
    return e;
}

} // namespace html
