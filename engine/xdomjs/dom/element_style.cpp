// The Style class: every CSS property is an accessor of a Style object, by
// its CSS or camelCase name, reading the computed style and writing the
// element's style attributes; the methods read single properties, write and
// remove declarations, style variables, the cursor and the CSS text.
//
// note: a write changes the element's own declarations at once and leaves
// the restyle to the view's update queue, so many writes cost one restyle.
#include "engine/xdomjs/dom/element_style.h"
#include <cmath>
#include <limits>
#include "engine/xdomjs/dom/dom_classes.h"
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/script_classes.h"
#include "engine/xdomjs/runtime/xcontext.h"
#include "gool/bitmap.h"
#include "gool/cursor.h"
#include "gool/image.h"
#include "gool/name.h"
#include "gool/resolution_provider.h"
#include "html/css/element_context.h"
#include "html/css/pixels.h"
#include "html/css/properties.h"
#include "html/css/property_text.h"
#include "html/css/size_v.h"
#include "html/css/style.h"
#include "html/css/style_loading.h"
#include "html/css/style_prop_list.h"
#include "html/css/value_parser.h"
#include "html/css/value_readers.h"
#include "html/css/variables.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/dom/inline_style.h"
#include "html/view/view.h"
#include "tool/function_value.h"

namespace qjs {

// --- units ------------------------------------------------------------------

gool::geom::size_t<int> ppi_of(html::view* v) {
    gool::sizei ppi = v ? v->pixels_per_inch() : gool::resolution_provider::desktop()->pixels_per_inch();
    if (ppi.x <= 0) ppi.x = 96;
    if (ppi.y <= 0) ppi.y = 96;
    return ppi;
}

// Numbers for scripts pass through here so that a NaN from a computation reaches them as 0.
JSValue js_number(JSContext*, double v) {
    if (std::isnan(v)) v = 0;
    return JS_NewFloat64(nullptr, v + 0.0); // -0 reads as 0
}

// One DIP is 1/96 inch: 150 device pixels at 144 ppi are 150 * 96 / 144 = 100. The result keeps
// its fraction.
double to_dips(int ppx, int ppi) { return double(ppx) * 96.0 / double(ppi > 0 ? ppi : 96); }

int to_ppx(double dips, int ppi) {
    double d = dips * double(ppi > 0 ? ppi : 96) / 96.0;
    // NaN has to go first, as it compares false with both limits and would reach the cast. The
    // limits then saturate large values, infinities included, because casting a double outside the
    // range of int is undefined in C++.
    if (std::isnan(d)) return 0;
    if (d >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (d <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return int(d);
}

// --- names ------------------------------------------------------------------

int cssa_from_camel_case(tool::chars name) {
    tool::array<char> css;
    for (char ch : name) {
        if (ch >= 'A' && ch <= 'Z') {
            css.push('-');
            css.push(char(ch - 'A' + 'a'));
        } else
            css.push(ch);
    }
    unsigned id = html::cssa::lookup(tool::chars(css.head(), css.size()));
    return id == html::cssa::no_property ? -1 : int(id);
}

namespace {

// Looks the name up as given, with no camelCase conversion, and turns the lookup's unsigned
// no_property into -1 so callers can test for a negative id.
int css_id(tool::chars name) {
    unsigned id = html::cssa::lookup(name);
    return id == html::cssa::no_property ? -1 : int(id);
}

tool::string arg_string(JSContext* ctx, int argc, JSValueConst* argv, int i) {
    return i < argc ? conv<tool::string>::unwrap(ctx, argv[i]) : tool::string();
}

// The element of a Style object; "Element was deleted" for anything else.
html::element* style_element(JSContext* ctx, JSValueConst self) {
    auto* el = static_cast<html::element*>(JS_GetOpaque(self, Style_class_id));
    if (!el) throw om::type_error("Element was deleted");
    return held_node(ctx, el);
}

// The frame for calls on Style objects: the element comes from the object's opaque pointer and is
// held by a handle until the body returns. Errors thrown inside unwind to guarded.
template <typename F> JSValue style_call(JSContext* ctx, JSValueConst self, F&& body) {
    return guarded(ctx, [&]() -> JSValue {
        xcontext c(ctx);
        tool::handle<html::element> el(style_element(ctx, self));
        return body(c, el.get());
    });
}

// The computed style: resolved with a view, else the one cached.
const html::style* resolved_style(xcontext& c, html::element* el) {
    if (html::view* v = c.pview()) return el->get_style(*v, el->doc());
    return el->get_style();
}

// Used by the methods that promise text: an undefined value gives an empty string, not the word
// undefined.
JSValue text_of(JSContext* ctx, const tool::value& v) {
    if (v.is_undefined()) return JS_NewString(ctx, "");
    tool::ustring s = v.get(u"");
    return conv<tool::ustring>::wrap(ctx, s.chars());
}

// The element's own document comes first; the context's one serves an element that has none.
html::document* doc_of(xcontext& c, html::element* el) {
    html::document* d = el->doc();
    return d ? d : c.pdoc();
}

// The script value is turned into text whatever its type, then parsed by the rules of the given
// property. Results go into the caller's list, so several calls can fill one list before it is
// applied.
void parse_into(xcontext& c, html::element* el, int id, JSValueConst value, html::style_prop_list& list) {
    tool::ustring text = to_wstring(c.ctx, value);
    html::parse_css_property_as(doc_of(c, el), unsigned(id), text.chars(), list);
}

// --- accessors of CSS properties --------------------------------------------

JSValue style_getter_magic(JSContext* ctx, JSValueConst self, int, JSValueConst*, int id) {
    return style_call(ctx, self, [&](xcontext& c, html::element* el) {
        return conv<tool::value>::wrap(ctx, resolved_style(c, el)->to_value(unsigned(id)));
    });
}

// The declarations are parsed into a list of their own and applied in one step to the element's
// style attributes.
JSValue style_setter_magic(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv, int id) {
    return style_call(ctx, self, [&](xcontext& c, html::element* el) {
        tool::handle<html::style_prop_list> list(new html::style_prop_list());
        parse_into(c, el, id, argc > 0 ? argv[0] : JS_UNDEFINED, *list);
        el->set_style_attributes(c, *list);
        return JS_UNDEFINED;
    });
}

// QuickJS calls this hook whenever a name is looked up on a Style object. A CSS name, in either
// spelling, is answered as an own accessor although nothing is stored on the object. Any other
// name returns 0 and the lookup goes on to the prototype, where the methods are.
int style_get_own_property(JSContext* ctx, JSPropertyDescriptor* desc, JSValueConst, JSAtom prop) {
    tool::string key = atom_text(ctx, prop);
    int id = cssa_from_camel_case(key.chars());
    if (id < 0) return 0;
    // QuickJS passes a null descriptor when it only asks whether the property exists, so the two
    // functions are not created then. Otherwise they are made anew for each lookup and belong to
    // the caller.
    if (desc) {
        desc->flags = JS_PROP_GETSET;
        desc->value = JS_UNDEFINED;
        desc->getter = JS_NewCFunctionMagic(ctx, style_getter_magic, "style::getter", 0, JS_CFUNC_generic_magic, id);
        desc->setter = JS_NewCFunctionMagic(ctx, style_setter_magic, "style::setter", 1, JS_CFUNC_generic_magic, id);
    }
    return 1;
}

// --- methods ------------------------------------------------------------------

JSValue get_property_value(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return style_call(ctx, self, [&](xcontext&, html::element* el) {
        int id = css_id(arg_string(ctx, argc, argv, 0).chars());
        if (id < 0) return JS_NewString(ctx, "");
        return text_of(ctx, el->get_style()->to_value(unsigned(id)));
    });
}

// Important declarations go to the map's important part, replacing one of
// the same property; the normal one of that property goes.
struct important_edit : html::style_edit {
    const html::style_prop_list& list;
    explicit important_edit(const html::style_prop_list& l) : list(l) {}
    bool operator()(html::style_prop_map& map) override {
        for (const html::style_prop_list::item& it : list.declarations) {
            // An empty value takes out the normal declaration, so the property does not stand in
            // both parts.
            map.set(it.id, tool::value());
            auto& imp = map.important_declarations;
            // Walking from the end keeps the indexes still to be visited right when an entry is
            // removed.
            for (int i = imp.size() - 1; i >= 0; --i)
                if (imp[i].id == it.id) imp.remove(i);
            imp.push(it);
            html::STYLE_CHANGE_TYPE t = html::cssa::symbol_change_type(it.id);
            // The map remembers the strongest kind of change among its declarations, and here it
            // is only ever raised.
            if (t > map.max_change) map.max_change = t;
        }
        // False reports that nothing was edited, as when the value parsed to no declaration.
        return !list.declarations.is_empty();
    }
};

// The result says whether the name is a known property, not whether the value parsed. The third
// argument counts by truthiness: the word important makes the declaration important, an empty
// string does not.
JSValue set_property(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return style_call(ctx, self, [&](xcontext& c, html::element* el) {
        int id = css_id(arg_string(ctx, argc, argv, 0).chars());
        if (id < 0) return JS_FALSE;
        bool important = argc > 2 && JS_ToBool(ctx, argv[2]) > 0;
        tool::handle<html::style_prop_list> list(new html::style_prop_list());
        parse_into(c, el, id, argc > 1 ? argv[1] : JS_NewString(ctx, ""), *list);
        if (important) {
            important_edit edit(*list);
            el->update_a_style(c.pview(), c.pdoc(), edit, false);
        } else
            el->set_style_attributes(c, *list);
        return JS_TRUE;
    });
}

// Hands the map to set_element_style, which ignores unknown names, so the result is true even when
// nothing in the map was usable.
JSValue set_many(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return guarded(ctx, [&]() -> JSValue {
        xcontext c(ctx);
        tool::handle<html::element> el(this_element(ctx, self));
        set_element_style(c, el, argc > 0 ? argv[0] : JS_UNDEFINED);
        return JS_TRUE;
    });
}

JSValue remove_properties(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return style_call(ctx, self, [&](xcontext&, html::element* el) {
        el->remove_style_attributes();
        return JS_TRUE;
    });
}

// Returns the text of the computed value from before the removal, which may come from a style
// sheet and not from the element's own declarations.
JSValue remove_property(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return style_call(ctx, self, [&](xcontext&, html::element* el) {
        el->cloack_style_attribute();
        int id = css_id(arg_string(ctx, argc, argv, 0).chars());
        if (id < 0) return JS_NewString(ctx, "");
        // Read before the removal, since afterwards the old value could no longer be reported.
        tool::value was = el->get_style()->to_value(unsigned(id));
        if (was.is_undefined()) return JS_NewString(ctx, "");
        el->remove_style_attribute(unsigned(id));
        return text_of(ctx, was);
    });
}

// Gives a color object, or undefined when the name is unknown, the property has no value, or the
// value is not a color. The tests run in that order, so the conversion sees only values already
// recognised as colors.
JSValue color_of(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return style_call(ctx, self, [&](xcontext&, html::element* el) {
        int id = css_id(arg_string(ctx, argc, argv, 0).chars());
        if (id < 0) return JS_UNDEFINED;
        tool::value v = el->get_style()->to_value(unsigned(id));
        gool::color_v color;
        if (v.is_undefined() || !html::is_color_value(v) || !html::color_value(color, v, nullptr)) return JS_UNDEFINED;
        return new_color(ctx, color.to_argb());
    });
}

// A length arrives either as a plain length value or as a function value named length; other
// functions are refused.
bool is_length_value(const tool::value& v) {
    if (v.is_length()) return true;
    if (!v.is_function()) return false;
    tool::function_value* f = v.get_function();
    return f && f->name == tool::ustring(u"length");
}

// Converts a computed length to DIPs by way of whole device pixels: 15.7 pixels are cut to 15,
// which at 144 ppi gives 10. The horizontal axis is used whichever property is asked for. Without
// a view, or for a value that is no length, the result is undefined.
JSValue pixels_of(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return style_call(ctx, self, [&](xcontext& c, html::element* el) {
        int id = css_id(arg_string(ctx, argc, argv, 0).chars());
        html::view* v = c.pview();
        if (id < 0 || !v) return JS_UNDEFINED;
        tool::value val = el->get_style()->to_value(unsigned(id));
        if (!is_length_value(val)) return JS_UNDEFINED;
        html::size_v len;
        len.set(val, html::size_v::AS_NUMBER);
        // Whole device pixels: to_ppx at 96 ppi truncates and saturates.
        int ppx = to_ppx(html::pixels(*v, el, len, el->dim()).width_f(), 96);
        return js_number(ctx, to_dips(ppx, ppi_of(v).x));
    });
}

JSValue image_of(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return style_call(ctx, self, [&](xcontext& c, html::element* el) {
        html::view* v = c.pview();
        if (!v) return JS_NULL;
        // Resolving first refreshes the style that the last of the cases below reads through the
        // plain get_style().
        el->get_style(*v, el->doc());
        tool::handle<gool::image> img;
        // An unknown name gives -1, which matches no case and ends as null, just like a property
        // that carries no image.
        switch (css_id(arg_string(ctx, argc, argv, 0).chars())) {
        case 55: img = el->get_back_image(*v); break;
        case 189: img = el->get_fore_image(*v); break;
        case 105: img = el->get_style()->list_style_image.get_image(); break;
        default: break;
        }
        return img ? wrap_image(ctx, img.get()) : JS_NULL;
    });
}

// A variable's value as stored: text is parsed as a CSS value when it parses.
tool::value variable_value(xcontext& c, JSValueConst v) {
    if (JS_IsString(v)) {
        tool::ustring text = to_wstring(c.ctx, v);
        tool::value parsed;
        if (html::parse_css_value(c, text.chars(), parsed)) return parsed;
    }
    return conv<tool::value>::unwrap(c.ctx, v);
}

JSValue resolved_variable(xcontext& c, html::element* el, const tool::value& v) {
    html::element_context ec(c.pview(), el);
    return c.wrap(html::resolve_var(ec, v));
}

// Works both ways: an object sets the variables named by its own enumerable keys, anything else
// reads them all back. Values are stored as given and have their references resolved on reading.
JSValue variables(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return style_call(ctx, self, [&](xcontext& c, html::element* el) -> JSValue {
        JSValueConst map = argc > 0 ? argv[0] : JS_UNDEFINED;
        if (JS_IsObject(map)) {
            tool::dictionary<tool::string, tool::value, 11> vars;
            JSPropertyEnum* tab = nullptr;
            uint32_t len = 0;
            if (JS_GetOwnPropertyNames(ctx, &tab, &len, map, JS_GPN_STRING_MASK | JS_GPN_SYMBOL_MASK | JS_GPN_ENUM_ONLY) < 0)
                throw exec_exception();
            for (uint32_t i = 0; i < len; ++i) {
                hvalue val(JS_GetProperty(ctx, map, tab[i].atom));
                vars[atom_text(ctx, tab[i].atom)] = variable_value(c, val.get());
            }
            js_free_prop_enum(ctx, tab, len);
            el->set_style_variables(c.pview(), vars);
            return JS_UNDEFINED;
        }
        // Without a prototype the result holds variables alone, so looking up a name such as
        // toString finds nothing inherited.
        hvalue out(JS_NewObjectProto(ctx, JS_NULL));
        auto put = [&](const html::style_vars& set) {
            const html::style_vars held(set); // stays whole should resolving a value restyle the element
            for (const html::style_vars::item& it : held.items()) {
                tool::string name = gool::name::symbol_name(it.name);
                JS_SetPropertyStr(ctx, out.get(), name.c_str(), resolved_variable(c, el, it.val));
            }
        };
        put(el->get_style()->variables);
        // The element's own variables are written last, so they replace computed ones of the same
        // name.
        put(el->own_vars());
        return out.tearoff();
    });
}

// One argument reads, two write. An explicit undefined as second argument also reads, so it cannot
// be used to clear a variable. A name that is not found reads as undefined.
JSValue variable(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return style_call(ctx, self, [&](xcontext& c, html::element* el) -> JSValue {
        tool::string name = arg_string(ctx, argc, argv, 0);
        if (argc > 1 && !JS_IsUndefined(argv[1])) {
            tool::dictionary<tool::string, tool::value, 11> vars;
            vars[name] = variable_value(c, argv[1]);
            el->set_style_variables(c.pview(), vars);
            return JS_UNDEFINED;
        }
        html::element_context ec(c.pview(), el);
        tool::value out;
        if (!el->get_var(ec, gool::name::symbol(name), out, nullptr)) return JS_UNDEFINED;
        return c.wrap(html::resolve_var(ec, out));
    });
}

// A bitmap image becomes the cursor, with x and y as its hot spot, 0 by default. No image, or one
// that is not a bitmap, removes the cursor set earlier.
JSValue set_cursor(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return style_call(ctx, self, [&](xcontext& c, html::element* el) {
        gool::image* img = argc > 0 ? image_ptr_of(argv[0]) : nullptr;
        int x = argc > 1 && !JS_IsUndefined(argv[1]) ? conv<int>::unwrap(ctx, argv[1]) : 0;
        int y = argc > 2 && !JS_IsUndefined(argv[2]) ? conv<int>::unwrap(ctx, argv[2]) : 0;
        constexpr unsigned CURSOR = 117;
        html::view* v = c.pview();
        tool::handle<gool::cursor> cur;
        if (img && img->is_bitmap())
            cur = gool::cursor::from_bitmap(static_cast<gool::bitmap*>(img), img->get_url(), {x, y});
        // With no new cursor and no inline rules there is nothing to remove, and the element is
        // not given an empty set of rules for it.
        if (cur || el->inline_rules) {
            html::own_inline_rules(*el).set(CURSOR, cur ? tool::value(static_cast<tool::resource*>(cur.get())) : tool::value());
            // The cached style is dropped and, given a view, resolved again at once, so the mouse
            // check requested below works with the new cursor.
            el->clear_style();
            if (v) el->get_style(*v, el->doc());
        }
        if (v) v->request_check_mouse(true);
        return JS_TRUE;
    });
}

// Writes normal declarations first and important ones after, not in the order they were set. A red
// color and an important width of 10px read as "color: red;width: 10px !important;". An element
// without inline rules gives an empty string.
JSValue css_text(JSContext* ctx, JSValueConst self) {
    return style_call(ctx, self, [&](xcontext&, html::element* el) {
        el->cloack_style_attribute();
        tool::ustring out;
        if (html::style_prop_map* map = el->inline_rules.get()) {
            auto add = [&](const html::style_prop_list::item& it, bool important) {
                out += tool::ustring(html::cssa::symbol_name(it.id));
                out += u": ";
                out += it.val.get(u"");
                if (important) out += u" !important";
                out += u";";
            };
            for (const auto& it : map->declarations) add(it, false);
            for (const auto& it : map->important_declarations) add(it, true);
        }
        return conv<tool::ustring>::wrap(ctx, out.chars());
    });
}

// note: the new text replaces the declarations and queues the restyle as
// the other writers do; an empty text drops them.
JSValue set_css_text(JSContext* ctx, JSValueConst self, JSValueConst value) {
    return style_call(ctx, self, [&](xcontext& c, html::element* el) {
        tool::ustring text = to_wstring(ctx, value);
        el->cloack_style_attribute();
        if (text.is_empty()) {
            el->remove_style_attributes();
            return JS_UNDEFINED;
        }
        // The strength of the old declarations counts as well, because dropping them can need more
        // work than applying the new ones: replacing a width by a color still has to undo the
        // width.
        html::STYLE_CHANGE_TYPE was = el->inline_rules ? el->inline_rules->max_change : html::CHANGE_NONE;
        tool::handle<html::style_prop_map> map(new html::style_prop_map());
        html::parse_style_prop_list(doc_of(c, el), map.get(), text.chars());
        // The whole map is swapped, so declarations missing from the new text are gone, important
        // ones included.
        el->inline_rules = map;
        html::STYLE_CHANGE_TYPE kind = std::max(was, map->max_change);
        html::view* v = el->pview();
        el->drop_style(v);
        // At least a redraw is queued, even if both the old and the new text call for no change.
        el->enqueue_style_change(v, std::max(kind, html::CHANGE_REDRAW));
        return JS_UNDEFINED;
    });
}

void Style_finalizer(JSRuntime*, JSValue obj) {
    if (auto* el = static_cast<html::element*>(JS_GetOpaque(obj, Style_class_id))) el->release();
}

// Only the lookup hook is given. Reading and assigning a CSS name both find their accessor through
// it, while listing an object's keys does not show the CSS names. The struct lives as long as the
// program because QuickJS keeps a pointer to it.
JSClassExoticMethods style_exotic = {style_get_own_property};

} // namespace

// Gathers the whole map into one list and applies it once. With backgroundColor and an unknown
// name in the map, the first is applied and the second skipped. An argument that is not an object
// leaves the list empty, and the result is true all the same.
bool set_element_style(xcontext& c, html::element* el, JSValueConst map) {
    JSContext* ctx = c.ctx;
    tool::handle<html::style_prop_list> list(new html::style_prop_list());
    if (JS_IsObject(map)) {
        JSPropertyEnum* tab = nullptr;
        uint32_t len = 0;
        if (JS_GetOwnPropertyNames(ctx, &tab, &len, map, JS_GPN_STRING_MASK | JS_GPN_SYMBOL_MASK | JS_GPN_ENUM_ONLY) < 0)
            throw exec_exception();
        // Frees the key table on every way out of the block, also when reading or parsing a value
        // throws.
        struct freer {
            JSContext* ctx;
            JSPropertyEnum* tab;
            uint32_t len;
            ~freer() { js_free_prop_enum(ctx, tab, len); }
        } hold{ctx, tab, len};
        for (uint32_t i = 0; i < len; ++i) {
            int id = cssa_from_camel_case(atom_text(ctx, tab[i].atom).chars());
            if (id < 0) continue;
            hvalue val(JS_GetProperty(ctx, map, tab[i].atom));
            // A throwing getter in the map stops the call before set_style_attributes, so the
            // declarations already gathered are not applied.
            if (JS_IsException(val.raw())) throw exec_exception();
            parse_into(c, el, id, val.get(), *list);
        }
    }
    el->set_style_attributes(c, *list);
    return true;
}

// These names live on the prototype, while CSS names are answered by the object itself and so are
// found first. A member added here under the name of a CSS property would be hidden by it.
member_table Style_def() {
    static const JSCFunctionListEntry members[] = {
        constant("[Symbol.toStringTag]", "Element.Style"),
        method("getPropertyValue", 1, get_property_value),
        method("setProperty", 3, set_property),
        method("set", 1, set_many),
        method("removeProperties", 0, remove_properties),
        method("removeProperty", 1, remove_property),
        method("colorOf", 1, color_of),
        method("pixelsOf", 1, pixels_of),
        method("imageOf", 1, image_of),
        method("variables", 1, variables),
        method("variable", 2, variable),
        method("setCursor", 3, set_cursor),
        property("cssText", css_text, set_css_text),
    };
    return member_table(members, std::size(members));
}

// The element is referenced only once the object exists; Style_finalizer releases that reference
// when the object is collected.
JSValue new_style_object(JSContext* ctx, html::element* el) {
    JSValue obj = JS_NewObjectClass(ctx, int(Style_class_id));
    if (JS_IsException(obj)) return obj;
    el->add_ref();
    JS_SetOpaque(obj, el);
    return obj;
}

// The constructor is the Element constructor's `Style`, not a global.
void init_Style_class(context& cx) {
    JSContext* ctx = cx.ctx;
    register_class(ctx, {"Style", &Style_class_id, Style_finalizer, Style_def(), member_table(), 0,
                         construct_empty<&Style_class_id>, -1, &style_exotic});
    hvalue global(JS_GetGlobalObject(ctx));
    hvalue element(JS_GetPropertyStr(ctx, global.get(), "Element"));
    hvalue proto(JS_GetClassProto(ctx, Style_class_id));
    hvalue ctor(JS_GetPropertyStr(ctx, proto.get(), "constructor"));
    if (JS_IsObject(element.get()))
        JS_DefinePropertyValueStr(ctx, element.get(), "Style", ctor.copy(), JS_PROP_CONFIGURABLE);
}

} // namespace qjs
