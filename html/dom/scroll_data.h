#pragma once
// html::scroll_data: what scrollbars and scripts learn of a scrollable
// element, filled by element::get_scroll_data (behaviors may rewrite it).
#include "gool/geom.h"

namespace html {

struct scroll_data {
    gool::geom::point_t<int> pos;       // the scroll position
    gool::geom::size_t<int> dim_view;   // the client area
    gool::geom::rect_t<int> content_outline; // the content, from (0, 0)
};

} // namespace html
