// Where an element is and how the view treats it: its rectangle by box and
// coordinate base, scrolling it into view, the native window that shows it,
// repainting, mouse capture, an immediate update, selector searches below and
// above it, and its UI state bits.
#include "api/api_functions.h"
#include "api/element_calls.h"
#include "html/dom/document.h"
#include "html/dom/selector_context.h"
#include "html/view/scroll_ctx.h"
#include "html/view/update_queue.h"
#include "html/view/view.h"
#include "tool/utf8.h"

using namespace ostrel::api;

namespace {

// Engine rectangles reach the host one past their right and bottom edges.
tagRECT host_rect(const html::recti& r) { return {r.s.x, r.s.y, r.e.x + 1, r.e.y + 1}; }

// The box of the kind (bits 4 to 7 of the area code) in the element's own
// coordinates.
html::recti box_of_kind(html::view& v, const html::element* el, UINT kind) {
    // The caller masks the area code with 0xF0, so 0x21 arrives here as 0x20 and picks the border
    // box.
    switch (kind) {
    case 0x10: return el->padding_box(v);
    case 0x20: return el->border_box(v);
    case 0x30: return el->margin_box(v);
    case 0x50: return el->foreground_image_box(v);
    case 0x60: return el->client_rect(v);
    // Kind 0 and unlisted kinds such as 0x40 fall back to a box at the origin with the element's
    // own dimensions.
    default: return html::recti(html::pointi(0, 0), el->dim());
    }
}

// The offset of the coordinate base (bits 0 to 3 of the area code).
html::pointi base_offset(html::view& v, const html::element* el, UINT base) {
    switch (base) {
    // Base 0 measures from the nearest windowed container: with the element at (120, 80) in the
    // document and the container at (100, 50), the offset is (20, 30). Without a container the
    // document position stands.
    case 0: {
        html::pointi p = el->doc_pos(v);
        if (const html::element* c = el->get_windowed_container(v, false)) {
            html::pointi o = c->doc_pos(v);
            p = html::pointi(p.x - o.x, p.y - o.y);
        }
        return p;
    }
    case 1: return el->doc_pos(v);
    case 3: return el->pos(v);
    case 4: return el->view_pos(v);
    // Base 2 and the values above 4 add nothing, so the box stays in the element's own
    // coordinates.
    default: return html::pointi(0, 0);
    }
}

// The view of an element in none answers 1 here: capture and updates are
// the window's business.
template <typename Work> INT window_call(HELEMENT he, Work work) {
    tool::handle<html::element> el;
    tool::handle<html::view> v;
    INT code = resolve_element(he, el, v);
    // Only code 3 is translated; an invalid handle keeps its own code.
    if (code) return code == 3 ? 1 : code;
    // The local handle v holds the view for the length of this call, while the element's handle is
    // handed over to it.
    return on_view_thread(v.get(), std::move(el), std::move(work));
}

tool::ustring selector_text(const char* utf8) { return utf8 ? tool::ustring(tool::chars(utf8)) : tool::ustring(); }

} // namespace

INT OstrelGetElementLocation_api(HELEMENT he, tagRECT* out, UINT areas) {
    // This test precedes the handle lookup, so a null out with an invalid handle answers 4.
    if (!out) return 4;
    tool::handle<html::element> el;
    tool::handle<html::view> v;
    if (INT code = resolve_element(he, el, v)) return code;
    return read_on_view_thread<tagRECT>(v.get(), std::move(el), out,
                                        [areas](html::view* view, html::element* e, tagRECT& r) -> INT {
                                            html::recti box = box_of_kind(*view, e, areas & 0xF0);
                                            // Both corners move by the same offset, which keeps
                                            // the size. A box from (0, 0) to (99, 49) shifted by
                                            // (10, 20) ends at (109, 69), and the host reads right
                                            // 110 and bottom 70.
                                            html::pointi shift = base_offset(*view, e, areas & 0x0F);
                                            box.s += shift;
                                            box.e += shift;
                                            r = host_rect(box);
                                            return 0;
                                        });
}

INT OstrelScrollToView_api(HELEMENT he, UINT flags) {
    return element_call(he, [flags](html::view* view, html::element* e) -> INT {
        // Pending changes are committed first, so that the scroll works from the current layout
        // and not from positions about to change.
        view->commit_update(false);
        (void)view->ensure_visible(e, (flags & 0x01) != 0,
                                   (flags & 0x10) ? html::SCROLL_ANIMATED : html::SCROLL_IMMEDIATE);
        // The outcome of the scroll is dropped: 0 means the request was carried out, not that
        // anything moved.
        return 0;
    });
}

// An element shown in a window of its own (a popup) gives that window; the
// walk climbs until some element answers one.
INT OstrelGetElementHwnd_api(HELEMENT he, HWINDOW* out, BOOL root) {
    if (!out) return 4;
    tool::handle<html::element> el = element_of_handle(he);
    if (!el) return 2;
    // The view comes from the element's document, so an element without a document answers 3, as
    // does one whose document has no view.
    html::document* d = el->doc();
    tool::handle<html::view> v = d ? d->pview() : nullptr;
    if (!v) return 3;
    return read_on_view_thread<HWINDOW>(v.get(), std::move(el), out,
                                        [root](html::view* view, html::element* e, HWINDOW& w) -> INT {
                                            // With root set the climb starts at the document,
                                            // passing over any popup window between it and the
                                            // element.
                                            html::element* at = root ? e->doc() : e;
                                            for (; at; at = at->parent.ptr())
                                                if (html::iwindow* iw = at->window(*view)) {
                                                    w = iw->native_handle();
                                                    break;
                                                }
                                            // The answer is 0 even when the climb finds no window,
                                            // so the code alone does not prove that one was found.
                                            return 0;
                                        });
}

INT OstrelRefreshElementArea_api(HELEMENT he, tagRECT rc) {
    return element_call(he, [rc](html::view* view, html::element* e) -> INT {
        // The reverse of host_rect: the host's right and bottom lie one past the edge, so {0, 0,
        // 10, 10} becomes (0, 0) to (9, 9).
        view->refresh(e, html::recti(rc.left, rc.top, rc.right - 1, rc.bottom - 1));
        return 0;
    });
}

INT OstrelSetCapture_api(HELEMENT he) {
    return window_call(he, [](html::view* view, html::element* e) -> INT {
        view->set_capture(e);
        return 0;
    });
}

// Whichever element of the view holds the capture loses it.
INT OstrelReleaseCapture_api(HELEMENT he) {
    return window_call(he, [](html::view* view, html::element*) -> INT {
        // The handle serves only to find the view; its element need not be the one holding the
        // capture.
        view->set_capture(nullptr);
        return 0;
    });
}

INT OstrelUpdateElement_api(HELEMENT he, BOOL render_now) {
    return window_call(he, [render_now](html::view* view, html::element* e) -> INT {
        // The order matters: styles are reset and the queue is run before layout is checked and
        // measured, and the repaint is requested last so that it covers the new geometry.
        e->reset_styles(*view);
        view->get_update_queue()->update(*view);
        e->check_layout(*view);
        (void)e->commit_measure(*view);
        view->refresh(e, html::recti());
        if (render_now) {
            // The window to paint at once is the container's if there is one, else the view
            // itself. A container that gives no window skips the immediate paint.
            html::element* c = e->get_windowed_container(*view, true);
            html::iwindow* w = c ? c->window(*view) : static_cast<html::iwindow*>(view);
            if (w) w->update();
        }
        return 0;
    });
}

INT OstrelSelectElementsW_api(HELEMENT root, const OSTREL_CHAR* selector, ELEMENT_VISITOR* cb, void* param) {
    if (!cb) return 4;
    // The text is copied into a string that the work captures, so the walk does not depend on the
    // caller's buffer.
    tool::ustring text = selector ? tool::ustring(tool::wchars(selector)) : tool::ustring();
    return element_call(root, [text, cb, param](html::view* view, html::element* e) -> INT {
        html::selector_context ctx(e, text.chars(), false, false);
        html::element_walker walk(view, e, ctx);
        tool::handle<html::element> found;
        // The callback runs between steps of the walk, with found holding the current element. A
        // nonzero answer ends the search, and the call still returns 0.
        while (walk.next(found))
            if (cb(element_handle(found.get()), param)) break;
        return 0;
    });
}

INT OstrelSelectElements_api(HELEMENT root, const char* selector, ELEMENT_VISITOR* cb, void* param) {
    tool::ustring text = selector_text(selector);
    return OstrelSelectElementsW_api(root, text.c_str(), cb, param);
}

INT OstrelSelectParentW_api(HELEMENT he, const OSTREL_CHAR* selector, UINT depth, HELEMENT* out) {
    tool::handle<html::element> el;
    tool::handle<html::view> v;
    INT code = resolve_element(he, el, v);
    // Checks run in the order 2, 4, 3: an invalid handle wins over a null selector, and a null out
    // wins over an element in no view.
    if (code == 2) return 2;
    if (!selector || !out) return 4;
    if (code) return code;
    tool::ustring text{tool::wchars(selector)};
    return read_on_view_thread<HELEMENT>(v.get(), std::move(el), out,
                                         [text, depth](html::view* view, html::element* e, HELEMENT& found) -> INT {
                                             html::element* p = html::find_first_parent(view, e, text.chars(), depth);
                                             // No match is not an error: the host gets a null
                                             // handle with code 0.
                                             found = p ? element_handle(p) : nullptr;
                                             return 0;
                                         });
}

INT OstrelSelectParent_api(HELEMENT he, const char* selector, UINT depth, HELEMENT* out) {
    tool::ustring text = selector_text(selector);
    return OstrelSelectParentW_api(he, text.c_str(), depth, out);
}

INT OstrelGetElementState_api(HELEMENT he, UINT* out) {
    if (!out) return 4;
    // The state is read on the calling thread without asking for a view, so elements in no view
    // answer too. Only the low 32 bits are reported.
    html::element* el = element_of_handle(he);
    if (!el) return 2;
    *out = UINT(uint64_t(el->get_state()) & 0xFFFFFFFFu);
    return 0;
}

// Bits are set before they are cleared: a bit in both ends cleared.
INT OstrelSetElementState_api(HELEMENT he, UINT set, UINT clear, BOOL) {
    tool::handle<html::element> el;
    tool::handle<html::view> v;
    INT code = resolve_element(he, el, v);
    // Both paths below share this work. A zero mask skips its step, and with set 3 and clear 1
    // only bit 1 ends up set.
    auto change = [set, clear](html::view* view, html::element* e) -> INT {
        if (set) (void)e->set_state(html::ui_state(set), view);
        if (clear) (void)e->reset_state(html::ui_state(clear), view);
        return 0;
    };
    if (code == 2) return 2;
    // Without a view there is no view thread to go to, so the change runs right here with a null
    // view.
    if (code == 3) return change(nullptr, el.get());
    return on_view_thread(v.get(), std::move(el), change);
}
