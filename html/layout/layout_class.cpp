#include "html/layout/layout_class.h"
#include "html/dom/element.h"
#include "html/dom/bookmark.h"
#include "html/layout/layout_data.h"

namespace html {

const layout_class& layout_class::none() {
    static const layout_class k;
    return k;
}

const detached_layout& detached_layout::instance() {
    static const detached_layout k;
    return k;
}

// The element under the point, or its nearest owner below this element
// that lays out content of its own, answers in its coordinates; else the
// element's own start, after it when the point is in the right half.
bookmark layout_class::find_text_pos(view& v, element& el, gool::geom::point_t<int> p,
                                     FIND_MODE m) const {
    for (element* e = el.find_element(v, p, m, false); e && e != &el; e = e->owner_or_parent())
        if (e->is_layout_container() || e->is_text_block())
            return e->kind->find_text_pos(v, *e, p - e->rel_pos(v, &el), m);
    gool::geom::rect_t<int> hb = el.hit_box(v);
    return bookmark(&el, 0, p.x >= (hb.s.x + hb.e.x) / 2);
}

node* layout_class::first_visible_node(const element& el) const { return el.first_node(); }
node* layout_class::last_visible_node(const element& el) const { return el.last_node(); }

element* layout_class::similar_neighbour(element& el, element* child) const { return el.prev_child(child); }

layout_data* layout_class::create_data() const { return new layout_data(); }

bool layout_class::owns_data(const layout_data& d) const {
    return d.is_of_type(layout_data::class_marker());
}

element* layout_class::setup_on(view& v, element& el) const {
    if (el.kind->is_of_kind(*this) && owns_data(*el.layout)) return &el;
    el.flags |= element::LAYOUT_SET;
    if (!el.kind->is_of_kind(*this)) el.kind = this;
    // The old data is let go as it is: nothing of the old layout survives,
    // so there is nothing to drop.
    el.layout = create_data();
    return &el;
}

} // namespace html
