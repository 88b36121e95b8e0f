#pragma once
// Cutting a laid-out document into pages. For each page the document asks
// its top-level elements, in order, to place themselves against the page's
// vertical range; each one records the pages it lies on and proposes where
// the page should end (the break range) by its page-break-before, -inside
// and -after percentages. Text blocks cut between their lines.
//
// A break is only proposed below the page top and once something was placed
// on the page (count > 0), so every page advances.
#include "gool/geom.h"
#include "html/dom/types.h"
#include "tool/array.h"
#include "tool/t_value.h"

namespace html {

using page_range = gool::geom::range_t<int>;

// Places the element (and its UI children) on the page {top, bottom}
// (document y, bottom inclusive). Answers 1 when the element lies wholly on
// the page, else the number of its descendants placed (0 when it is not on
// the page or breaks before itself). `out` starts empty ({end, end}) and
// its start is where the next page should begin; `count` counts what the
// page holds. Text blocks cut between their lines.
int paginate(view& v, element& el, page_range page, page_range& out, int& count, int page_no);
// The element's own rules, whatever its layout kind.
int paginate_element(view& v, element& el, page_range page, page_range& out, int& count, int page_no);
// Clears the page numbers of the element and of everything laid out in it,
// generated content and text lines included.
void drop_pagination(view& v, element& el);
void drop_element_pagination(view& v, element& el);

// A page-break percentage of the style: -1 when unset (the second
// reserved code reads 0).
int page_break_value(const tool::t_value<int>& c);

// The document's page loop: the top of every page of the root's laid-out
// content, pages of `page_height` pixels, at most `max_pages` of them. The
// pages cover the root's margin box, or `height` pixels from its top when
// that is not negative.
void paginate_document(view& v, element& root, int page_height, tool::array<int>& page_tops, int max_pages = 1000,
                       int height = -1);

} // namespace html
