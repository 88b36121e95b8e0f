#include "html/view/out_of_flow.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/layout/positioned.h"
#include "html/view/view.h"

namespace html {

void measure_out_of_flow(view& v, element* el) {
    if (!el) return;
    if (!el->is_out_of_flow(&v) && !el->is_detached()) {
        v.commit_update(false);
        return;
    }
    tool::handle<element> hold(el);
    const pointi at = el->pos(v);
    el->drop_layout(&v);
    element* anchor = v.popup_anchor(el);
    if (!anchor) anchor = el->doc();
    if (element* b = anchor ? block_parent(v, anchor) : nullptr) anchor = b;
    const recti box = anchor ? anchor->border_box(v) : recti();
    const recti area = v.screen_workarea();
    el->measure_oof(v, box.size(), area.size());
    el->set_pos(at);
}

} // namespace html
