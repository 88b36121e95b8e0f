// Mutation batches of the view: changes inside an open batch are collected on
// the batch's element and committed once when the batch closes.
#include "html/view/update_queue.h"
#include "html/dom/element.h"
#include "html/view/view.h"

namespace html {

bool view::mutator_push(element* el) {
    if (!mutator_stack.is_empty() && mutator_stack.last().el.get() == el) return false;
    mutator_stack.push({tool::handle<element>(el), 0});
    return true;
}

void view::mutator_pop() {
    if (mutator_stack.is_empty()) return;
    mutation m = mutator_stack.remove(mutator_stack.size() - 1);
    if (!m.kinds) return;
    bool outermost = true;
    for (const mutation& other : mutator_stack)
        if (other.kinds) outermost = false;
    m.el->commit_mutation(this, m.kinds, outermost);
}

bool view::mutator_rq(element* el, unsigned kinds) {
    if (mutator_stack.is_empty()) return true;
    mutation& top = mutator_stack.last();
    if (el != top.el.get() && el->is_connected() && !el->belongs_to(top.el.get(), false)) return true;
    top.kinds |= kinds;
    el->drop_layout(nullptr);
    el->drop_style(nullptr);
    return false;
}

} // namespace html
