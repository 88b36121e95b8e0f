// The view's side of behaviors: finding them, the view's own list, method
// calls, sending behavior events, native values and size notifications.
#include "html/behaviors/ctl.h"
#include "html/behaviors/ctl_factory.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/dom/trust.h"
#include "html/view/event.h"
#include "html/view/event_dispatch.h"
#include "html/view/view.h"
#include "html/view/view_callback.h"
#include <dlfcn.h>
#include "sdk/ostrel.h"
#include "tool/environment.h"
#include "tool/hash_table.h"
#include "tool/mutex.h"
#include "tool/utf8.h"

namespace html {

// Each view on the way up through the owners is asked in turn: the built-in factory first, then
// the view's own create_behavior. The first behavior made wins; null when nobody makes one.
tool::handle<ctl> view::create_behavior_for(element* el, tool::chars name) {
    for (tool::handle<view> v(this); v; v = v->owner()) {
        if (tool::handle<ctl> c = ctl_factory::produce(el, name)) return c;
        if (tool::handle<ctl> c = v->create_behavior(el, name)) return c;
    }
    return nullptr;
}

const OSTREL_API* view::plugin_api = nullptr;
// While this is null, create_behavior makes no plug-in behavior, even when the library's factory
// loads.
tool::handle<ctl> (*view::make_external_behavior)(tool::chars, void*, void*) = nullptr;

namespace {

// Plug-ins are bare file names beside the executable: a path would load code
// from anywhere.
bool plugin_name_allowed(tool::chars lib) {
    if (!lib.length || lib.index_of('/') >= 0 || lib.index_of('\\') >= 0) return false;
    // The bound keeps the look at the next character inside the name. "a.b" passes, "a..b" is
    // refused.
    for (size_t i = 0; i + 1 < lib.length; ++i)
        if (lib[i] == '.' && lib[i + 1] == '.') return false;
    return true;
}

// The factory of the library, loading it on the first request; a library
// that failed once keeps a null entry and is not tried again.
OSTREL_BEHAVIOR_FACTORY* plugin_factory(tool::chars lib) {
    static tool::mutex guard;
    static tool::hash_table<tool::string, OSTREL_BEHAVIOR_FACTORY*> table(32);
    // Held through dlopen and init as well, so that of two threads asking for one library the
    // second waits and finds the finished entry.
    tool::critical_section cs(guard);
    tool::string key(lib);
    int at = table.get_index(key, false);
    if (at >= 0) return table[at];
    // The entry is made before the checks, so each early return below leaves a null in the table,
    // for a refused name too.
    OSTREL_BEHAVIOR_FACTORY*& entry = table(key);
    entry = nullptr;
    if (!plugin_name_allowed(lib)) return nullptr;
    tool::ustring path = tool::get_home_dir(tool::ustring(lib));
    // "charts" becomes "charts.so"; a name that already ends in .so stays as it is.
    if (!path.chars().ends_with(tool::wchars(u".so"))) path = path + tool::ustring(u".so");
    tool::string file = tool::utf8(path.chars());
    void* h = dlopen(file.c_str(), RTLD_LAZY);
    if (!h) return nullptr;
    auto* init = reinterpret_cast<OSTREL_BEHAVIOR_FACTORY_INIT*>(dlsym(h, "OstrelBehaviorFactoryInit"));
    if (!init) {
        dlclose(h);
        return nullptr;
    }
    // init writes the factory straight into the table entry; if it writes nothing the entry stays
    // null. The library is left open because the factory's code lives in it.
    init(view::plugin_api, &entry);
    return entry;
}

} // namespace

tool::handle<ctl> view::create_behavior(element* el, tool::chars name) {
    // A name with a colon is a behavior and its library: "gauge:charts" splits at 5 into behavior
    // "gauge" and library "charts". A name without a colon goes to the host.
    int colon = name.index_of(':');
    if (colon < 0) return host_callback ? host_callback->create_behavior(el, name) : nullptr;
    // A plug-in is native code: a document from the network loads none.
    if (!(element_features(el) & LOCAL_ORIGIN)) {
        debug_printf(0, 1, "plug-in behavior \"%.*s\" refused: %s\n", int(name.length), name.start,
                     feature_refusal(LOCAL_ORIGIN));
        return nullptr;
    }
    OSTREL_BEHAVIOR_FACTORY* factory = plugin_factory(name.sub(size_t(colon) + 1));
    if (!factory || !make_external_behavior) return nullptr;
    tool::string behavior(name.sub(0, size_t(colon)));
    ELEMENT_PROC* proc = nullptr;
    void* tag = nullptr;
    // The plug-in must both answer true and set proc; tag may stay null and is passed on as it is.
    if (!factory(behavior.c_str(), host_handle_of(el), &proc, &tag) || !proc) return nullptr;
    return make_external_behavior(behavior.chars(), reinterpret_cast<void*>(proc), tag);
}

// Appended at the end, so call_behavior_method asks the view's behaviors in the order they were
// attached. c must not be in the list already: clearing its next would cut off those behind it.
void view::attach_behavior(ctl* c) {
    tool::handle<ctl> h(c);
    c->attach(*this, doc());
    c->next = nullptr;
    tool::handle<ctl>* link = &view_behaviors;
    while (*link) link = &(*link)->next;
    *link = h;
}

void view::detach_behavior(ctl* c) {
    for (tool::handle<ctl>* link = &view_behaviors; *link; link = &(*link)->next)
        if (link->get() == c) {
            // Unlinking may drop the last other reference to c, and its next is still written
            // after that.
            tool::handle<ctl> hold(c);
            c->detach(*this, doc());
            *link = c->next;
            c->next = nullptr;
            return;
        }
}

void view::detach_behavior(tool::chars name) {
    for (tool::handle<ctl> c(view_behaviors); c; c = c->next)
        if (tool::chars(c->behavior_name()) == name) return detach_behavior(c);
}

void view::detach_all_behaviors() {
    // The list leaves the view first, so view_behaviors is empty while the detach calls run.
    tool::handle<ctl> list = std::move(view_behaviors);
    for (tool::handle<ctl> c = list; c; c = c->next) c->detach(*this, doc());
}

bool view::call_behavior_method(element* el, tool::chars name, const tool::value* argv, size_t argc,
                                tool::value& retval) {
    tool::handle<element> hold(el);
    // Without an element the view's own behaviors are asked. The first to answer true ends the
    // search; the built-in reports below are reached only when all of them refused.
    for (tool::handle<ctl> c(el ? el->behavior.get() : view_behaviors.get()); c; c = c->next)
        if (c->on_x_method_call(*this, el, name, argv, argc, retval)) return true;
    if (!el || !name.starts_with(tool::chars("_"))) return false;
    if (name == tool::chars("_applied_style_rules_")) return el->applied_style_rules_report(*this, retval);
    if (name == tool::chars("_used_style_properties_")) return el->used_style_props_report(*this, retval);
    return false;
}

bool view::send_behavior_event(event_behavior& e) {
    event_dispatch ctx(*this);
    tool::handle<element> target(e.target);
    if (!target) return ctx.send(nullptr, e, false);
    // An event that does not bubble goes to its target alone, with no routing and no second look
    // at the pointer.
    if (!e.bubbles()) {
        if (target->on(*this, e)) e.set_handled();
        return e.is_handled();
    }
    if (ctx.route(target, e, false)) {
        // What was handled may have moved content under a still pointer:
        // the pointer is looked at again where the last event put it.
        request_check_mouse(true);
    }
    return e.is_handled();
}

void view::on_element_visibility_changed(element* el, bool visible) {
    post_behavior_event(event_behavior(el, el, VISUAL_STATUS_CHANGED, visible ? 1 : 0), true);
}

void view::on_element_behavior_changed(element* el, tool::chars, tool::chars) {
    tool::handle<element> hold(el);
    // The handle keeps c alive through its own handler, since its next is read afterwards.
    for (tool::handle<ctl> c(el->behavior); c; c = c->next) c->on_behavior_changed(*this, el);
}

// Behaviors read values that may depend on the element's box (a text
// area's wrapped lines): its style and layout are brought up to date first.
bool view::get_element_native_value(tool::handle<element> el, tool::value& out, unsigned flag) {
    if (!el) return false;
    el->get_style(*this);
    el->check_layout(*this);
    // Behaviors are asked in chain order and the first to give a value wins; the element's own
    // default comes last.
    for (tool::handle<ctl> c(el->behavior); c; c = c->next)
        if (c->get_value(*this, el, out)) return true;
    return el->default_get_value(*this, out, flag);
}

bool view::set_element_native_value(tool::handle<element> el, const tool::value& val, unsigned flag) {
    if (!el) return false;
    el->get_style(*this);
    el->check_layout(*this);
    for (tool::handle<ctl> c(el->behavior); c; c = c->next)
        if (c->set_value(*this, el, val)) return true;
    return el->default_set_value(*this, val, flag);
}

bool view::get_element_value(element* el, tool::value& out, unsigned flag) {
    return get_element_native_value(el, out, flag);
}

bool view::set_element_value(element* el, const tool::value& val, unsigned flag) {
    return set_element_native_value(el, val, flag);
}

bool view::may_have_on_size_handler(element* el) {
    // Raw pointers do here because no handler runs during the walk; on_element_client_size_changed
    // calls handlers and so holds handles.
    for (ctl* c = el ? el->behavior.get() : nullptr; c; c = c->next)
        if (c->subscription & HANDLE_SIZE) return true;
    return false;
}

void view::on_element_client_size_changed(element* el) {
    if (!el) return;
    tool::handle<element> hold(el);
    for (tool::handle<ctl> c(el->behavior); c; c = c->next)
        if (c->subscription & HANDLE_SIZE) c->on_size_changed(*this, el);
}

} // namespace html
