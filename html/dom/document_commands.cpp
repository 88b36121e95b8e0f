#include "html/dom/document_commands.h"
#include "gool/name.h"
#include "html/dom/attribute_bag.h"
#include "html/dom/trust.h"
#include "html/view/event.h"
#include "html/view/event_dispatch.h"
#include "html/view/key_names.h"
#include "tool/function_value.h"
#include "tool/value.h"

namespace html {

namespace {

// One delivery of the command with the code; the event as the handlers left it.
bool deliver(view& v, element* source, element* target, tool::wchars name, const tool::value& param, int code,
             event_command& e) {
    e.cmd = code;
    e.name = tool::ustring(name);
    e.set_data(param);
    return v.send_command_event(target, e, false);
}

void set_attribute(attribute_bag& bag, const tool::value& name, const tool::value& value) {
    tool::string n(name.get(u""));
    tool::ustring text = value.get(u"");
    unsigned sym = gool::name::symbol(n.chars());
    if (sym == gool::name::undefined) bag.set_unlisted(n.chars(), text.chars());
    else bag.set(sym, text.chars());
}

} // namespace

bool exec_command(view& v, element* source, element* target, tool::wchars name, const tool::value& param) {
    event_command check(target, source);
    if (!deliver(v, source, target, name, param, 0, check) || (check.cmd & DECLINED)) return false;
    event_command run(target, source);
    return deliver(v, source, target, name, param, 1, run);
}

command_state query_command(view& v, element* source, element* target, tool::wchars name, const tool::value& param) {
    event_command check(target, source);
    command_state out;
    if (!deliver(v, source, target, name, param, 0, check)) return out;
    out.handled = true;
    out.value = (check.cmd & DECLINED) ? tool::value(2) : check.get_data();
    return out;
}

bool value_to_attribute_bag(const tool::value& v, attribute_bag& bag) {
    if (v.is_string()) {
        set_attribute(bag, v, tool::value(tool::ustring()));
        return true;
    }
    if (v.is_array()) {
        if (v.get_array()->items.size() != 2) return false;
        set_attribute(bag, v.get_array()->items[0], v.get_array()->items[1]);
        return true;
    }
    const bool keyed = v.is_map() || v.type() == tool::value::T_OBJECT || (v.is_proxy() && v.units() == 1);
    if (!keyed) return false;
    v.visit([&](const tool::value& key, const tool::value& val) {
        set_attribute(bag, key, val);
        return true;
    });
    return true;
}

} // namespace html

// ---- the document's defaults

#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/dom/iterators.h"
#include "html/dom/tag.h"
#include "html/view/request.h"
#include "html/view/scroll_ctx.h"
#include "html/view/update_queue.h"
#include "html/view/view.h"
#include "tool/environment.h"
#include "tool/url.h"

namespace html {

namespace {

enum : int {
    BUTTON_CLICK = 0,
    MENU_ITEM_CLICK = 11,
    FOCUS_REQUEST = 34,
    NAVIGATE = 127,
    HYPERLINK_CLICK = 128,
    SCROLL_INTO_VIEW = 146,
    CLOSE_REQUEST = 193,
    BEFORE_UNLOAD = 198,
    // What the document broadcasts to its elements for the two above.
    CLOSE_REQUEST_BROADCAST = 199,
    BEFORE_UNLOAD_BROADCAST = 200,
};

// The first element under root (nested documents included) whose attribute
// `a` or `b` is the text.
element* find_named(view& v, element* root, unsigned a, unsigned b, tool::wchars text, bool (*kind)(element*)) {
    element_iterator it(&v, root);
    for (tool::handle<element> el; it.next(el);) {
        if (kind && !kind(el.get())) continue;
        tool::ustring value;
        if ((el->atts.get(a, value) && value.chars() == text) || (el->atts.get(b, value) && value.chars() == text))
            return el.get();
    }
    return nullptr;
}

bool is_frame(element* el) {
    static const unsigned frame = tag::symbol(tool::chars("frame"), true), iframe = tag::symbol(tool::chars("iframe"), true);
    return el->tag == frame || el->tag == iframe;
}

// An anchor alone: "#name", no host, port or path.
bool is_local_anchor(const tool::string& url) {
    tool::url u(url.chars());
    return !u.anchor.is_empty() && u.hostname.is_empty() && u.port <= 0 && u.path.is_empty() &&
           url.chars().length && url.chars()[0] == '#';
}

// The page a document's link opens gets no more than that document has
// (dom/trust.h), and no local file is read for a document without them.
bool request_document(view& v, element* initiator, const tool::string& url, int cap) {
    tool::handle<request> rq(new request(url.chars(), RT_DATA_HTML));
    rq->element = initiator;
    rq->features_cap = cap;
    v.request_data(rq.get());
    return true;
}

bool navigate(view& v, document& d, const tool::value& data) {
    tool::string url(data.get_item("url").get(u""));
    tool::ustring target(data.get_item("target").get(u""));
    if (url.is_empty() || url == tool::string("#")) return false;
    // A frame's document navigates through its frame, which keeps history.
    if (element* host = d.parent.ptr(); host && host->get_named_behavior("frame")) return false;
    if (is_local_anchor(url)) {
        tool::ustring anchor(tool::url(url.chars()).anchor);
        if (element* el = find_named(v, &d, ATTR_ID, ATTR_NAME, anchor.chars(), nullptr)) {
            if (update_queue* q = v.get_update_queue()) q->request_ensure_visible(el, true, SCROLL_MANNER(0));
            return true;
        }
    }
    const int cap = document_features(&d);
    if (target == tool::ustring(u"@system") || target == tool::ustring(u"system")) {
        // Starting a program is the system's power, which the document must have.
        if (!(cap & FEATURE_SYSTEM)) return false;
        return tool::launch(tool::url::file_url_to_path(url.chars()));
    }
    if (target.length() && target.chars()[0] == u'_') return false;
    if (target.length())
        for (element* scope = &d; scope; scope = scope->parent.ptr() ? scope->parent.ptr()->doc() : nullptr) {
            if (element* frame = find_named(v, scope, ATTR_ID, ATTR_NAME, target.chars(), is_frame))
                return request_document(v, frame, url, cap);
            if (!scope->parent.ptr()) break;
        }
    if (!d.parent.ptr()) {
        if (v.doc() != &d) return false;
        tool::handle<request> rq(new request(url.chars(), RT_DATA_HTML));
        rq->destination_view = &v;
        rq->features_cap = cap;
        return v.fetch_request_data(rq, false) && !rq->data.is_empty() && v.load(rq);
    }
    return request_document(v, &d, url, cap);
}

// Whether the focus is still where closing the menus left it: on the owner,
// in a menu no longer shown, or nowhere. The owner asks for the focus back
// a turn after a menu choice; a press the loop handled first (on a menu
// bar, on the page) put it where the user wants it now, and taking it back
// would send the keys to an element the user left.
bool focus_left_by_menus(view& v, document& d, element* owner) {
    element* now = v.focus_element.ptr();
    if (!now || now == &d || now == owner || !now->is_connected()) return true;
    for (element* p = now; p; p = p->parent_element())
        if ((p->tag_id() == tag::MENU || p->get_named_behavior(tool::chars("menu"))) && !(p->state & element::STATE_POPUP))
            return true;
    return false;
}

} // namespace

bool document::on(view& v, event_behavior& e) {
    if (element::on(v, e)) return true;
    // The defaults run once, as the event bubbles out.
    if (e.is_sinking()) return false;
    switch (e.event_code()) {
    case NAVIGATE:
        // A frame on the way out has carried the navigation out already: the
        // window around it stays.
        if (e.is_handled()) return false;
        // A navigation raised in a document of lower trust (a network
        // frame's link) is not this document's to carry out.
        if (element* from = e.source(); from && of_lower_trust(from->doc(), this)) return false;
        return navigate(v, *this, e.get_data());
    case HYPERLINK_CLICK: {
        // The link's own document turned it into a navigation already.
        if (e.is_handled()) return false;
        element* link = e.source();
        if (!link) return false;
        // A link without an address (an anchor, or one whose script URL a
        // paste took away) goes nowhere, rather than to this document.
        tool::ustring href;
        if (!link->atts.get(ATTR_HREF, href)) return false;
        tool::ustring target;
        link->get_attr_or_var(tool::chars("target"), target);
        tool::value data = tool::value::make_map();
        data.set_item("url", tool::value(tool::ustring(tool::combine_url(url, href.chars()))));
        data.set_item("target", tool::value(target));
        event_behavior nav(link, link, NAVIGATE, 0);
        nav.set_data(data);
        return v.send_behavior_event(nav);
    }
    case CLOSE_REQUEST:
    case BEFORE_UNLOAD: {
        if (e.target.get() != this) return false;
        const bool closing = e.event_code() == CLOSE_REQUEST;
        event_behavior each(e.source(), this, closing ? CLOSE_REQUEST_BROADCAST : BEFORE_UNLOAD_BROADCAST,
                            e.reason());
        each.set_data(e.get_data());
        broadcast(v, each);
        // A receiver that refuses the close marks the broadcast declined.
        if (!closing || !(each.cmd & DECLINED)) return false;
        e.cmd |= DECLINED;
        return true;
    }
    case FOCUS_REQUEST:
        if (!e.source() || !e.target) return false;
        if (!focus_left_by_menus(v, *this, e.target.get())) return true;
        v.set_focus(e.target.get(), 0, false);
        return true;
    case SCROLL_INTO_VIEW:
        if (!e.target) return false;
        if (update_queue* q = v.get_update_queue()) q->request_ensure_visible(e.target.get(), true, SCROLL_ANIMATED);
        return true;
    case BUTTON_CLICK:
    case MENU_ITEM_CLICK: {
        element* source = e.source();
        if (!source || !e.target) return false;
        static const unsigned command = gool::name::symbol("command");
        tool::ustring name;
        if (!e.target->atts.get(command, name) || name.is_empty()) return false;
        return exec_command(v, e.target.get(), source, name.chars(), tool::value());
    }
    default:
        return false;
    }
}

bool document::on(view& v, event_key& e) {
    if (element::on(v, e)) return true;
    if (e.is_sinking()) return false;
    // Only a key nobody took scrolls: a list that moved its current option
    // by the arrow has handled it, and scrolls itself as far as it needs.
    if (e.is_handled() || e.event_code() != 0 || parent.ptr()) return false;
    v.remove_tooltips();
    if (e.code < KEY_RIGHT || e.code > KEY_END) return false;
    static const int codes[] = {2, 3, 2, 3, 5, 4, 0, 1};
    const int i = int(e.code - KEY_RIGHT);
    tool::handle<element> target(v.focus_element.ptr());
    if (!target) target = this;
    event_scroll scroll(target.get(), codes[i], 0, i >= 2, 1, uint16_t(e.code));
    event_dispatch d(v);
    return d.route(target.get(), scroll, false);
}

} // namespace html
