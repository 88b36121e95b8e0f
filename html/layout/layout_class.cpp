#include "html/layout/layout_class.h"

namespace html {

const layout_class& layout_class::none() {
    static const layout_class k;
    return k;
}

const detached_layout& detached_layout::instance() {
    static const detached_layout k;
    return k;
}

layout_data* layout_data::null_data() {
    // note: one count held for the life of the process, so it is never finalized.
    static layout_data* d = [] {
        auto* p = new layout_data();
        p->add_ref();
        return p;
    }();
    return d;
}

} // namespace html
