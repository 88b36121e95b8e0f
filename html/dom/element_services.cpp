// Element services: the element's window, images, URL-valued attributes,
// behaviors' methods, custom events and control type.
#include "gool/image.h"
#include "gool/name.h"
#include "html/behaviors/ctl.h"
#include "html/behaviors/method_params.h"
#include "html/css/style.h"
#include "html/css/style_loading.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/dom/inert_content.h"
#include "html/dom/trust.h"
#include "html/view/event.h"
#include "html/view/iwindow.h"
#include "html/view/request.h"
#include "html/view/view.h"
#include "tool/url.h"

namespace html {

iwindow* element::window(view& v) const { return v.get_iwindow_of(const_cast<element*>(this)); }

gool::graphics* element::surface(view& v, pointi& pos) const {
    element* container = get_windowed_container(v, true);
    if (!container) return nullptr;
    iwindow* w = container->window(v);
    if (!w) return nullptr;
    pos = view_pos(v) - container->view_pos(v);
    return w->surface();
}

void element::used_images(view& v, const image_visitor& f) {
    tool::handle<html::style> hold(style);
    tool::handle<gool::image> fore = get_fore_image(v);
    if (fore) f(fore->get_url().chars(), fore);
    tool::handle<gool::image> back = get_back_image(v);
    if (back && back != fore) f(back->get_url().chars(), back);
    for (element* c = first_element(); c; c = next_child(c)) c->used_images(v, f);
}

bool element::get_attr_url(tool::chars name, tool::string& out) const {
    document* d = doc();
    if (!d) return false;
    out = atts.get_url(d->url, gool::name::symbol(name));
    if (!out.is_empty()) return true;
    tool::value var;
    if (!style || !style->variables.get(gool::name::symbol(name), var)) return false;
    if (!var.is_string()) out = tool::string(var.get(u""));
    else if (var.units() == tool::value::STRING_URL) out = value_to_url(var);
    else out = tool::combine_url(d->url, var.get_chars());
    return true;
}

bool element::has_attr(tool::chars name) const {
    tool::ustring text;
    return get_attr_or_var(name, text);
}

bool element::call_behavior_method(view& v, method_params& p) {
    tool::handle<element> hold(this);
    for (tool::handle<ctl> c(behavior); c; c = c->next)
        if ((c->subscription & HANDLE_METHOD_CALL) && c->handle_method_call(v, this, p)) return true;
    if (p.method_id == method_params::CLICK_METHOD && is_focusable(v)) v.set_focus(this, 0, false);
    return false;
}

namespace {
event_behavior custom_event(element* el, tool::wchars name, uint64_t reason) {
    event_behavior e(el, el, CUSTOM, reason);
    e.name = tool::ustring(name);
    return e;
}
} // namespace

void element::post_custom_event(view& v, tool::wchars name, uint64_t reason) {
    v.post_behavior_event(custom_event(this, name, reason), true);
}

bool element::send_custom_event(view& v, tool::wchars name, uint64_t reason) {
    event_behavior e = custom_event(this, name, reason);
    return v.send_behavior_event(e);
}

element* element::create_context_menu(view& v, tool::chars url, event_behavior& e) {
    tool::handle<element> self(this);
    tool::handle<document> d(doc());
    if (!d) return nullptr;
    tool::handle<request> rq;
    const bool waits = may_wait_for_loads(d);
    if (!waits) {
        // A page of lower trust waits for no menu: the first press asks for
        // it, the document keeps it, and a press after it came shows it.
        const tool::string key(url);
        const int i = d->menus.get_index(key);
        if (i >= 0) rq = d->menus.value(i);
    }
    if (!rq) {
        rq = new request(url, RT_DATA_HTML);
        rq->element = this;
        rq->second_element = this;
        if (waits) {
            if (!v.fetch_request_data(rq.get(), true)) return nullptr;
        } else {
            rq->set_callback([](request*) { return true; }); // the menu's markup, not this element's content
            d->menus[tool::string(url)] = rq;
            v.request_data(rq);
        }
    }
    if ((!waits && !rq->is_done()) || !rq->succeeded || rq->data.is_empty()) return nullptr;
    // A menu from lower trust is built into this document, but as inert
    // markup: nothing of it runs, binds or includes with this document's powers.
    tool::array<unsigned char> inert;
    tool::bytes markup = rq->data.items();
    if (url_of_lower_trust(d, rq->url.chars()) || url_of_lower_trust(d, url)) {
        if (!inert_markup(markup, rq->url, true, inert) || inert.is_empty()) return nullptr;
        markup = inert.items();
    }
    // Built in this element's document, not the view's.
    tool::handle<element> menu(this);
    if (!v.construct_element_from_html(markup, menu)) return nullptr;
    menu->state |= STATE_SYNTHETIC;
    e.src = menu;
    d->register_popup(v, menu);
    return menu;
}

} // namespace html
