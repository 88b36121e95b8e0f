// The global "Clipboard": scripts read and write the system clipboard as a
// plain object with one property per kind of data. Link and JSON items are
// the engine's own: the system clipboard never receives them, they travel
// in the data of drags that start in a window.
#include "engine/xdomjs/window/clipboard_namespace.h"
#include <cstring>
#include <iterator>
#include <stdexcept>
#include "engine/xdomjs/dom/dom_classes.h"
#include "engine/xdomjs/runtime/class_table.h"
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/registration.h"
#include "engine/xdomjs/runtime/script_classes.h"
#include "engine/xdomjs/runtime/xcontext.h"
#include "gool/image.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/dom/trust.h"
#include "html/view/clipboard.h"
#include "html/view/view.h"

namespace qjs {

namespace {

using namespace html::clipboard;

// The result only points into s, so s must outlive it; the terminating zero is not counted.
tool::bytes utf8_bytes(const tool::string& s) {
    return tool::bytes(reinterpret_cast<const unsigned char*>(s.c_str()), size_t(s.length()));
}

// Reading may run a script getter, whose exception is rethrown here as a C++ one. A property that
// is absent is no error and gives undefined.
hvalue get(JSContext* ctx, JSValueConst obj, const char* name) {
    hvalue v(JS_GetPropertyStr(ctx, obj, name));
    if (JS_IsException(v.raw())) throw om::js_error(ctx);
    return v;
}

// The HTML of an element: the range from just before it to just after it.
tool::handle<item> element_html(html::view* view, html::element* el) {
    // The range is expressed as positions within the parent, so an element without one has no
    // range and gives no item.
    if (!view || !el->parent.ptr()) return nullptr;
    tool::array<unsigned char> cf;
    html_cf(*view, el->position_in_parent(false), el->position_in_parent(true), cf);
    if (cf.size() == 0) return nullptr;
    return html_item::from_cf_html(cf.items());
}

// Wraps markup given as text in the clipboard's HTML format, then parses it back into an item, so
// both HTML sources end in the same kind of item. The source address is that of the calling
// context's document, else of the view's document, else empty.
tool::handle<item> text_html(JSContext* ctx, html::view* view, JSValueConst v) {
    xcontext c(ctx);
    html::document* doc = c.pdoc();
    if (!doc && view) doc = view->doc();
    tool::string html = conv<tool::string>::unwrap(ctx, v);
    tool::array<unsigned char> cf;
    html_cf(utf8_bytes(html), doc ? doc->url.chars() : tool::chars(), cf);
    if (cf.size() == 0) return nullptr;
    return html_item::from_cf_html(cf.items());
}

// A plain string becomes the address with an empty caption. An object supplies both through its
// properties, and other values give no item. The constructor takes the address first and the
// caption second.
tool::handle<item> link(JSContext* ctx, JSValueConst v) {
    if (JS_IsString(v)) return new link_item(to_wstring(ctx, v).chars(), tool::wchars());
    if (!JS_IsObject(v)) return nullptr;
    hvalue caption = get(ctx, v, "caption"), url = get(ctx, v, "url");
    return new link_item(to_wstring(ctx, url.raw()).chars(), to_wstring(ctx, caption.raw()).chars());
}

// Accepts an array, each element converted to text, or a single string. Other values, an empty
// array included, leave the list empty and so give no item.
tool::handle<item> files(JSContext* ctx, JSValueConst v) {
    auto* it = new file_item();
    // The handle owns the item from here on, so the throws below release it.
    tool::handle<item> keep(it);
    if (JS_IsArray(ctx, v)) {
        hvalue length = get(ctx, v, "length");
        int32_t n = 0;
        if (JS_ToInt32(ctx, &n, length.raw()) < 0) {
            // The engine's own exception must be cleared first, because the error thrown next
            // takes its place.
            drop_exception(ctx);
            throw om::type_error("int expected");
        }
        for (int32_t i = 0; i < n; ++i) {
            hvalue e(JS_GetPropertyUint32(ctx, v, uint32_t(i)));
            if (JS_IsException(e.raw())) throw om::js_error(ctx);
            it->files.push(to_wstring(ctx, e.raw()));
        }
    } else if (JS_IsString(v)) {
        it->files.push(to_wstring(ctx, v));
    }
    if (!it->files.size()) return nullptr;
    return keep;
}

// Stores the value as its JSON text, so later changes to the object do not reach the item. A value
// that cannot be serialized, such as a cyclic object, throws the engine's exception.
tool::handle<item> json(JSContext* ctx, JSValueConst v) {
    hvalue text(JS_JSONStringify(ctx, v, JS_UNDEFINED, JS_UNDEFINED));
    if (JS_IsException(text.raw())) throw om::js_error(ctx);
    tool::string s = conv<tool::string>::unwrap(ctx, text.raw());
    tool::handle<json_item> it(new json_item());
    it->json.push(utf8_bytes(s).start, utf8_bytes(s).length);
    return it.get();
}

// A value with no image behind it gives no item instead of an error.
tool::handle<item> image(JSValueConst v) {
    gool::image* img = image_ptr_of(v);
    return img ? new image_item(img) : nullptr;
}

// The item of one property; null when the value gives none.
tool::handle<item> item_of(JSContext* ctx, html::view* view, const char* key, JSValueConst v) {
    if (!std::strcmp(key, "text")) return new text_item(to_wstring(ctx, v).chars());
    if (!std::strcmp(key, "html")) {
        // Anything but an object, null included, is taken as markup text; an object has to be a
        // real element.
        if (!JS_IsObject(v)) return text_html(ctx, view, v);
        html::element* el = conv<html::element*>::unwrap(ctx, v);
        // Element.prototype unwraps to a placeholder, not to an element.
        if (!el || node_ptr_of(ctx, v) != el) throw om::type_error("Element expected");
        return element_html(view, el);
    }
    if (!std::strcmp(key, "link")) return link(ctx, v);
    if (!std::strcmp(key, "image")) return image(v);
    if (!std::strcmp(key, "file")) return files(ctx, v);
    if (!std::strcmp(key, "json")) return json(ctx, v);
    // An unknown property name is not an error: object2cbdata skips the null.
    return nullptr;
}

// The property of an item kind; null for kinds scripts do not see.
const char* kind_name(uint32_t type) {
    switch (type) {
    case cf_text: return "text";
    case cf_html: return "html";
    case cf_link: return "link";
    case cf_json: return "json";
    case cf_file: return "file";
    case cf_image: return "image";
    }
    return nullptr;
}

// Takes over the reference in v, even on failure. An exception value is accepted too and thrown
// here, which lets callers pass the result of a conversion without testing it first.
void set(JSContext* ctx, JSValueConst obj, const char* name, JSValue v) {
    if (JS_IsException(v) || JS_DefinePropertyValueStr(ctx, obj, name, v, JS_PROP_C_W_E) < 0)
        throw om::js_error(ctx);
}

// The type field decides which class the item is cast to, so it must match the item's real class.
// The result is a new reference or an exception value, which set() turns into a throw.
JSValue item_value(JSContext* ctx, item* it) {
    switch (it->type) {
    case cf_text: return conv<tool::ustring>::wrap(ctx, static_cast<text_item*>(it)->text.chars());
    case cf_html: {
        auto& h = static_cast<html_item*>(it)->html;
        return JS_NewStringLen(ctx, reinterpret_cast<const char*>(h.head()), size_t(h.size()));
    }
    case cf_link: {
        auto* l = static_cast<link_item*>(it);
        JSValue o = JS_NewObjectProto(ctx, JS_NULL);
        if (JS_IsException(o)) return o;
        // Owns the object while set() may throw; tearoff() then hands the reference to the caller.
        hvalue keep(o);
        set(ctx, o, "caption", conv<tool::ustring>::wrap(ctx, l->caption.chars()));
        set(ctx, o, "url", conv<tool::ustring>::wrap(ctx, l->url.chars()));
        return keep.tearoff();
    }
    case cf_json: {
        auto& j = static_cast<json_item*>(it)->json;
        // JSON.parse needs a terminated text.
        tool::string text(reinterpret_cast<const char*>(j.head()), size_t(j.size()));
        JSValue v = JS_ParseJSON(ctx, text.c_str(), size_t(text.length()), "<fromJSON>");
        if (JS_IsException(v)) {
            drop_exception(ctx); // text that does not parse reads as undefined
            return JS_UNDEFINED;
        }
        return v;
    }
    case cf_file: {
        auto& files = static_cast<file_item*>(it)->files;
        JSValue a = JS_NewArray(ctx);
        if (JS_IsException(a)) return a;
        // Frees the partly filled array if defining one of its elements fails.
        hvalue keep(a);
        for (int i = 0; i < files.size(); ++i)
            if (JS_DefinePropertyValueUint32(ctx, a, uint32_t(i), conv<tool::ustring>::wrap(ctx, files[i].chars()),
                                             JS_PROP_C_W_E) < 0)
                throw om::js_error(ctx);
        return keep.tearoff();
    }
    case cf_image: {
        gool::image* img = static_cast<image_item*>(it)->image.get();
        // An item that holds no image still shows up as a property, with the value null.
        return img ? wrap_image(ctx, img) : JS_NULL;
    }
    }
    return JS_UNDEFINED;
}

// These are the same kinds kind_name() can name; a kind added to one has to be added to the other
// and to item_value().
constexpr uint32_t all_formats = cf_text | cf_html | cf_link | cf_json | cf_file | cf_image;

// What another program or document put on the clipboard is the machine's:
// a document without system access reads none of it.
JSValue read(JSContext* ctx, JSValueConst, int, JSValueConst*) {
    if (refuse_without(ctx, html::FEATURE_SYSTEM)) return JS_EXCEPTION;
    return guarded(ctx, [&] {
        // The qualification is needed: the property helper get() in this namespace hides the
        // clipboard function of that name.
        tool::handle<data> d = html::clipboard::get(all_formats);
        return cbdata2object(ctx, d.get());
    });
}

JSValue read_text(JSContext* ctx, JSValueConst, int, JSValueConst*) {
    if (refuse_without(ctx, html::FEATURE_SYSTEM)) return JS_EXCEPTION;
    return guarded(ctx, [&] {
        tool::ustring text;
        // A clipboard without text answers undefined, which a script can tell apart from an empty
        // string.
        if (!html::clipboard::get(text)) return JS_UNDEFINED;
        return conv<tool::ustring>::wrap(ctx, text.chars());
    });
}

// Both writers answer whether something reached the clipboard.
// A document of lower trust writes the clipboard as a page's copy does: on
// the user's gesture in it, never on its own (what the user copied in the
// local page is what they paste).
void require_gesture(JSContext* ctx) {
    // Either condition is enough: local origin, or a user gesture in the document. It refuses by
    // throwing, so it must be called inside guarded().
    if (!(features_of(ctx) & html::LOCAL_ORIGIN) && !html::in_gesture(document_of(ctx)))
        throw om::type_error("a document of lower trust writes the clipboard only on the user's gesture");
}

JSValue write(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        // A missing argument is passed as undefined, for which object2cbdata answers data without
        // items.
        tool::handle<data> d = object2cbdata(ctx, view_of(ctx), argc > 0 ? argv[0] : JS_UNDEFINED);
        require_gesture(ctx);
        return JS_NewBool(ctx, html::clipboard::set(d.get()));
    });
}

JSValue write_text(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        require_gesture(ctx);
        tool::handle<data> d(new data());
        d->add(new text_item(to_wstring(ctx, argc > 0 ? argv[0] : JS_UNDEFINED).chars()));
        return JS_NewBool(ctx, html::clipboard::set(d.get()));
    });
}

JSValue has(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        tool::string name = conv<tool::string>::unwrap(ctx, argc > 0 ? argv[0] : JS_UNDEFINED);
        tool::handle<data> d = html::clipboard::get(all_formats);
        bool found = false;
        // With no data the answer stays false. The name is compared with each item's
        // format_name(), not with the property names from kind_name().
        if (d)
            for (auto& it : d->items)
                found = found || it->format_name() == name.chars();
        return JS_NewBool(ctx, found);
    });
}

member_table Clipboard_def() {
    // Static because the returned table points into it, and QuickJS can keep pointers to function
    // entries until the functions are first used.
    static const JSCFunctionListEntry entries[] = {
        method("read", 0, read),   method("readText", 0, read_text), method("write", 1, write),
        method("writeText", 1, write_text), method("has", 1, has),
    };
    return member_table(entries, std::size(entries));
}

} // namespace

// Makes one item for each own enumerable property that yields one, in property order. For {text:
// "a", foo: 1} the result holds only the text item, though foo is read as well. A value that is no
// object gives empty data, not null.
tool::handle<data> object2cbdata(JSContext* ctx, html::view* view, JSValueConst v) {
    tool::handle<data> d(new data());
    if (!JS_IsObject(v)) return d;
    JSPropertyEnum* keys = nullptr;
    uint32_t count = 0;
    if (JS_GetOwnPropertyNames(ctx, &keys, &count, v, JS_GPN_STRING_MASK | JS_GPN_SYMBOL_MASK | JS_GPN_ENUM_ONLY) < 0)
        throw om::js_error(ctx);
    // Releases the key list on every way out, since the feature check, getters and conversions in
    // the loop can all throw.
    struct freer {
        JSContext* ctx;
        JSPropertyEnum* keys;
        uint32_t count;
        ~freer() { js_free_prop_enum(ctx, keys, count); }
    } free_keys{ctx, keys, count};
    for (uint32_t i = 0; i < count; ++i) {
        tool::string key = atom_text(ctx, keys[i].atom);
        // Files named on the clipboard or in a drag hand them to whoever
        // pastes or takes the drop: only a script that may read them names them.
        if (key == tool::chars("file")) require_features(ctx, html::FEATURE_FILES | html::LOCAL_ORIGIN);
        // This can run a getter, so it comes after the check for "file": a refused script fails
        // before that property is read.
        hvalue value(JS_GetProperty(ctx, v, keys[i].atom));
        if (JS_IsException(value.raw())) throw om::js_error(ctx);
        if (tool::handle<item> it = item_of(ctx, view, key.c_str(), value.raw())) d->add(it.get());
    }
    return d;
}

// The reverse of object2cbdata. Null data gives an empty object, and of two items of one kind the
// later replaces the earlier. Failures are thrown, so callers need guarded() or a handler of their
// own.
JSValue cbdata2object(JSContext* ctx, data* d) {
    // Without a prototype the object shows only the kinds present; names such as toString are not
    // found on it.
    JSValue o = JS_NewObjectProto(ctx, JS_NULL);
    if (JS_IsException(o)) throw om::js_error(ctx);
    hvalue keep(o);
    if (d)
        for (auto& it : d->items)
            if (const char* name = kind_name(it->type)) set(ctx, o, name, item_value(ctx, it.get()));
    return keep.tearoff();
}

// Setup code has no script caller to receive an engine exception, so each failure clears the
// pending one and throws a C++ error instead.
void init_Clipboard_namespace(context& cx) {
    member_table def = Clipboard_def();
    JSValue clipboard = JS_NewObject(cx.ctx);
    if (JS_IsException(clipboard)) {
        drop_exception(cx.ctx);
        throw std::runtime_error("cannot make the Clipboard object");
    }
    JS_SetPropertyFunctionList(cx.ctx, clipboard, def.start, int(def.length));
    hvalue global(JS_GetGlobalObject(cx.ctx));
    // The definition consumes the object's reference even when it fails, so the error branch must
    // not free it. The property is configurable but neither writable nor enumerable: plain
    // assignment cannot replace it, while redefining or deleting can.
    if (JS_DefinePropertyValueStr(cx.ctx, global.get(), "Clipboard", clipboard, JS_PROP_CONFIGURABLE) < 0) {
        drop_exception(cx.ctx);
        throw std::runtime_error("cannot define the Clipboard object");
    }
}

} // namespace qjs
