// Element members beside the class's own: the paint-hook properties that
// store a script painter per layer, requestPaint and flushPaint, xcall of a
// behavior method by name, and the Element class's own-property hooks that
// show behaviors' script objects and "on" event names on every element.
#include "engine/xdomjs/dom/dom_classes.h"
#include "engine/xdomjs/dom/element_ops.h"
#include "engine/xdomjs/runtime/class_table.h"
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/hruntime.h"
#include "engine/xdomjs/runtime/powers.h"
#include "engine/xdomjs/runtime/script_classes.h"
#include "engine/xdomjs/runtime/xcontext.h"
#include "html/dom/trust.h"
#include "html/behaviors/ctl.h"
#include "html/behaviors/method_params.h"
#include "html/dom/element.h"
#include "html/view/event_table.h"
#include "html/view/iwindow.h"
#include "html/view/view.h"
#include "sdk/eom_passport.h"

namespace qjs {

html::element* this_element(JSContext* ctx, JSValueConst self);

namespace paint_entry {

// The painter properties read null on the class; the setter defines the
// value as an own property of the object, which later reads and writes find.
JSValue get_painter(JSContext*, JSValueConst) { return JS_NULL; }

template <uint8_t Flag, unsigned Atom> JSValue set_painter(JSContext* ctx, JSValueConst self, JSValueConst value) {
    return guarded(ctx, [&] {
        html::element* el = this_element(ctx, self);
        xcontext c(ctx);
        if (JS_IsFunction(ctx, value)) el->painters |= Flag;
        else el->painters &= uint8_t(~Flag);
        JSAtom name = c.known_atoms()[Atom];
        if (JS_DefinePropertyValue(ctx, self, name, JS_DupValue(ctx, value),
                                   JS_PROP_CONFIGURABLE | JS_PROP_WRITABLE | JS_PROP_ENUMERABLE) < 0)
            throw exec_exception();
        return JS_UNDEFINED;
    });
}

JSValue request_paint(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return guarded(ctx, [&] {
        html::element* el = this_element(ctx, self);
        xcontext c(ctx);
        el->refresh(c.pview());
        return JS_TRUE;
    });
}

JSValue flush_paint(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return guarded(ctx, [&] {
        html::element* el = this_element(ctx, self);
        xcontext c(ctx);
        html::view* v = c.pview();
        if (!v) return JS_FALSE;
        v->commit_update(false);
        html::iwindow* w = el->window(*v);
        // The view's own window does not count: only one of the element's.
        if (!w || w == static_cast<html::iwindow*>(v)) return JS_FALSE;
        w->update();
        return JS_TRUE;
    });
}

JSValue xcall(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        html::element* el = this_element(ctx, self);
        xcontext c(ctx);
        tool::string name = argc > 0 ? conv<tool::string>::unwrap(ctx, argv[0]) : tool::string();
        tool::array<tool::value> args;
        for (int i = 1; i < argc; ++i) args.push(conv<tool::value>::unwrap(ctx, argv[i]));
        html::script_method_params p;
        p.name = name.c_str();
        p.argc = unsigned(args.size());
        p.argv = args.size() ? &args[0] : nullptr;
        html::view* v = c.pview();
        html::calling_scope caller(features_of(ctx));
        // A document not of this machine calls the names the list holds
        // (powers.h); the others answer as no control's.
        context* cx = context::inst(ctx);
        const bool unlisted = cx && cx->web && !listed_power(tool::chars("xcall"), name.chars());
        if (!v || unlisted || !el->call_behavior_method(*v, p)) {
            tool::string msg;
            msg.format("unknown name '%s'", name.c_str());
            throw om::type_error(msg.c_str());
        }
        return c.wrap(p.result);
    });
}

} // namespace paint_entry

namespace P = paint_entry;

member_table Element_paint_def() {
    static const JSCFunctionListEntry members[] = {
        property("paintBackground", P::get_painter,
                 P::set_painter<html::element::PAINT_BACKGROUND, hruntime::ATOM_PAINT_BACKGROUND>),
        property("paintContent", P::get_painter,
                 P::set_painter<html::element::PAINT_CONTENT, hruntime::ATOM_PAINT_CONTENT>),
        property("paintForeground", P::get_painter,
                 P::set_painter<html::element::PAINT_FOREGROUND, hruntime::ATOM_PAINT_FOREGROUND>),
        property("paintOutline", P::get_painter,
                 P::set_painter<html::element::PAINT_OUTLINE, hruntime::ATOM_PAINT_OUTLINE>),
        method("requestPaint", 0, P::request_paint),
        method("flushPaint", 0, P::flush_paint),
        method("xcall", 2, P::xcall),
    };
    return member_table(members, std::size(members));
}

namespace {

// An Element object's element; null for objects no longer bound.
html::element* element_of(JSContext* ctx, JSValueConst obj) { return element_ptr_of(ctx, obj); }

// Whether the object's prototype chain has the name: the element's own
// members (nextElementSibling, className, ...) and what script added there.
bool prototype_answers(JSContext* ctx, JSValueConst obj, JSAtom prop) {
    JSValue proto = JS_GetPrototype(ctx, obj);
    if (JS_IsException(proto)) {
        drop_exception(ctx);
        return false;
    }
    int r = JS_IsObject(proto) ? JS_HasProperty(ctx, proto, prop) : 0;
    JS_FreeValue(ctx, proto);
    if (r < 0) {
        drop_exception(ctx);
        return false;
    }
    return r > 0;
}

int element_get_own_property(JSContext* ctx, JSPropertyDescriptor* desc, JSValueConst obj, JSAtom prop) {
    html::element* el = element_of(ctx, obj);
    if (!el) return 0;
    xcontext c(ctx);
    html::view* v = c.pview();
    // The style names the behaviors; resolving it attaches them. A dropped
    // style is resolved here only for a name the prototype chain lacks: no
    // behavior's script object or passport takes the name of an element
    // member, and a loop that sets classes and walks to the next sibling
    // must not resolve every style one by one (the next layout resolves
    // them together). A script class the new style gives comes with the
    // view's update whether or not the style was resolved here.
    const html::style* st = el->style.get();
    bool dropped = !st || st == html::element::null_style();
    if (v && el->doc() && dropped && !prototype_answers(ctx, obj, prop)) el->get_style(*v);
    for (tool::handle<html::ctl> b(el->behavior.get()); b; b = b->next) {
        hvalue iface;
        if (b->get_script_interface(c, iface) && JS_IsObject(iface.get())) {
            int r = JS_GetOwnProperty(ctx, desc, iface.get(), prop);
            if (r != 0) return r;
            continue;
        }
        // A behavior with a passport of that name shows as its asset
        // (element.vlist, element.scrollbar, ...).
        if (behavior_passport_property(ctx, desc, b.get(), prop)) return 1;
    }
    return 0;
}

int element_define_own_property(JSContext* ctx, JSValueConst obj, JSAtom prop, JSValueConst, JSValueConst,
                                 JSValueConst, int) {
    if (html::element* el = element_of(ctx, obj)) {
        const uint32_t* atoms = xcontext(ctx).known_atoms();
        if (prop == atoms[37]) el->flags |= html::element::WANTS_SIZE_CHANGE; // "onsizechange"
        else if (prop == atoms[39]) el->flags |= html::element::WANTS_VISIBILITY_CHANGE; // "onvisibilitychange"
    }
    return JS_EXOTIC_NOT_HANDLED;
}

int element_has_property(JSContext* ctx, JSValueConst, JSAtom prop) {
    const char* name = JS_AtomToCString(ctx, prop);
    if (!name) {
        drop_exception(ctx);
        return JS_EXOTIC_NOT_HANDLED;
    }
    bool known = false;
    if (name[0] == 'o' && name[1] == 'n' && name[2]) {
        tool::ustring rest(tool::chars(name + 2));
        known = html::known_element_event_name(rest.chars());
    }
    JS_FreeCString(ctx, name);
    return known ? 1 : JS_EXOTIC_NOT_HANDLED;
}

} // namespace

int behavior_passport_property(JSContext* ctx, JSPropertyDescriptor* desc, html::ctl* b, JSAtom prop) {
    eom_passport_t* pp = b->asset_get_passport();
    if (!pp || pp->name != prop) return 0;
    if (desc) {
        desc->flags = JS_PROP_CONFIGURABLE | JS_PROP_WRITABLE | JS_PROP_ENUMERABLE;
        desc->getter = JS_UNDEFINED;
        desc->setter = JS_UNDEFINED;
        desc->value = wrap_asset(ctx, b->as_asset());
    }
    return 1;
}

JSClassExoticMethods Element_exotic = [] {
    JSClassExoticMethods m{};
    m.get_own_property = element_get_own_property;
    m.define_own_property = element_define_own_property;
    m.has_property = element_has_property;
    return m;
}();

} // namespace qjs
