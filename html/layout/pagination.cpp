/*
 * Walks a laid-out element tree once per page and turns style break percentages into a list of
 * page tops. The page loop hands each child of the root a vertical range. Each element then
 * recurses into its children, records its page numbers in its layout data and may pull the shared
 * break start upwards. The earliest proposed start becomes the next page's top, so pages must run
 * in order from the first.
 */
#include "html/layout/pagination.h"
#include <algorithm>
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/dom/generated_content.h"
#include "html/layout/layout_data.h"
#include "html/layout/text/text_block.h"

namespace html {

namespace {

// The shared data of elements without layout keeps no page numbers.
void set_pages(element& el, int first, int last) {
    if (el.layout.get() == layout_data::null_data()) return;
    // Page numbers are kept in 16 bits, so a page limit above 32767 would not fit.
    el.layout->first_page = int16_t(first);
    el.layout->last_page = int16_t(last);
}

// ::before, the UI content children, ::after.
void children_of(const element& el, tool::array<tool::handle<element>>& out) {
    element* before = el.generated ? el.generated->before.get() : nullptr;
    element* after = el.generated ? el.generated->after.get() : nullptr;
    if (before) out.push(tool::handle<element>(before));
    tool::array<tool::handle<element>> content;
    el.ui_content_children(content);
    // The generated elements are skipped here so that each is visited once, at its own end of the
    // list.
    for (const tool::handle<element>& c : content)
        if (c.get() != before && c.get() != after) out.push(c);
    if (after) out.push(tool::handle<element>(after));
}

int paginate_children(view& v, element& el, page_range page, page_range& out, int& count, int page_no) {
    tool::array<tool::handle<element>> kids;
    children_of(el, kids);
    int sum = 0;
    for (const tool::handle<element>& c : kids) sum += paginate(v, *c, page, out, count, page_no);
    return sum;
}

} // namespace

// A result of 0 still counts as set and allows a break anywhere below the page top, while -1
// switches the break off.
int page_break_value(const code_v& c) {
    if (c.is_undefined()) return c.raw() == INHERIT_INT ? 0 : -1;
    return c.raw();
}

int paginate(view& v, element& el, page_range page, page_range& out, int& count, int page_no) {
    if (el.is_text_block()) return text_block::paginate(v, el, page, out, count, page_no);
    return paginate_element(v, el, page, out, count, page_no);
}

int paginate_element(view& v, element& el, page_range page, page_range& out, int& count, int page_no) {
    int doc_y = el.doc_pos(v).y;
    recti mb = el.margin_box(v);
    int top = doc_y + mb.s.y, bottom = doc_y + mb.e.y;
    // An element above the page keeps its numbers from earlier pages; one below it is reset, which
    // clears numbers left by a previous run.
    if (bottom < page.s) return 0;
    if (top > page.e) {
        set_pages(el, 0, 0);
        return 0;
    }
    int h = std::max(page.e - page.s, 0);
    // For a page of 0 to 999, h is 999 and 50 percent gives 499, so a break-before of 50 acts from
    // offset 500 on. At 100 it cannot act, since top is at most page.e.
    auto percent = [&](int value) { return int(int64_t(value) * h / 100); };
    const style& s = *el.style;
    // A page never ends at or above its own top: that would not advance.
    int before = page_break_value(s.page_break_before);
    if (before >= 0 && top > page.s && top - page.s > percent(before) && count > 0) {
        if (out.s >= out.e)
            out = {top, bottom};
        else if (!mb.is_empty())
            out = {std::min(out.s, top), std::max(out.e, bottom)};
        return 0;
    }
    int height = mb.is_empty() ? 0 : bottom - top;
    // Moves an unsplittable element to the next page, provided it fits on one. On a page of 0 to
    // 999, an element from 900 to 1100 pulls the break up to 900.
    if (page_break_value(s.page_break_inside) == 100 && height <= h && bottom >= page.e && count > 0 && top > page.s) {
        out.s = std::min(out.s, top);
        return 0;
    }
    if (top >= page.s && bottom <= page.e) {
        int after = page_break_value(s.page_break_after);
        if (after >= 0 && bottom - page.s > percent(after)) out.s = std::min(out.s, bottom);
        // Children are still visited to get their own page numbers, though the element itself
        // answers 1.
        int sum = paginate_children(v, el, page, out, count, page_no);
        set_pages(el, page_no, page_no);
        count += sum;
        return 1;
    }
    // Reached by an element crossing a page edge: first_page is set once, and last_page advances
    // with each page that places a descendant.
    if (el.layout->first_page == 0) set_pages(el, page_no, el.layout->last_page);
    int sum = paginate_children(v, el, page, out, count, page_no);
    if (sum) set_pages(el, el.layout->first_page, page_no);
    count += sum;
    return sum;
}

void drop_pagination(view& v, element& el) {
    if (el.is_text_block())
        text_block::drop_pagination(v, el);
    else
        drop_element_pagination(v, el);
}

void drop_element_pagination(view& v, element& el) {
    set_pages(el, 0, 0);
    tool::array<tool::handle<element>> kids;
    children_of(el, kids);
    for (const tool::handle<element>& c : kids) drop_pagination(v, *c);
}

void paginate_document(view& v, element& root, int page_height, tool::array<int>& page_tops, int max_pages,
                       int height) {
    page_tops.clear();
    if (page_height <= 0) return;
    int end = root.doc_pos(v).y + root.margin_box(v).e.y;
    int top = root.doc_pos(v).y + root.margin_box(v).s.y;
    if (height >= 0) end = top + height;
    tool::array<tool::handle<element>> kids;
    children_of(root, kids);
    for (int page_no = 1; page_no <= max_pages && top < end; ++page_no) {
        page_tops.push(top);
        page_range page = {top, top + page_height - 1};
        // Starting at the page bottom lets each proposal lower the break with std::min.
        page_range out = {page.e, page.e};
        int count = 0;
        for (const tool::handle<element>& c : kids) count += paginate(v, *c, page, out, count, page_no);
        // A break at or above the page top would repeat the page.
        top = out.s < page.e && out.s > page.s && count > 0 ? out.s : page.e + 1;
    }
}

} // namespace html
