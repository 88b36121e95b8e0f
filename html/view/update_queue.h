#pragma once
// html::update_queue: the view's queue of elements waiting for restyling or
// re-layout, as far as element scrolling needs it.
// todo: the view's update processing builds the queue; until then a view
// answers none (view::get_update_queue) and requests run at once.
#include "gool/geom.h"
#include "html/dom/types.h"
#include "tool/resource.h"

namespace html {

enum SCROLL_MANNER : int;

class update_queue {
public:
    virtual ~update_queue() = default;
    // A queued update covers the element or one of its ancestors; `by`
    // gets the queued element.
    virtual bool is_covered_by(element* el, tool::handle<element>& by) = 0;
    // Applies the scroll position after the queued update.
    virtual void request_scroll_pos(tool::handle<element> el, gool::geom::point_t<int> pos,
                                    SCROLL_MANNER manner, bool flag) = 0;
};

} // namespace html
