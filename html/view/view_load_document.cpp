// A document enters and leaves the view: the old one is asked and warned,
// the new one is made, parsed and measured, and both hear of it through
// lifecycle events in a fixed order.
#include <utility>
#include "html/dom/document.h"
#include "html/dom/trust.h"
#include "html/dom/dom_builder.h"
#include "html/dom/element.h"
#include "html/dom/insert_html.h"
#include "html/dom/markup_istream.h"
#include "html/dom/svg_sniff.h"
#include "html/dom/tag.h"
#include "html/view/event.h"
#include "html/view/iwindow.h"
#include "html/view/request.h"
#include "html/view/update_queue.h"
#include "html/view/view.h"
#include "html/view/window_params.h"
#include "tool/functor.h"

namespace html {

namespace {

enum LIFECYCLE_EVENT : int {
    NEW_DOCUMENT = 0xC0,
    CLOSE_REQUEST = 0xC1,
    UNLOAD = 0xC2,
    READY = 0xC3,
    PARSED = 0xC4,
    BEFORE_UNLOAD = 0xC6,
    COMPLETE = 0x98,
};

tool::value url_value(document* d) { return tool::value(tool::ustring(d->url)); }

void send_to(view& v, document* d, int code, uint32_t reason, const tool::value& data) {
    event_behavior e(d, d, code, reason);
    e.set_data(data);
    v.send_behavior_event(e);
}

void post_to(view& v, document* d, int code, uint32_t reason) {
    event_behavior e(d, d, code, reason);
    e.set_data(url_value(d));
    v.post_behavior_event(e, false);
}

// Sends 0xC6 or 0xC2 for the document: a document inside an element (a
// frame's, an included one) is told once itself and once through that
// element, without bubbling; a root document once with the view's value.
void send_unload_event(view& v, document* d, int code) {
    tool::handle<element> parent(d->parent.ptr());
    if (!parent) {
        event_behavior e(d, d, code, 0);
        e.set_data(v.get_retval());
        // The window's listeners (an opener's on the Window object among
        // them) hear of the close from the named "close" sent right after:
        // offered to them here as well, each would run twice for one close.
        if (code == UNLOAD) e.confined_to = d;
        v.send_behavior_event(e);
        return;
    }
    for (element* target : {static_cast<element*>(d), parent.get()}) {
        event_behavior e(d, target, code, 0);
        e.set_bubbles(false);
        v.send_behavior_event(e);
    }
}

} // namespace

bool view::load_url(const tool::string& url, bool) {
    tool::handle<request> rq = new request(url.chars(), RT_DATA_HTML);
    rq->destination_view = this;
    if (!fetch_request_data(rq, false) || rq->data.is_empty()) return false;
    return load(rq);
}

bool view::load(tool::handle<request> rq) { return load_document_request(rq); }

bool view::load_document_request(request* rq) {
    rq->destination_view = this;
    if (rq->data.is_empty()) return true;
    tool::handle<request> hold(rq);
    loading_request = rq;
    load_html(rq->data.items(), rq->effective_url()); // where the data came from, with the asked fragment
    loading_request = nullptr; // a refused or stopped load drops it too
    return true;
}

bool view::load_html(tool::bytes data, const tool::string& url, unsigned) {
    istream in(url, data);
    parse_html(in);
    return true;
}

void view::parse_html(istream& in) {
    replace_document(in.url, is_svg_markup(in) ? unsigned(tag::SVG) : unsigned(tag::HTML), [&](document* d) {
        mutator_scope scope(*this, d);
        html::parse_html(this, in, d, nullptr, nullptr);
    });
}

bool view::replace_document(const tool::string& url, unsigned kind, const std::function<void(document*)>& fill) {
    // The unload runs posted work and script handlers: a load they start
    // (a request that completed meanwhile) would replace the document under
    // the unload, which would then drop the new one without unloading it.
    // The load already under way wins.
    if (unloading) return false;
    int32_t old_in_resize = in_resize;
    in_resize = 1;
    struct restore {
        int32_t& field;
        int32_t value;
        ~restore() { field = value; }
    } restore_in_resize{in_resize, old_in_resize};
    current_view_state current(this);
    tool::handle<view> self(this);
    tool::handle<document> old = root_doc;
    const int cap = loading_request ? loading_request->features_cap : -1;

    if (!unload_doc(false)) return false;
    if (stopped == 1) return false;
    uses_viewport_units = false;

    tool::handle<document> d = new document(url, kind);
    d->features_cap = cap;
    d->origin = url_origin(url.chars());
    root_doc = d;
    loading_request = nullptr; // the document holds the data now
    d->pview(this);
    d->made_by_view = true;
    d->loaded = true;
    on_load_start(d);
    fill(d);
    apply_frame_attributes(d);
    // The parse queued the new document's model change (its sheets, its
    // content); applied here, before the measure, the page is styled and laid
    // out once, and the first paint does not drop and rebuild all of it.
    if (update_queue* q = get_update_queue()) q->update(*this);
    d->measure(*this, client_size);
    bool replaced = bool(old);
    on_load_end(d, replaced);
    post_behavior_event(event_behavior(nullptr, nullptr, CONTENT_CHANGED, replaced ? 3 : 1), false);
    // Otherwise the last of its requests to arrive completes it.
    if (d->pending_requests <= 0) on_document_complete(d);
    d->load_state = 1;
    refresh_rect(recti());
    apply_window_state_attribute(d);
    return true;
}

void view::on_load_start(document* d) { send_to(*this, d, NEW_DOCUMENT, 0, url_value(d)); }

void view::on_document_parsed(document* d) {
    if (d->rare) d->rare->theme = tool::ustring();
    d->drop_style(nullptr);
    send_to(*this, d, PARSED, 0, url_value(d));
}

void view::on_load_end(document* d, bool replaced) {
    d->state |= element::STATE_READY;
    post_to(*this, d, READY, replaced ? 1 : 0);
}

void view::on_document_complete(document* d) {
    post_to(*this, d, COMPLETE, 1);
    post_to(*this, d, LOAD, 1);
}

bool view::ask_unload(document* d, int reason) {
    if (!d) return true;
    event_behavior e(d, d, CLOSE_REQUEST, uint32_t(reason));
    e.set_data(get_retval());
    // Nothing is laid out while the handlers answer: a window that closes
    // would wait for it first. One that stays lays out what waits after.
    const bool asking = std::exchange(asking_close, true);
    send_behavior_event(e);
    asking_close = asking;
    const bool declined = e.cmd & DECLINED;
    if (declined) request_idle();
    return !declined;
}

bool view::on_before_unload(document* d) {
    send_unload_event(*this, d, BEFORE_UNLOAD);
    return true;
}

bool view::on_unload(document* d) {
    send_unload_event(*this, d, UNLOAD);
    return true;
}

bool view::unload_doc(bool forced) {
    tool::handle<document> d = root_doc;
    if (!d) return true;
    struct unloading_scope {
        int32_t& depth;
        explicit unloading_scope(int32_t& d) : depth(d) { ++depth; }
        ~unloading_scope() { --depth; }
    } scope_of_unload(unloading);
    process_posted_things(false);
    if (forced) on_before_unload(d);
    else {
        if (!ask_unload(d, 2)) return false;
        on_before_unload(d);
    }
    animated_elements.clear();
    stop_all_timers();
    process_posted_things(false);
    {
        tool::critical_section cs(guard);
        posted_events.clear();
        posted_functors.clear();
    }
    focus_element.reset();
    saved_focus.reset();
    hover_element.reset();
    capture_element.reset();
    event_capture_element.reset();
    {
        mutator_scope scope(*this, d);
        d->loaded = false;
        on_unload(d);
        event_behavior close(tool::wchars(u"close"));
        close.set_reason(0);
        send_behavior_event(close);
        d->pview(nullptr);
        root_doc = nullptr;
    }
    // Elements and their script objects keep each other alive, a document
    // its script context, and behaviors what they made of the content (an
    // editor's undo history holds nodes): straying cuts every such tie, so
    // the unloaded document is freed with its last handle.
    d->stray(this);
    return true;
}

bool view::set_start_content_from(const window_params& params) {
    if (params.url.is_empty() && !params.html.length) return false;
    tool::handle<request> rq = new request(params.url.chars(), RT_DATA_HTML);
    if (params.html.length) {
        rq->method = "-push-";
        rq->data = tool::array<unsigned char>(params.html);
    } else if (!fetch_request_data(rq, true))
        return false;
    load(rq);
    on_data_loaded(rq);
    return true;
}

void view::apply_window_state_attribute(document* d) {
    tool::ustring s;
    if (!d || !d->atts.get(ATTR_WINDOW_STATE, s) || s.is_empty()) return;
    int state = 1;
    if (s == tool::wchars(u"hidden")) state = 4;
    else if (s == tool::wchars(u"minimized")) state = 2;
    else if (s == tool::wchars(u"maximized")) state = 3;
    else if (s == tool::wchars(u"full-screen")) state = 5;
    set_window_state(state);
}

bool view::set_element_html(tool::handle<element>& el, tool::bytes html, unsigned mode,
                            const tool::string& base_url) {
    if (!el) return false;
    document* d = el->doc();
    if (!d) d = doc();
    tool::string url = base_url;
    if (url.is_empty() && d) url = d->base_url();
    istream in(url, html); // a byte-order mark picks the decoder
    if (!in.code_page && html.length >= 2) {
        // Without a mark, a zero byte beside a non-zero one tells UTF-16 and its order.
        if (html[0] && !html[1]) {
            in.code_page = istream::CP_UTF16;
            in.decoder = get_char_utf16;
        } else if (!html[0] && html[1]) {
            in.code_page = istream::CP_UTF16;
            in.decoder = get_char_utf16be;
        }
    }
    if (!in.code_page) {
        in.code_page = istream::CP_UTF8;
        in.decoder = get_char_utf8;
    }
    return insert_html(this, in, d, el, SE_TYPE(mode), 0);
}

bool view::construct_element_from_html(tool::bytes html, tool::handle<element>& el) {
    document* d = el ? el->doc() : nullptr;
    if (!d) d = doc();
    if (!d) return false;
    tool::handle<element> container = new element(tag::DIV);
    tool::handle<element> at = container;
    istream in(d->base_url(), html);
    in.code_page = istream::CP_UTF8;
    in.decoder = get_char_utf8;
    bool ok = insert_html(this, in, d, at, SE_APPEND, 0);
    // The one element of the fragment; the blank text and comments around it
    // (a file's closing line break) do not make it a list of nodes.
    element* one = nullptr;
    for (const auto& c : container->children) {
        if (c->is_space()) continue;
        if (one || !c->is_element()) {
            one = nullptr;
            break;
        }
        one = static_cast<element*>(c.get());
    }
    if (ok && one) {
        tool::handle<element> only(one);
        only->remove(false, this);
        el = only;
    } else
        el = container;
    return ok;
}

} // namespace html
