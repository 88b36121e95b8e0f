// Small window operations every view shares.
#include "html/dom/document.h"
#include "html/view/view.h"

namespace html {

element* view::element_under_cursor(pointi p) {
    document* d = doc();
    return d ? d->find_element(*this, p, FIND_INPUT, false) : nullptr;
}

} // namespace html
