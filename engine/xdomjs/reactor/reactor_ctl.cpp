// The "reactor" behavior: an element that names a component in markup
// (`<reactor src="clock.js" type="Clock" interval=1000/>`) is replaced by
// what that component builds, once the document's scripts have run.
#include "engine/xdomjs/reactor/reactor.h"
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/window/xview.h"
#include "html/behaviors/ctl_factory.h"
#include "html/css/style_bag.h"
#include "html/dom/document.h"
#include "html/dom/markup_escape.h"
#include "html/view/event.h"
#include "html/view/view.h"

namespace html::behavior {

class reactor_ctl : public ctl {
public:
    reactor_ctl() { subscription = HANDLE_BEHAVIOR_EVENT; }
    using ctl::on;
    const char* behavior_name() const override { return "reactor"; }
    int get_type() const override { return 1; }
    // Mounts at once in a document whose scripts ran; else when the posted
    // mount request arrives, so the component's module sees those scripts.
    bool attach(view& v, element* el) override {
        document* d = el->doc();
        if (d && d->scripts_done) mount(v, el);
        else v.post_behavior_event(event_behavior(el, el, qjs::RX_MOUNT_REQUEST, 0), true);
        return true;
    }
    bool on(view& v, element* el, event_behavior& e) override {
        if (e.event_code() != qjs::RX_MOUNT_REQUEST) return false;
        mount(v, el);
        return true;
    }

private:
    static void mount(view& v, element* el) {
        if (auto* xv = dynamic_cast<qjs::xview*>(&v)) qjs::mount_component(xv, el);
    }
};

class reactor_ctl_factory : public ctl_factory {
public:
    reactor_ctl_factory() : ctl_factory("reactor") {}
    ctl* create(element*) override { return new reactor_ctl(); }
};

} // namespace html::behavior

namespace qjs {

namespace {

void append(tool::ustring& out, tool::wchars s) { out += s; }

// `name=value` pairs of the element's attributes but "type": a value in
// braces stays a script expression, any other is a quoted string.
tool::ustring attribute_text(html::element* el) {
    tool::ustring out;
    for (const html::attribute_bag::item& it : el->atts.items) {
        tool::string name = html::attribute_bag::name_of(it);
        if (name == "type") continue;
        if (out.length()) out += u' ';
        append(out, tool::ustring(name.chars()).chars());
        if (!it.value.length()) continue;
        out += u'=';
        tool::wchars v = it.value.chars();
        if (v.starts_with(tool::wchars(u"{", 1)) && v.length > 1 && v.start[v.length - 1] == u'}') {
            append(out, v);
        } else {
            out += u'"';
            append(out, html::escape_markup_text(v).chars());
            out += u'"';
        }
    }
    return out;
}

// True when the element gave way to what its component made.
bool mount(xview* v, tool::handle<html::element> el, xcontext& c, context& cx) {
    html::document* d = el->doc();
    tool::string url = d->url;
    tool::ustring src = el->atts.get(html::ATTR_SRC);
    if (src.length()) {
        url = el->atts.get_url(d->url, html::ATTR_SRC);
        hvalue module = cx.load_script_module(url);
        if (JS_IsException(module.raw())) drop_exception(c);
        if (!el->doc()) throw om::type_error("reactor: element destroyed");
        if (!module || JS_IsException(module.raw())) {
            tool::string message;
            message.format("reactor: module '%s' not found", url.c_str());
            throw om::type_error(message.c_str());
        }
    }
    tool::ustring type = el->atts.get(html::ATTR_TYPE);
    const bool as_content = !type.length();
    if (as_content) type = tool::ustring(u"content");
    tool::ustring text = el->get_text(*v);
    tool::ustring source(u"<");
    source += type;
    source += u' ';
    source += attribute_text(el);
    if (!text.length()) {
        source += u" />";
    } else {
        source += u'>';
        source += text;
        source += u"</";
        source += type;
        source += u'>';
    }
    tool::string utf8(source);
    hvalue result;
    c.eval_source(result, utf8.chars(), url.chars(), JS_EVAL_TYPE_GLOBAL | JS_EVAL_FLAG_BACKTRACE_BARRIER, 1);
    if (!is_vnode(c, result.get())) return false;
    tool::handle<html::element> parent(el->parent.ptr());
    element_creator_ctx made(c, result, tool::handle<html::node>(parent.get()));
    tool::handle<html::element> node = made.make(false);
    if (!node || !parent || el->parent.ptr() != parent.get()) return false;
    if (as_content) {
        tool::array<tool::handle<html::node>> kids(node->children.items());
        parent->check_indexes();
        int at = el->node_index();
        el->remove(true, v);
        parent->insert_nodes(at, kids.items(), v);
    } else {
        parent->replace_child(el, tool::handle<html::node>(node.get()), v);
    }
    return true;
}

} // namespace

bool mount_component(xview* v, tool::handle<html::element> el) {
    html::document* d = el ? el->doc() : nullptr;
    if (!d) return false;
    context* cx = context::inst(d);
    if (!cx || !cx->ctx) return false;
    xcontext c(cx->ctx);
    // A failure is the page's error: reported, and the element stays.
    try {
        return mount(v, el, c, *cx);
    } catch (const om::error& e) {
        e.raise(c);
        c.report_exception();
    } catch (const exec_exception&) {
        c.report_exception();
    }
    return false;
}

void init_reactor() { html::ctl_factory::add(new html::behavior::reactor_ctl_factory()); }

} // namespace qjs
