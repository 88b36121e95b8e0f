#include "html/layout/layout_data.h"
#include "html/dom/element.h"
#include "html/layout/floats_ctx.h"

namespace html {

layout_data::layout_data() = default;

// note: members go in reverse order: marker, scroll, surface, tctx, zctx, fctx.
layout_data::~layout_data() = default;

const void* layout_data::class_marker() {
    static const char m = 0;
    return &m;
}

void layout_data::drop() {
    state = 0;
    content_ready = false;
    drop_minmax_dim();
    marker.reset();
    surface.drop();
}

std::atomic<uint32_t> layout_data::uncounted_elsewhere{0};

void layout_data::drop_minmax_dim() {
    uncount_widths();
    box_placed = false;
    min_content_width = UNDEFINED_INT;
    min_content_height = UNDEFINED_INT;
    max_content_width = UNDEFINED_INT;
    max_content_height = UNDEFINED_INT;
}

bool layout_data::is_valid() const {
    return min_content_width != UNDEFINED_INT && min_content_height != UNDEFINED_INT &&
           max_content_width != UNDEFINED_INT && max_content_height != UNDEFINED_INT &&
           laid_out_width == notified_width && laid_out_height == notified_height;
}

element* layout_data::next_child(const element* c) const {
    return c ? c->next_sibling_element() : nullptr;
}

element* layout_data::previous_child(const element* c) const {
    return c ? c->prev_sibling_element() : nullptr;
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
