#include "html/dom/document.h"
#include "html/view/view.h"

namespace html {

document::document(unsigned t) : element(t) {}

const void* document::type_id() const {
    static const char marker = 0;
    return &marker;
}

bool document::is_of_type(const void* marker) const { return marker == document::type_id() || element::is_of_type(marker); }

void document::pview(view* v) { host = v; }

view* document::pview() const {
    if (element* p = parent.ptr()) return p->pview();
    return host.ptr();
}

document* document::document_of() const {
    element* p = parent.ptr();
    return p ? p->doc() : nullptr;
}

bool document::is_connected() const {
    if (parent.ptr()) return index != -1;
    return host.ptr() != nullptr;
}

} // namespace html
