// Script behaviour that style sheets give elements: the "prototype" class an
// element's script object becomes an instance of, with its mount and unmount
// calls, and the "aspect" functions called once per element; then the
// optional methods of an element's class that size, visibility and removal
// reach.
#include <algorithm>
#include "engine/xdomjs/dom/dom_classes.h"
#include "engine/xdomjs/dom/subscription.h"
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/conv.h"
#include "engine/xdomjs/runtime/hruntime.h"
#include "engine/xdomjs/runtime/script_classes.h"
#include "engine/xdomjs/window/xview.h"
#include "html/css/handler_list.h"
#include "html/css/style.h"
#include "html/dom/document.h"
#include "html/view/event.h"

namespace qjs {

namespace {

using aspect = html::handler_list_v::item;

// The aspects applied to an element, in the order they were applied.
class applied_aspects : public tool::resource_x<applied_aspects> {
public:
    tool::array<tool::handle<aspect>> items;
};

applied_aspects* applied_of(html::element* el, bool make) {
    for (const tool::handle<tool::resource>& r : el->side_data())
        if (r->is_of_type(applied_aspects::marker())) return dynamic_cast<applied_aspects*>(r.get());
    if (!make) return nullptr;
    auto* a = new applied_aspects();
    el->side_data_for_write().push(tool::handle<tool::resource>(a));
    return a;
}

// The capability flags, in the order the class is examined.
// By known atom: asked of every element that leaves a document, the names
// are not made into atoms again each time.
struct capability {
    unsigned atom;
    uint64_t flag;
};
constexpr capability capabilities[] = {
    {hruntime::ATOM_PAINT_BACKGROUND, html::element::SCRIPT_PAINT_BACKGROUND},
    {hruntime::ATOM_PAINT_FOREGROUND, html::element::SCRIPT_PAINT_FOREGROUND},
    {hruntime::ATOM_PAINT_CONTENT, html::element::SCRIPT_PAINT_CONTENT},
    {hruntime::ATOM_PAINT_OUTLINE, html::element::SCRIPT_PAINT_OUTLINE},
    {hruntime::ATOM_ON_SIZE_CHANGE, html::element::SCRIPT_ON_SIZE_CHANGE},
    {hruntime::ATOM_ON_SIZE_CHANGING, html::element::SCRIPT_ON_SIZE_CHANGING},
    {hruntime::ATOM_ON_VISIBILITY_CHANGE, html::element::SCRIPT_ON_VISIBILITY_CHANGE},
    {hruntime::ATOM_ON_CONTENT_CHANGE, html::element::ONCONTENTCHANGE},
    {hruntime::ATOM_IS_POINT_INSIDE, html::element::SCRIPT_IS_POINT_INSIDE},
};

// The document may bind classes now: it has a context and has finished
// loading (elements styled earlier are bound at load end).
JSContext* binding_context(html::element* el) {
    html::document* d = el->doc();
    if (!d || !(d->state & html::element::STATE_READY)) return nullptr;
    return xcontext(d).ctx;
}

// What name evaluates to as global script text, or the export of that name
// of the module at url. Undefined when neither names anything and url is
// empty; throws exec_exception (pending) when the module cannot be loaded
// or does not export a function of that name.
hvalue find_function(xcontext& xc, const tool::string& name, const tool::string& url, bool is_class) {
    hvalue fn;
    try {
        xc.eval_source(fn, name.chars(), tool::chars("<eval>"), JS_EVAL_TYPE_GLOBAL | JS_EVAL_FLAG_BACKTRACE_BARRIER,
                       1);
    } catch (const exec_exception&) {
        drop_exception(xc); // not a global name: the module may have it
        fn = hvalue(JS_UNDEFINED);
    }
    if (fn.is_defined() || url.is_empty()) return fn;
    context* c = context::inst(xc.ctx);
    hvalue ns = c ? c->load_script_module(url) : hvalue(JS_EXCEPTION);
    if (JS_IsException(ns.raw())) throw exec_exception();
    if (!JS_IsObject(ns.get())) {
        JS_ThrowTypeError(xc, "cannot load module '%s'", url.c_str());
        throw exec_exception();
    }
    fn = hvalue(JS_GetPropertyStr(xc, ns.get(), name.c_str()));
    if (JS_IsException(fn.raw())) throw exec_exception();
    if (!JS_IsFunction(xc, fn.get())) {
        if (is_class) JS_ThrowTypeError(xc, "Cannot find export '%s' class/function in module '%s'", name.c_str(), url.c_str());
        else JS_ThrowTypeError(xc, "Cannot find export '%s' in module '%s'", name.c_str(), url.c_str());
        throw exec_exception();
    }
    return fn;
}

// The aspect's parameters as a new plain object, in their order.
hvalue parameters_object(xcontext& xc, const aspect& a) {
    tool::value map = tool::value::make_map();
    map.get_function()->params = a.params;
    return hvalue(xc.wrap(map));
}

// Calls fn with this = self; what it throws is reported.
void call_reported(xcontext& xc, JSValueConst fn, JSValueConst self, int argc, JSValueConst* argv) {
    hvalue r(JS_Call(xc, fn, self, argc, argv));
    xc.check_pending_job_status();
    if (JS_IsException(r.raw())) xc.report_exception();
}

// Calls the object's method of that known atom when it is a function.
void call_method(xcontext& xc, JSValueConst obj, unsigned atom, int argc, JSValueConst* argv) {
    hvalue fn(JS_GetProperty(xc, obj, xc.known_atoms()[atom]));
    if (JS_IsException(fn.raw())) xc.report_exception();
    else if (JS_IsFunction(xc, fn.get())) call_reported(xc, fn.get(), obj, argc, argv);
}

bool same_aspect(const aspect& a, const aspect& b) {
    return a.name == b.name && a.url == b.url && tool::equal(a.params, b.params);
}

void drop_global_subscriptions(xview& v, html::element* el) {
    if (!(el->flags & html::element::GLOBAL_SUBSCRIPTION_OWNER)) return;
    el->flags &= ~html::element::GLOBAL_SUBSCRIPTION_OWNER;
    remove_event_subscriptions_by_owner(v.subscriptions, el);
}

} // namespace

void xview::on_style_resolved(html::element* el, html::style* previous) {
    if (stopped == 1 || !el || el->style.get() == html::element::null_style() || !el->is_connected()) return;
    // Classes and handlers run script: none for a document that runs none.
    const html::document* d = el->doc();
    if (!d || !d->scripts_enabled || !d->bindings_enabled) return;
    tool::handle<html::element> hold(el);
    if (el->pending_mount) {
        el->pending_mount = false;
        xcontext xc(el->doc());
        if (xc.ctx) {
            on_element_prototype_change(xc, el);
            on_element_mount(xc, hold, false);
        }
    }
    const html::style& now = *el->style;
    static const tool::string none;
    const tool::string& before = previous ? previous->prototype_class : none;
    if (!now.prototype_class.is_empty() || !before.is_empty()) process_prototype(hold, now.prototype_class, before);
    applied_aspects* applied = applied_of(el, false);
    if (el->style && (el->style->handlers.get() || (applied && applied->items.size())))
        process_handlers(hold, el->style->handlers);
}

void xview::process_prototype(tool::handle<html::element> el, tool::string name, tool::string previous) {
    html::document* d = el->doc();
    xcontext xc(d);
    if (!d || !xc.ctx) return;
    if (name != previous && !previous.is_empty() && el->expando) {
        on_element_unmount(xc, el.get());
        if (el->expando) {
            hvalue obj(wrap_element(xc, el.get()));
            hvalue base(JS_GetClassProto(xc, el->is_document() ? Document_class_id : Element_class_id));
            JS_SetPrototype(xc, obj.get(), base.get());
        }
    }
    if (name.is_empty() || name.chars() == tool::chars("none")) return;
    if ((el->flags & html::element::STRAYING) || !binding_context(el.get())) return;
    if (el->expando) {
        hvalue obj(wrap_element(xc, el.get()));
        hvalue ctor(JS_GetPropertyStr(xc, obj.get(), "constructor"));
        hvalue ctor_name(JS_GetPropertyStr(xc, ctor.get(), "name"));
        tool::string have;
        if (JS_IsException(ctor.raw()) || JS_IsException(ctor_name.raw())) drop_exception(xc);
        else if (xc.is_string(ctor_name.get(), have) && have == name) return; // of that class already
    }
    hvalue instance;
    const bool placed = el->parent.ptr() != nullptr;
    try {
        const tool::string url = el->style->prototype_url;
        hvalue cls = find_function(xc, name, url, true);
        if (!cls.is_defined()) return;
        instance = hvalue(JS_CallConstructor(xc, cls.get(), 0, nullptr));
        xc.check_pending_job_status();
        if (JS_IsException(instance.raw())) throw exec_exception();
    } catch (const exec_exception&) {
        xc.report_exception();
        return;
    }
    if (!JS_IsObject(instance.get()) || el->expando == JS_VALUE_GET_PTR(instance.get())) return;
    // The instance takes the element's slot; an Element subclass's object
    // carries the element and holds it as every element object does.
    JSClassID id = JS_GetClassID(instance.get(), nullptr);
    bool element_class = id && (id == Element_class_id || id == SVGElement_class_id || id == Document_class_id);
    if (element_class && !JS_GetOpaque(instance.get(), id)) {
        JS_SetOpaque(instance.get(), el.get());
        el->add_ref();
    }
    // The constructor removed the element: nothing would cut the tie
    // between it and an object kept now.
    if ((el->flags & html::element::STRAYING) || (placed && !el->parent.ptr())) return;
    void* old = el->expando;
    el->expando = JS_VALUE_GET_PTR(instance.get());
    instance.tearoff(); // the slot's reference
    if (old) JS_FreeValue(xc, JS_MKPTR(JS_TAG_OBJECT, old));
    add_to_update(el, html::CHANGE_MODEL);
    on_element_mount(xc, el, true);
}

void xview::process_handlers(tool::handle<html::element> el, const html::handler_list_v& aspects) {
    JSContext* ctx = binding_context(el.get());
    if (!ctx) return;
    xcontext xc(ctx);
    // Scripts may restyle the element while its aspects run.
    tool::handle<html::handler_list_v::items> wanted(aspects.get());
    tool::handle<applied_aspects> applied(applied_of(el.get(), wanted && wanted->size()));
    for (int i = 0; wanted && i < wanted->size(); ++i) {
        tool::handle<aspect> a = (*wanted)[i];
        bool known = false;
        for (const tool::handle<aspect>& b : applied->items) known = known || b->name == a->name;
        if (known) continue;
        try {
            hvalue fn = find_function(xc, a->name, a->url, false);
            if (!fn.is_defined()) continue;
            applied->items.push(a);
            hvalue self(wrap_element(xc, el.get()));
            hvalue params = parameters_object(xc, *a);
            JSValueConst arg = params.get();
            hvalue r(JS_Call(xc, fn.get(), self.get(), 1, &arg));
            xc.check_pending_job_status();
            if (JS_IsException(r.raw())) throw exec_exception();
        } catch (const exec_exception&) {
            xc.report_exception();
        }
    }
    if (!applied) return;
    for (int i = applied->items.size() - 1; i >= 0; --i) {
        if (i >= applied->items.size()) continue; // a call took entries away
        tool::handle<aspect> a = applied->items[i];
        bool kept = false;
        for (int j = 0; wanted && j < wanted->size() && !kept; ++j) kept = same_aspect(*(*wanted)[j], *a);
        if (kept) continue;
        try {
            hvalue fn = find_function(xc, a->name, a->url, false);
            if (!fn.is_defined()) {
                applied->items.remove(i);
                continue;
            }
            hvalue detached(JS_GetPropertyStr(xc, fn.get(), "detached"));
            if (JS_IsException(detached.raw())) throw exec_exception();
            if (JS_IsFunction(xc, detached.get())) {
                applied->items.remove(i);
                hvalue self(wrap_element(xc, el.get()));
                hvalue params = parameters_object(xc, *a);
                JSValueConst arg = params.get();
                call_reported(xc, detached.get(), self.get(), 1, &arg);
            } else if (JS_ToBool(xc, detached.get()) > 0) {
                applied->items.remove(i);
            }
        } catch (const exec_exception&) {
            xc.report_exception();
        }
    }
}

void xview::on_element_prototype_change(xcontext& c, html::element* el) {
    uint64_t all = 0, set = 0;
    for (const capability& cap : capabilities) all |= cap.flag;
    if (el->expando) {
        hvalue obj(wrap_element(c, el));
        const uint32_t* atoms = c.known_atoms();
        for (const capability& cap : capabilities) {
            hvalue v(JS_GetProperty(c, obj.get(), atoms[cap.atom]));
            if (JS_IsException(v.raw())) c.report_exception();
            else if (JS_ToBool(c, v.get()) > 0) set |= cap.flag;
        }
    }
    el->flags = (el->flags & ~all) | set;
}

void xview::on_element_mount(xcontext& c, tool::handle<html::element> el, bool assigned_by_style) {
    if (!el->expando) return;
    hvalue obj(wrap_element(c, el.get()));
    JSValueConst arg = JS_NewBool(c, assigned_by_style);
    call_method(c, obj.get(), hruntime::ATOM_COMPONENT_DID_MOUNT, 1, &arg);
    on_element_prototype_change(c, el.get());
}

namespace {

// The element's global subscriptions go and its object, if it has one,
// hears componentWillUnmount.
void will_unmount(xview& v, xcontext& c, html::element* el) {
    drop_global_subscriptions(v, el);
    if (!el->expando) return;
    hvalue obj(wrap_element(c, el));
    call_method(c, obj.get(), hruntime::ATOM_COMPONENT_WILL_UNMOUNT, 0, nullptr);
}

} // namespace

void xview::on_element_unmount(xcontext& c, html::element* el) {
    tool::handle<html::element> hold(el);
    will_unmount(*this, c, el);
    if (el->expando) on_element_prototype_change(c, el);
}

// A removed element's flags are cleared as it strays, so what its object
// can do is not looked up again (nine lookups an element, where removing
// thousands costs no more than a lookup or two each).
void xview::on_element_removing(html::element* el) {
    html::view::on_element_removing(el);
    tool::handle<html::element> hold(el);
    xcontext xc(el->doc());
    if (xc.ctx && el->expando) will_unmount(*this, xc, el);
    else drop_global_subscriptions(*this, el);
}

// --- size and visibility ---------------------------------------------------------

void xview::on_element_client_size_changed(html::element* el) {
    html::view::on_element_client_size_changed(el);
    if (!el || !(el->flags & html::element::SCRIPT_ON_SIZE_CHANGE)) return;
    html::event_behavior e(el, el, html::SIZE_CHANGED, 0);
    handle_element_event(el, e);
}

bool xview::may_have_on_size_handler(html::element* el) {
    return (el && (el->flags & html::element::SCRIPT_ON_SIZE_CHANGE)) || html::view::may_have_on_size_handler(el);
}

void xview::on_element_client_size_changing(html::element* el, bool is_width, int size) {
    if (!el || !(el->flags & html::element::SCRIPT_ON_SIZE_CHANGING)) return;
    tool::handle<html::element> hold(el);
    xcontext xc(el->doc());
    if (!xc.ctx || !el->expando) return;
    hvalue obj(wrap_element(xc, el));
    hvalue fn(JS_GetPropertyStr(xc, obj.get(), "onsizechanging"));
    if (JS_IsException(fn.raw())) {
        xc.report_exception();
        return;
    }
    if (!JS_IsFunction(xc, fn.get())) return;
    // In CSS pixels; an integer when it is one.
    const int64_t ppi = std::max(1, pixels_per_inch().x), scaled = int64_t(size) * 96;
    JSValue dips = scaled % ppi == 0 ? JS_NewInt64(xc, scaled / ppi) : JS_NewFloat64(xc, double(scaled) / double(ppi));
    JSValueConst args[2] = {JS_NewBool(xc, is_width), dips};
    // The handler's own size changes do not call it again; one that throws
    // stays off until the class is examined again.
    el->flags &= ~html::element::SCRIPT_ON_SIZE_CHANGING;
    hvalue r(JS_Call(xc, fn.get(), obj.get(), 2, args));
    xc.check_pending_job_status();
    if (JS_IsException(r.raw())) xc.report_exception();
    else el->flags |= html::element::SCRIPT_ON_SIZE_CHANGING;
}

void xview::on_element_visibility_changed(html::element* el, bool visible) {
    if (!el || !(el->flags & html::element::SCRIPT_ON_VISIBILITY_CHANGE)) return;
    tool::handle<html::element> hold(el);
    html::event_behavior e(el, el, html::VISUAL_STATUS_CHANGED, visible ? 1 : 0);
    handle_element_event(hold, e);
}

} // namespace qjs
