// Questions about an element and the changes that go with them: its scroll
// state, intrinsic sizes, visibility, enabled state and control type,
// scrolling it, sorting or swapping children, and its value.
#include <algorithm>
#include <utility>
#include <vector>
#include "api/api_functions.h"
#include "api/element_calls.h"
#include "html/view/scroll_ctx.h"
#include "html/view/view.h"

using namespace ostrel::api;

namespace {

// A checked call of the functions that answer 2 for an element in no view,
// with their out-pointer checked first.
template <typename Work> INT viewed_call(HELEMENT he, const void* out, Work work) {
    if (!out) return 4;
    tool::handle<html::element> el;
    tool::handle<html::view> v;
    if (resolve_element(he, el, v)) return 2;
    return on_view_thread(v.get(), std::move(el), std::move(work));
}

// Answers 4 for a null out only once the handle is known good, as the
// intrinsic size functions do.
template <typename T, typename Work> INT sized_read(HELEMENT he, bool outs, T* out, Work work) {
    tool::handle<html::element> el;
    tool::handle<html::view> v;
    if (INT code = resolve_element(he, el, v)) return code;
    if (!outs) return 4;
    return read_on_view_thread<T>(v.get(), std::move(el), out, std::move(work));
}

struct scroll_info {
    tagPOINT pos;
    tagRECT client;
    tagSIZE content;
};

struct int_pair {
    int a, b;
};

using comparator = ELEMENT_COMPARATOR*;

// One child element with its host handle, asked for once.
struct sort_item {
    html::element* el;
    HELEMENT he;
};

// Iterative quicksort with a median of three, finished by insertion sort
// below 10 items. The scans are bounded: a comparator that contradicts
// itself reorders badly but never reaches outside the range.
void sort_items(std::vector<sort_item>& v, size_t first, size_t last, comparator cmp, void* param) {
    auto less = [&](size_t i, size_t j) { return cmp(v[i].he, v[j].he, param) < 0; };
    std::vector<std::pair<size_t, size_t>> stack;
    size_t lo = first, hi = last;
    for (;;) {
        while (hi - lo >= 10) {
            std::swap(v[lo], v[lo + (hi - lo) / 2]);
            if (less(hi - 1, lo + 1)) std::swap(v[hi - 1], v[lo + 1]);
            if (less(lo, lo + 1)) std::swap(v[lo], v[lo + 1]);
            if (less(hi - 1, lo)) std::swap(v[lo], v[hi - 1]);
            size_t i = lo + 1, j = hi - 1;
            for (;;) {
                do ++i;
                while (i < hi - 1 && less(i, lo));
                do --j;
                while (j > lo && less(lo, j));
                if (i >= j) break;
                std::swap(v[i], v[j]);
            }
            std::swap(v[lo], v[j]);
            // [lo, j) and [j + 1, hi): the larger waits, the smaller goes on.
            if (j - lo > hi - j - 1) {
                stack.push_back({lo, j});
                lo = j + 1;
            } else {
                stack.push_back({j + 1, hi});
                hi = j;
            }
        }
        for (size_t i = lo + 1; i < hi; ++i)
            for (size_t k = i; k > lo && less(k, k - 1); --k) std::swap(v[k], v[k - 1]);
        if (stack.empty()) break;
        std::tie(lo, hi) = stack.back();
        stack.pop_back();
    }
}

// note: only the element children move, each into a place an element
// child held; text and comment nodes keep their places in the list.
void sort_children(html::view& view, html::element* parent, UINT first, UINT last, comparator cmp, void* param) {
    std::vector<sort_item> items;
    std::vector<int> slots;
    for (int i = 0; i < parent->children.size(); ++i) {
        html::node* n = parent->children[i].get();
        if (!n->is_element()) continue;
        auto* e = static_cast<html::element*>(n);
        items.push_back({e, nullptr});
        slots.push_back(i);
    }
    size_t a = std::min<size_t>(first, items.size()), b = std::min<size_t>(last, items.size());
    if (a >= b) return;
    for (size_t i = a; i < b; ++i) items[i].he = element_handle(items[i].el);
    // The children are held meanwhile: the comparator may run host calls.
    std::vector<tool::handle<html::element>> held;
    held.reserve(b - a);
    for (size_t i = a; i < b; ++i) held.emplace_back(items[i].el);
    sort_items(items, a, b, cmp, param);
    // A comparator that changed the child list leaves it as it made it.
    for (size_t i = a; i < b; ++i)
        if (slots[i] >= parent->children.size() || parent->children[slots[i]].get() != held[i - a].get()) return;
    for (size_t i = a; i < b; ++i) {
        parent->children[slots[i]] = items[i].el;
        items[i].el->index = slots[i];
    }
    parent->flags &= ~html::element::INDEXES_VALID;
    parent->reset_styles(view);
    (void)parent->drop_layout(&view);
    (void)parent->commit_measure(view);
    view.refresh(parent, html::recti());
}

} // namespace

INT OstrelGetScrollInfo_api(HELEMENT he, tagPOINT* scroll_pos, tagRECT* view_rect, tagSIZE* content_size) {
    tool::handle<html::element> el;
    tool::handle<html::view> v;
    el = element_of_handle(he);
    if (!el) return 2;
    if (!scroll_pos || !view_rect || !content_size) return 4;
    v = el->pview();
    if (!v) return 3;
    scroll_info info{};
    INT code = read_on_view_thread<scroll_info>(v.get(), std::move(el), &info,
                                                [](html::view* view, html::element* e, scroll_info& r) -> INT {
                                                    html::pointi p = e->scroll_pos();
                                                    html::recti c = e->client_rect(*view);
                                                    r.pos = {p.x, p.y};
                                                    r.client = {c.s.x, c.s.y, c.e.x + 1, c.e.y + 1};
                                                    r.content = {e->min_content_width(*view),
                                                                 e->min_content_height(*view)};
                                                    return 0;
                                                });
    if (code == 0) {
        *scroll_pos = info.pos;
        *view_rect = info.client;
        *content_size = info.content;
    }
    return code;
}

// Closing the popups the element owns comes first.
INT OstrelSetScrollPos_api(HELEMENT he, tagPOINT pos, BOOL smooth) {
    return element_call(he, [pos, smooth](html::view* view, html::element* e) -> INT {
        (void)view->scroll_window(html::pointi(pos.x, pos.y), e, smooth ? html::SCROLL_ANIMATED : html::SCROLL_IMMEDIATE,
                                  true, false);
        return 0;
    });
}

INT OstrelGetElementIntrinsicWidths_api(HELEMENT he, INT* min_width, INT* max_width) {
    int_pair widths{};
    INT code = sized_read<int_pair>(he, min_width && max_width, &widths,
                                    [](html::view* view, html::element* e, int_pair& r) -> INT {
                                        r = {e->min_content_width(*view), e->max_content_width(*view)};
                                        return 0;
                                    });
    if (code == 0) {
        *min_width = widths.a;
        *max_width = widths.b;
    }
    return code;
}

// The element keeps the width it was measured at.
INT OstrelGetElementIntrinsicHeight_api(HELEMENT he, INT for_width, INT* height) {
    return sized_read<INT>(he, height != nullptr, height, [for_width](html::view* view, html::element* e, INT& h) {
        (void)e->set_width(*view, for_width);
        h = e->min_content_height(*view);
        return INT(0);
    });
}

INT OstrelIsElementVisible_api(HELEMENT he, BOOL* visible) {
    if (!visible) return 4;
    return sized_read<BOOL>(he, true, visible, [](html::view* view, html::element* e, BOOL& r) -> INT {
        r = e->is_visible(*view, nullptr) ? 1 : 0;
        return 0;
    });
}

INT OstrelIsElementEnabled_api(HELEMENT he, BOOL* enabled) {
    if (!enabled) return 4;
    return sized_read<BOOL>(he, true, enabled, [](html::view*, html::element* e, BOOL& r) -> INT {
        r = (uint64_t(e->get_state()) & 0x80) ? 0 : 1;
        return 0;
    });
}

INT OstrelSortElements_api(HELEMENT he, UINT first, UINT last, comparator cmp, void* param) {
    tool::handle<html::element> el;
    tool::handle<html::view> v;
    INT code = resolve_element(he, el, v);
    if (code == 2) return 2;
    if (!cmp) return 4;
    if (code) return code;
    return on_view_thread(v.get(), std::move(el), [first, last, cmp, param](html::view* view, html::element* e) -> INT {
        sort_children(*view, e, first, last, cmp, param);
        return 0;
    });
}

INT OstrelSwapElements_api(HELEMENT he1, HELEMENT he2) {
    tool::handle<html::element> a = element_of_handle(he1);
    if (!a) return 2;
    tool::handle<html::element> b = element_of_handle(he2);
    if (!b) return 2;
    if (a == b) return 4;
    tool::handle<html::view> v = a->pview();
    if (!v) return 3;
    // An element of another window lives on that window's thread.
    if (html::view* other = b->pview(); other && other != v.get()) return 3;
    return on_view_thread(v.get(), std::move(a), [b](html::view* view, html::element* e) -> INT {
        (void)html::element::swap_locations(e, b.get(), view);
        return 0;
    });
}

INT OstrelControlGetType_api(HELEMENT he, UINT* type) {
    if (!type) return 4;
    tool::handle<html::element> el;
    tool::handle<html::view> v;
    if (resolve_element(he, el, v)) return 2;
    return read_on_view_thread<UINT>(v.get(), std::move(el), type, [](html::view* view, html::element* e, UINT& t) {
        t = UINT(e->ctl_type(*view));
        return INT(0);
    });
}

// The value the element's script object shows, else its behaviors'.
INT OstrelGetValue_api(HELEMENT he, VALUE* value) {
    if (!value) return 4;
    tool::handle<html::element> el;
    tool::handle<html::view> v;
    if (resolve_element(he, el, v)) return 2;
    return read_on_view_thread<tool::value>(v.get(), std::move(el), &engine_value(value),
                                            [](html::view* view, html::element* e, tool::value& r) -> INT {
                                                (void)view->get_element_value(e, r, true);
                                                return 0;
                                            });
}

INT OstrelSetValue_api(HELEMENT he, const VALUE* value) {
    tool::value in = value ? engine_value(value) : tool::value();
    return viewed_call(he, value, [in](html::view* view, html::element* e) -> INT {
        (void)view->set_element_value(e, in, true);
        return 0;
    });
}

// The engine keeps no expando object for hosts.
INT OstrelGetExpando_api(HELEMENT he, VALUE* value, BOOL) {
    if (!value) return 4;
    tool::handle<html::element> el;
    tool::handle<html::view> v;
    if (resolve_element(he, el, v)) return 2;
    engine_value(value) = tool::value();
    return 2;
}

INT OstrelGetObject_api(HELEMENT, void*, BOOL) { return 5; }

INT OstrelGetElementNamespace_api(HELEMENT, void*) { return 5; }
