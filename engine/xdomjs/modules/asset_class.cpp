// The Asset class: an asset's passport seen as script properties, methods
// and iteration; and native libraries for scripts.
#include <dlfcn.h>
#include "engine/xdomjs/modules/asset.h"
#include "engine/xdomjs/runtime/class_table.h"
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/hruntime.h"
#include "engine/xdomjs/runtime/powers.h"
#include "engine/xdomjs/runtime/registration.h"
#include "engine/xdomjs/runtime/script_classes.h"
#include "html/dom/trust.h"
#include "html/view/view.h"
#include "sdk/eom_passport.h"
#include "tool/environment.h"
#include "tool/value.h"

namespace qjs {

// Shows native assets to scripts by answering property hooks from the asset's passport. asset_get
// hands out functions that carry a method's index, and js_method uses that index to find the
// method again when the script calls. A wrapper owns one reference to its asset, taken in
// wrap_asset and given back in asset_finalizer. init_Asset_class sets the class id and the atoms
// the hooks compare with, so it has to run before assets are wrapped. load_native_library brings
// in values made by native code.
JSClassID Asset_class_id;

namespace {

using ostrel::om::passport;


// JS_GetOpaque compares the class id, so objects of other classes and plain values give null. The
// pointer is borrowed from the wrapper.
eom_asset_t* asset_of(JSValueConst v) {
    return Asset_class_id ? static_cast<eom_asset_t*>(JS_GetOpaque(v, Asset_class_id)) : nullptr;
}

// Accepts null, so it can be chained onto asset_of; null therefore means either no asset or an
// asset without passport.
const passport* passport_of(eom_asset_t* a) {
    return a && a->isa && a->isa->asset_get_passport ? a->isa->asset_get_passport(a) : nullptr;
}

tool::string name_of(uint64_t atom) { return hruntime::current().symbol_name_a(uint32_t(atom)); }

// The index found here becomes the magic number of the script function, so it has to mean the same
// method when js_method reads it later.
int method_index(const passport* p, JSAtom a) {
    for (uint64_t i = 0; i < p->method_count; ++i)
        if (p->methods[i].name == a) return int(i);
    return -1;
}

const ostrel::om::property_def* property_named(const passport* p, JSAtom a) {
    for (uint64_t i = 0; i < p->property_count; ++i)
        if (p->properties[i].name == a) return &p->properties[i];
    return nullptr;
}

// The well-known symbols the hooks answer; the engine's predefined atoms are
// the same in every runtime.
JSAtom well_known(JSContext* ctx, const char* name) {
    hvalue symbol(JS_GetPropertyStr(ctx, hvalue(JS_GetGlobalObject(ctx)).get(), "Symbol"));
    hvalue sym(JS_GetPropertyStr(ctx, symbol.get(), name));
    JSAtom a = JS_ValueToAtom(ctx, sym.get());
    JS_FreeAtom(ctx, a);
    return a;
}
JSAtom iterator_atom, to_primitive_atom, next_atom;

// Both casts view the same storage: nothing is converted or copied, and the tool::value keeps
// ownership of what native code writes into it.
tool::value* as_values(VALUE* v) { return reinterpret_cast<tool::value*>(v); }
VALUE* as_host(tool::value* v) { return reinterpret_cast<VALUE*>(v); }

// The function carries only an index, not an asset: the asset is the `this` of the call, and the
// index is checked against that asset's own method count.
JSValue js_method(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv, int magic) {
    eom_asset_t* a = asset_of(self);
    if (!a) return JS_ThrowTypeError(ctx, "Asset expected");
    const passport* p = passport_of(a);
    if (!p || uint64_t(magic) >= p->method_count) return JS_UNDEFINED;
    const ostrel::om::method_def& def = p->methods[magic];
    // Surplus arguments are dropped and missing ones are not filled in. With three declared
    // parameters, a call with five passes 3 and a call with one passes 1.
    int n = argc < int(def.params) ? argc : int(def.params);
    tool::value in_place[8];
    tool::array<tool::value> on_heap;
    tool::value* args = in_place;
    if (n > 8) {
        on_heap.size(n);
        args = on_heap.head();
    }
    for (int i = 0; i < n; ++i) args[i] = conv<tool::value>::unwrap(ctx, argv[i]);
    tool::value out;
    // The behaviors' doors check the caller as well as their element.
    html::calling_scope caller(features_of(ctx));
    if (!def.func(a, UINT(n), as_host(args), as_host(&out)))
        return JS_ThrowTypeError(ctx, "method %s::%s", name_of(p->name).c_str(), name_of(def.name).c_str());
    return conv<tool::value>::wrap(ctx, out);
}

// Steps the asset with a null state, so no position is kept on the script side, unlike in
// js_iterator_next.
JSValue js_next(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    eom_asset_t* a = asset_of(self);
    if (!a) return JS_ThrowTypeError(ctx, "Asset expected");
    const passport* p = passport_of(a);
    if (!p || !p->next) return JS_UNDEFINED;
    tool::value out;
    JSValue step = JS_NewObject(ctx);
    if (JS_IsException(step)) return step;
    if (p->next(a, nullptr, as_host(&out))) {
        JS_SetPropertyStr(ctx, step, "done", JS_FALSE);
        JS_SetPropertyStr(ctx, step, "value", conv<tool::value>::wrap(ctx, out));
    } else {
        JS_SetPropertyStr(ctx, step, "done", JS_TRUE);
    }
    return step;
}

// One step of an iterator made by [Symbol.iterator](): data[0] is the asset,
// data[1] holds the passport's iteration state (property "state", the step's
// position), so that each loop walks from the start and moves on.
JSValue js_iterator_next(JSContext* ctx, JSValueConst, int, JSValueConst*, int, JSValue* data) {
    eom_asset_t* a = asset_of(data[0]);
    const passport* p = passport_of(a);
    JSValue step = JS_NewObject(ctx);
    if (JS_IsException(step)) return step;
    // The holder starts empty, so the first step hands the passport an undefined state.
    tool::value state = conv<tool::value>::unwrap(ctx, hvalue(JS_GetPropertyStr(ctx, data[1], "state")).get());
    tool::value out;
    if (p && p->next && p->next(a, as_host(&state), as_host(&out))) {
        // The advanced state has to be written back, or the following call would repeat this step.
        // At the end it is left as it was.
        JS_SetPropertyStr(ctx, data[1], "state", conv<tool::value>::wrap(ctx, state));
        JS_SetPropertyStr(ctx, step, "done", JS_FALSE);
        JS_SetPropertyStr(ctx, step, "value", conv<tool::value>::wrap(ctx, out));
    } else {
        JS_SetPropertyStr(ctx, step, "done", JS_TRUE);
    }
    return step;
}

// [Symbol.iterator](): a new iterator with a state of its own, so that a loop
// over the asset moves on from item to item and every loop starts afresh.
JSValue js_self(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    hvalue holder(JS_NewObject(ctx));
    JSValue data[2] = {self, holder.get()};
    // The function takes its own references to the asset and the holder, so both outlive this call
    // for as long as the iterator's next exists.
    hvalue next(JS_NewCFunctionData(ctx, js_iterator_next, 0, 0, 2, data));
    JSValue it = JS_NewObject(ctx);
    if (JS_IsException(it)) return it;
    // JS_SetPropertyStr consumes a reference while `next` releases its own on return, hence the
    // duplicate.
    JS_SetPropertyStr(ctx, it, "next", JS_DupValue(ctx, next.get()));
    return it;
}

JSValue js_to_primitive(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    const passport* p = passport_of(asset_of(self));
    if (!p) return JS_NewString(ctx, "[asset]");
    tool::string text("[asset ");
    text += name_of(p->name);
    text += "]";
    return conv<tool::string>::wrap(ctx, text.chars());
}

// A document not of this machine finds a member only when the list of what
// a web page may have holds it (powers.h): no member of the shell's or a
// host's objects, none that saves to a file.
bool hidden(JSContext* ctx, const passport* p, JSAtom a) {
    context* c = context::inst(ctx);
    if (!c || !c->web) return false;
    const tool::string owner = name_of(p->name), name = name_of(a);
    return !listed_power(owner.chars(), name.chars());
}

// Reports declared members only. Keys served by the item getter and the iteration names can be
// read through asset_get but are not reported here.
int asset_has(JSContext* ctx, JSValueConst obj, JSAtom a) {
    const passport* p = passport_of(asset_of(obj));
    return p && !hidden(ctx, p, a) && (method_index(p, a) >= 0 || property_named(p, a));
}

// The first match wins: iteration names, methods, property getters, the item getter, then
// toPrimitive. A getter that returns false does not end the search; the name goes on to the item
// getter.
JSValue asset_get(JSContext* ctx, JSValueConst obj, JSAtom a, JSValueConst) {
    eom_asset_t* asset = asset_of(obj);
    if (const passport* p = passport_of(asset)) {
        if (p->next) {
            if (a == next_atom) return JS_NewCFunction(ctx, js_next, "asset::next", 0);
            if (a == iterator_atom) return JS_NewCFunction(ctx, js_self, "asset::iterator", 0);
        }
        const bool shown = !hidden(ctx, p, a);
        int m = shown ? method_index(p, a) : -1;
        // A new function object is made at each read, so two reads of the same method do not
        // compare equal.
        if (m >= 0)
            return JS_NewCFunctionMagic(ctx, js_method, "asset::method", int(p->methods[m].params),
                                        JS_CFUNC_generic_magic, m);
        if (const ostrel::om::property_def* def = shown ? property_named(p, a) : nullptr; def && def->getter) {
            tool::value out;
            if (def->getter(asset, as_host(&out))) return conv<tool::value>::wrap(ctx, out);
        }
        if (p->item_getter) {
            tool::value key;
            uint32_t index = 0;
            // asset[3] reaches the item getter as the number 3, asset["title"] as a string.
            if (JS_AtomIsArrayIndex(ctx, &index, a)) key = tool::value(int(index));
            else key = conv<tool::value>::unwrap(ctx, hvalue(JS_AtomToString(ctx, a)).get());
            tool::value out;
            if (p->item_getter(asset, as_host(&key), as_host(&out))) return conv<tool::value>::wrap(ctx, out);
        }
    }
    if (a == to_primitive_atom) return JS_NewCFunction(ctx, js_to_primitive, "asset::toPrimitive", 1);
    return JS_UNDEFINED;
}

// Refused writes throw a TypeError naming the property.
int refuse(JSContext* ctx, const char* fmt, JSAtom a) {
    // The conversion can fail and give null, which the message replaces by an empty name and
    // JS_FreeCString accepts.
    const char* name = JS_AtomToCString(ctx, a);
    JS_ThrowTypeError(ctx, fmt, name ? name : "");
    JS_FreeCString(ctx, name);
    return -1;
}

// Answers 1 when the value was stored, -1 with an exception pending, and 0 when the item setter
// declines, in which case no exception is thrown here.
int asset_set(JSContext* ctx, JSValueConst obj, JSAtom a, JSValueConst value, JSValueConst, int) {
    eom_asset_t* asset = asset_of(obj);
    const passport* p = passport_of(asset);
    if (!p || ((method_index(p, a) >= 0 || property_named(p, a)) && hidden(ctx, p, a)))
        return refuse(ctx, "cannot set property '%s'", a);
    if (method_index(p, a) >= 0) return refuse(ctx, "'%s' is a method", a);
    if (const ostrel::om::property_def* def = property_named(p, a)) {
        if (!def->setter) return refuse(ctx, "property '%s' is read-only", a);
        tool::value x = conv<tool::value>::unwrap(ctx, value);
        html::calling_scope caller(features_of(ctx));
        if (def->setter(asset, as_host(&x))) return 1;
        // A setter can explain its refusal by leaving an error value in x, the same slot that
        // brought the new value in; its text becomes the message.
        if (x.is_error()) {
            tool::string text(x.get_chars());
            JS_ThrowTypeError(ctx, "%s", text.c_str());
            return -1;
        }
        return refuse(ctx, "setting property '%s'", a);
    }
    if (!p->item_setter) return refuse(ctx, "cannot set property '%s'", a);
    // An index is a number, as the getter hands it.
    tool::value key;
    uint32_t index = 0;
    if (JS_AtomIsArrayIndex(ctx, &index, a)) key = tool::value(int(index));
    else key = conv<tool::value>::unwrap(ctx, hvalue(JS_AtomToValue(ctx, a)).get());
    tool::value v = conv<tool::value>::unwrap(ctx, value);
    return p->item_setter(asset, as_host(&key), as_host(&v)) ? 1 : 0;
}

// The opaque pointer is null when no asset was attached, and then there is nothing to release.
void asset_finalizer(JSRuntime*, JSValue v) {
    if (eom_asset_t* a = static_cast<eom_asset_t*>(JS_GetOpaque(v, Asset_class_id))) a->isa->asset_release(a);
}

JSValue js_typeOf(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        xcontext c(ctx);
        return conv<tool::string>::wrap(ctx, asset_type_of(c, arg(argc, argv, 0)).chars());
    });
}

JSValue js_instanceOf(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        xcontext c(ctx);
        tool::string name = argc > 1 ? conv<tool::string>::unwrap(ctx, argv[1]) : tool::string();
        return JS_NewBool(ctx, asset_instance_of(c, arg(argc, argv, 0), name.chars()));
    });
}

// Hooks not set here stay null and keep the engine's ordinary behavior, so listing an asset's own
// keys does not show passport members.
JSClassExoticMethods asset_exotic = [] {
    JSClassExoticMethods m{};
    m.has_property = asset_has;
    m.get_property = asset_get;
    m.set_property = asset_set;
    return m;
}();

} // namespace

void init_Asset_class(context& cx) {
    static const JSCFunctionListEntry statics[] = {
        method("typeOf", 1, js_typeOf),
        method("instanceOf", 2, js_instanceOf),
    };
    // Done for the first context only, as the atoms are shared by the whole process; 0 marks them
    // as not yet looked up.
    if (!iterator_atom) {
        iterator_atom = well_known(cx.ctx, "iterator");
        to_primitive_atom = well_known(cx.ctx, "toPrimitive");
        next_atom = JS_NewAtom(cx.ctx, "next");
        // "next" is one of the engine's predefined atoms too, so its number stays valid after the
        // release.
        JS_FreeAtom(cx.ctx, next_atom);
    }
    // The count 2 has to follow the length of `statics`.
    register_class(cx.ctx, class_def{"Asset", &Asset_class_id, asset_finalizer, member_table(), member_table(statics, 2),
                                     0, illegal_constructor, JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE, &asset_exotic});
}

// Each call makes a separate wrapper with its own reference, so wrapping one asset twice gives two
// distinct script objects.
JSValue wrap_asset(JSContext* ctx, eom_asset_t* asset) {
    if (!asset) return JS_NULL;
    if (!Asset_class_id) return JS_UNDEFINED;
    JSValue obj = JS_NewObjectClass(ctx, int(Asset_class_id));
    if (JS_IsException(obj)) return obj;
    // The reference is taken only once the object exists, so the failure return above has nothing
    // to give back.
    asset->isa->asset_add_ref(asset);
    JS_SetOpaque(obj, asset);
    return obj;
}

// No reference is added: a caller that keeps the pointer beyond the wrapper's life needs its own.
eom_asset_t* asset_ptr_of(JSContext*, JSValueConst v) { return asset_of(v); }

tool::string asset_type_of(xcontext&, JSValueConst v) {
    eom_asset_t* a = asset_of(v);
    if (!a) throw om::type_error("Asset expected");
    const passport* p = passport_of(a);
    return p ? name_of(p->name) : tool::string("Asset");
}

// An asset without passport matches no name, not even "Asset", although asset_type_of answers
// "Asset" for it.
bool asset_instance_of(xcontext&, JSValueConst v, tool::chars name) {
    const passport* p = passport_of(asset_of(v));
    return p && name_of(p->name).chars() == name;
}

hvalue load_native_library(xcontext& c, const tool::string& name) {
    // Native code can do anything the process can: none for a document
    // from the network.
    require_features(c.ctx, html::LOCAL_ORIGIN);
    tool::chars n = name.chars();
    // Only libraries of the application's own folder.
    if (n.length == 0 || n.index_of('/') >= 0 || n.index_of('\\') >= 0 || n.index_of(tool::chars("..")) >= 0)
        return hvalue(JS_NULL);
    tool::string file = name;
    file += ".so";
    tool::string path = ::get_home(file.c_str());
    // Lazy binding resolves functions at their first call, so a missing one does not make the
    // opening fail here.
    void* lib = dlopen(path.c_str(), RTLD_LAZY);
    if (!lib) return hvalue(JS_NULL);
    using init_fn = void(const OSTREL_API*, VALUE*);
    auto* init = reinterpret_cast<init_fn*>(dlsym(lib, "OstrelLibraryInit"));
    if (!init) {
        dlclose(lib);
        return hvalue(JS_NULL);
    }
    tool::value v;
    init(html::view::plugin_api, as_host(&v));
    // The library may be closed only while v is undefined: a stored value can hold assets whose
    // functions live in the library's code.
    if (v.is_undefined()) {
        dlclose(lib);
        return hvalue(JS_NULL);
    }
    return hvalue(conv<tool::value>::wrap(c.ctx, v)); // the library stays loaded
}

} // namespace qjs
