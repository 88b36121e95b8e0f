#include "html/behaviors/frame.h"
#include "gool/name.h"
#include "html/behaviors/families.h"
#include "html/dom/document.h"
#include "html/dom/dom_builder.h"
#include "html/dom/element.h"
#include "html/dom/iterators.h"
#include "html/dom/markup_istream.h"
#include "html/dom/svg_sniff.h"
#include "html/dom/tag.h"
#include "html/dom/trust.h"
#include "html/view/event.h"
#include "html/view/request.h"
#include "html/view/view.h"
#include "tool/async/dispatch.h"
#include "tool/encodings.h"
#include "tool/url.h"
#include "tool/wildcard.h"

namespace html::behavior {

tool::handle<frame_ctl_factory> _frame_ctl_factory;

namespace {
constexpr int NAVIGATE = 127;

// The first element under root whose "id" or "name" is the text, compared as
// text so that quotes or selector syntax in a link cannot widen the match.
element* find_named(view& v, element* root, tool::wchars text, bool frames_only) {
    static const unsigned frame_tag = tag::symbol(tool::chars("frame"), true);
    element_iterator it(&v, root);
    for (tool::handle<element> el; it.next(el);) {
        if (frames_only && el->tag != frame_tag) continue;
        tool::ustring value;
        if ((el->atts.get(ATTR_ID, value) && value.chars() == text) ||
            (el->atts.get(ATTR_NAME, value) && value.chars() == text))
            return el.get();
    }
    return nullptr;
}

// A failed request keeps what the client last held: the body it was to send
// when no answer came. What the server answered (its error page) is a
// document; anything else is not.
bool has_answer(const request* rq) { return rq->succeeded || !rq->response_headers.is_empty(); }

// The frame's "error": the URL and why, with the status when there was one.
void post_load_error(view& v, element* el, const request* rq) {
    tool::value data = tool::value::make_map();
    data.set_prop(tool::value(tool::ustring(u"url")), tool::value(tool::ustring(rq->url)));
    data.set_prop(tool::value(tool::ustring(u"status")), tool::value(int(rq->status)));
    data.set_prop(tool::value(tool::ustring(u"failure")), tool::value(tool::ustring(rq->failure)));
    event_behavior e(el, el, LOAD + 1, 0);
    e.set_data(data);
    v.post_behavior_event(e, false);
}

// The request remembers each element that asked for it once.
void add_requester(request* rq, element* el) {
    if (!rq->element.ptr()) rq->element = el;
    else if (rq->element.ptr() != el && !rq->second_element.ptr()) rq->second_element = el;
}
} // namespace

frame_ctl::frame_ctl() { subscription = HANDLE_BEHAVIOR_EVENT | HANDLE_DATA_ARRIVED | HANDLE_SIZE | HANDLE_METHOD_CALL; }
frame_ctl::~frame_ctl() = default;

const char* frame_ctl::behavior_name() const { return factory_name(_frame_ctl_factory, "frame"); }

bool frame_ctl::focusable(const element* el) const { return !(el->state & element::STATE_DISABLED); }

document* frame_ctl::root(element* el) {
    if (!el) return nullptr;
    element* first = el->first_element();
    return first && first->is_document() ? static_cast<document*>(first) : nullptr;
}

document* frame_ctl::replaced_document(element* el) {
    if (document* d = root(el)) return d;
    return el ? el->doc() : nullptr;
}

bool frame_ctl::attach(view& v, element* el) {
    self = el;
    if (!el->doc()) return false;
    if (el->atts.exists(ATTR_SRC)) {
        tool::handle<frame_ctl> me(this);
        tool::weak_handle<view> wv(&v);
        const int cap = calling_features;
        v.post_function(
            [me, wv, cap] {
                if (tool::handle<view> pv = wv.get()) me->load_src_document(*pv, cap);
            },
            tool::async::waiting::no);
    }
    return true;
}

void frame_ctl::on_attr_change(view& v, element* el, unsigned name) {
    if (name == ATTR_SRC) load_src_document(v, calling_features);
}

bool frame_ctl::load_src_document(view& v, int cap) {
    tool::handle<element> el(self.ptr());
    if (!el) return false;
    document* d = el->doc();
    if (!d) return false;
    tool::string url = el->atts.get_url(d->url, ATTR_SRC);
    if (url.is_empty()) return true;
    // The document that holds the frame asks, whenever the load happens: a
    // frame attached after the script that made it returned gets no more.
    cap &= element_features(el);
    navigation_cap = cap;
    tool::handle<request> rq = new request(url.chars(), RT_DATA_HTML);
    rq->features_cap = cap;
    rq->element = el.get();
    pending = rq;
    v.request_data(rq);
    return true;
}

bool frame_ctl::on_data_request(view& v, element* el, request* rq) {
    if (rq->data_type == RT_DATA_HTML && rq->element.ptr() == el) pending = rq;
    else if (document* d = root(el); d && rq->element.ptr() == d && tool::wildcard_match(rq->url.chars(), "parent:*") == 0) {
        // A nested document names resources of the page around it this way;
        // a document from the network reaches no local file through it.
        document* outer = el->doc();
        tool::string resolved = tool::combine_url(outer ? outer->url : tool::string(), rq->url.chars().sub(7));
        const bool local = resolved.chars().starts_with(tool::chars("file:")) ||
                           resolved.chars().starts_with(tool::chars("home:"));
        const bool remote = d->url.chars().starts_with(tool::chars("http"));
        rq->url = remote && local ? tool::string() : resolved;
    }
    add_requester(rq, el);
    return false;
}

bool frame_ctl::on_data_arrived(view& v, element* el, request* rq) {
    if (rq->add_recipient(el)) v.on_request_data_arrived(el, rq);
    const bool unconsumed = rq->consumed == -1 || rq->consumed == 0 || rq->consumed == 255;
    if (rq->data_type != RT_DATA_HTML || !unconsumed || rq != pending.get()) return false;
    rq->consumed = 1;
    // The frame shows it: the element's content must not be replaced by it.
    rq->delivered = 1;
    if (!rq->succeeded) {
        post_load_error(v, el, rq);
        if (!has_answer(rq)) {
            pending = nullptr; // the current document stays
            return false;
        }
    }
    navigation_cap &= rq->features_cap;
    loaded = rq;
    load(v, el, rq->effective_url(), rq->data.items(), rq->encoding, false);
    return false;
}

bool frame_ctl::load(view& v, element* el, const tool::string& url, tool::bytes data, const tool::string& encoding,
                     bool from_text) {
    if (data.length == 0) return false;
    tool::handle<element> frame(el);
    tool::handle<document> old(root(el));
    const bool focus_inside = v.focus_element.ptr() && v.focus_element.ptr()->belongs_to(el, true);
    if (old && !v.ask_unload(old, 2)) return true;
    pending = nullptr;
    bool loaded_any = false;
    {
        view_update_scope scope(v);
        if (old) {
            event_behavior push(old, el, HISTORY_PUSH, 0);
            if (v.send_behavior_event(push)) {
                // A history behavior keeps the old document alive in its record.
                old->parent = nullptr;
                el->children.clear();
            } else {
                unload(v, old);
            }
        }
        istream in(url, data);
        // A byte-order mark decides; else the named encoding, UTF-8 by default.
        if (in.code_page == 0 && !encoding.is_empty() && tool::get_lang_id(encoding.chars()) == istream::CP_UTF16) {
            in.code_page = istream::CP_UTF16;
            in.decoder = get_char_utf16;
        }
        tool::handle<document> d = new document(url, is_svg_markup(in) ? unsigned(tag::SVG) : unsigned(tag::HTML));
        d->features_cap = navigation_cap;
        navigation_cap = -1;
        // Fixed now: a later change of the document's URL moves no origin.
        document* holder = el->doc();
        d->origin = from_text && holder && !(document_features(holder) & LOCAL_ORIGIN) ? document_origin(holder)
                                                                                        : url_origin(url.chars());
        d->media_vars_provider = this;
        d->debug = debug || el->atts.get_bool(gool::name::symbol(tool::chars("debug-mode")));
        tool::ustring dir;
        if (el->atts.get(ATTR_DIR, dir) && !dir.is_empty()) d->atts.set(ATTR_DIR, dir);
        d->pview(&v);
        d->loaded = true;
        el->append(d.get(), &v);
        v.on_load_start(d);
        {
            view::mutator_scope ms(v, d);
            html::parse_html(&v, in, d, nullptr, nullptr);
        }
        if (d->has_children()) {
            loaded_any = true;
            // A failed fetch of the frame's own sheet adds nothing.
            if (const tool::string sheet = content_style_url(el); !sheet.is_empty()) (void)d->load_style(sheet);
            d->setup_layout(v);
            el->get_style(v);
            v.on_load_end(d, bool(old));
            v.on_content_change(d, 1);
            d->check_layout(v);
            if (d->pending_requests <= 0) v.on_document_complete(d);
            if (focus_inside) v.set_focus(d, 0, false);
            d->load_state = 1;
        }
    }
    return loaded_any;
}

bool frame_ctl::unload(view& v, document* d) {
    if (!d) return false;
    tool::handle<document> hold(d);
    // A window that closes does not wait for a page of lower trust in it:
    // frames go in the window document's before-unload, and a page told of
    // its unload would do its work (its handlers, every element of a huge
    // tree told) before the window's own close handlers. It has no say.
    const bool told = v.stopped != 1 || !of_lower_trust(d, v.doc());
    if (told) v.on_before_unload(d);
    view::mutator_scope ms(v, d);
    d->state &= ~element::STATE_READY;
    if (told) v.on_unload(d);
    d->remove(true, &v);
    d->pview(nullptr);
    return true;
}

element* frame_ctl::get_history_root(view& v, element* el) {
    if (!el) return v.doc();
    for (element* p = el; p; p = p->parent_element())
        if (p->get_named_behavior("history")) return p;
    for (element* p = el; p; p = p->parent_element())
        if (p->get_named_behavior("frame")) return p;
    return el;
}

void frame_ctl::on_size_changed(view& v, element* el) {
    document* d = root(el);
    if (!d) return;
    d->measure(v, el->dim());
}

bool frame_ctl::on_method_call(view& v, element* el, method_params& p) {
    if (p.method_id != frame_state_params::EXCHANGE_FRAME_STATE) return false;
    auto& saved = static_cast<frame_state_params&>(p);
    tool::handle<document> current(root(el));
    const pointi pos = current ? current->scroll_pos() : pointi();
    element* focus = v.focus_element.ptr();
    tool::handle<element> current_focus(focus && current && focus->belongs_to(current.get(), true) ? focus : nullptr);
    const sizei dim = el->dim();
    const bool swapped = saved.doc != current;
    if (!swapped) {
        if (current) current->set_scroll_pos_xy(v, pointi(saved.scroll_x, saved.scroll_y), true, true);
    } else {
        el->children.clear();
        if (current) current->parent = nullptr;
        tool::handle<document> d = saved.doc;
        if (d) {
            d->parent = nullptr;
            el->append(d.get(), &v);
            if (dim != sizei(saved.width, saved.height)) d->measure(v, dim);
            d->set_scroll_pos_xy(v, pointi(saved.scroll_x, saved.scroll_y), true, true);
        }
        saved.doc = current;
        v.refresh(el, recti());
    }
    if (saved.focus && saved.focus->pview()) v.set_focus(saved.focus, 0, false);
    else if (swapped && root(el)) v.set_focus(root(el), 0, false);
    else v.set_focus(el, 0, false);
    saved.focus = current_focus;
    saved.scroll_x = pos.x;
    saved.scroll_y = pos.y;
    saved.width = dim.x;
    saved.height = dim.y;
    return true;
}

bool frame_ctl::request_into(view& v, element* frame, const tool::string& url, element* initiator) {
    // A link replaces no document of higher trust than its own (a frame of
    // the page around a network frame), and gives the page it opens no more
    // than its own document has.
    if (initiator && of_lower_trust(initiator->doc(), replaced_document(frame))) return false;
    const int cap = initiator ? element_features(initiator) : -1;
    if (auto* target = dynamic_cast<frame_ctl*>(frame->get_named_behavior("frame"))) target->navigation_cap = cap;
    tool::handle<request> rq = new request(url.chars(), RT_DATA_HTML);
    rq->features_cap = cap;
    rq->element = frame;
    if (initiator) rq->second_element = initiator;
    v.request_data(rq);
    return true;
}

bool frame_ctl::navigate(view& v, element* el, event_behavior& e) {
    const tool::value data = e.get_data();
    tool::string url(data.get_item("url").get(u""));
    tool::ustring target(data.get_item("target").get(u""));
    if (url.is_empty() || url == tool::string("#")) return false;
    document* d = root(el);
    tool::url parsed(url.chars());
    if (!parsed.anchor.is_empty() && parsed.hostname.is_empty() && parsed.port <= 0 && parsed.path.is_empty()) {
        tool::ustring anchor(parsed.anchor);
        if (element* found = find_named(v, d, anchor.chars(), false)) {
            event_behavior push(d, el, HISTORY_PUSH, 1);
            v.send_behavior_event(push);
            if (!v.ensure_visible(found, true, SCROLL_MANNER(0))) {
                event_behavior drop(found, el, HISTORY_DROP, 1);
                v.send_behavior_event(drop);
            }
            return true;
        }
    }
    if (target.length() && target.chars()[0] == u'_') return false;
    if (target.length())
        if (element* frame = find_named(v, get_history_root(v, el), target.chars(), true))
            return request_into(v, frame, url, e.target.get());
    if (!el->parent_element()) return false;
    return request_into(v, el, url, e.target.get() ? e.target.get() : d);
}

bool frame_ctl::on(view& v, element* el, event_behavior& e) {
    if (!root(el) || e.is_sinking()) return false;
    switch (e.event_code()) {
    case OWNER_DOCUMENT_UNLOAD: unload(v, root(el)); return true;
    case NAVIGATE: return navigate(v, el, e);
    default: return false;
    }
}

void init_history();
void init_frame_set();
void init_form();
void init_style_bag();

void init_frame() {
    _frame_ctl_factory = new frame_ctl_factory();
    ctl_factory::add(_frame_ctl_factory.get());
    init_history();
    init_frame_set();
    init_form();
    init_style_bag();
}

} // namespace html::behavior
