// What getComputedStyle(element, pseudo) answers: an object that reads the
// target's style at each query, never cached. Box sizes, margins, paddings
// and offsets are used values in px, computed from the layout; every other
// property is the computed value. The object keeps only weak handles: once
// the view or the target is gone the used values are undefined.
//
// todo: the object is a script class of its own; it becomes an asset with a
// passport once script objects of assets exist.
#include <cmath>
#include "engine/xdomjs/element_style.h"
#include "engine/xdomjs/global_object.h"
#include "engine/xdomjs/xcontext.h"
#include "html/css/properties.h"
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/dom/generated_content.h"
#include "html/layout/layout_data.h"
#include "html/view/view.h"
#include "tool/value.h"

namespace qjs {

namespace {

// Zero until the first add_class call gives it an id, then shared by all runtimes of the process.
JSClassID computed_style_class_id;

// The native half of one script object: set as its opaque pointer and deleted by the finalizer.
struct computed_style {
    tool::weak_handle<html::view> view;
    tool::weak_handle<html::element> target;
};

// Lengths are kept in thousandths: 12.3456 becomes 12346. NaN is turned into 0 and the range
// clamped before the cast, because converting either to int would be undefined.
tool::value px(double dips) {
    double t = std::round(dips * 1000.0); // halves away from zero
    if (std::isnan(t)) t = 0;
    t = std::fmax(std::fmin(t, 2147483647.0), -2147483647.0);
    return tool::value::make_length(int(t), tool::value::PX);
}

// The property id of a script name: CSS names with "-", else camelCase.
int property_of(tool::chars name) {
    // A single dash decides: "margin-left" is looked up as a CSS name, "marginLeft" and "width" go
    // through the camelCase lookup.
    for (char ch : name)
        if (ch == '-') {
            unsigned id = html::cssa::lookup(name);
            return id == html::cssa::no_property ? -1 : int(id);
        }
    return cssa_from_camel_case(name);
}

// The used value of the property, or false when the computed one holds.
bool used_value(html::view& v, html::element& el, tool::chars name, tool::value& out) {
    auto is = [&](const char* n) { return name == tool::chars(n); };
    gool::sizei ppi = ppi_of(&v);
    auto dx = [&](int ppx) { return px(to_dips(ppx, ppi.x)); };
    const html::layout_data* ld = el.layout.get();
    // Answers for one of four names, with `i` indexing both the names and the layout's sides.
    // `get` runs only when there is layout data, so the callers' lambdas may dereference `ld`;
    // without it the answer is 0.
    auto side = [&](const char* const names[4], auto get) {
        for (int i = 0; i < 4; ++i)
            if (is(names[i])) {
                out = dx(ld ? get(i) : 0);
                return true;
            }
        return false;
    };
    if (is("width")) {
        html::recti b = el.content_box(v);
        out = px(to_dips(std::abs(b.e.x - b.s.x), ppi.x));
        return true;
    }
    if (is("height")) {
        html::recti b = el.content_box(v);
        out = px(to_dips(std::abs(b.e.y - b.s.y), ppi.y));
        return true;
    }
    // Reads INT_MIN and INT_MIN + 1 as 0 and passes everything from -2147483646 up unchanged.
    auto known = [](int32_t x) { return x < -2147483646 ? 0 : x; };
    if (is("min-width")) return out = dx(ld ? known(ld->min_content_width) : 0), true;
    if (is("min-height")) return out = dx(ld ? known(ld->min_content_height) : 0), true;
    static const char* const margins[4] = {"margin-left", "margin-top", "margin-right", "margin-bottom"};
    static const char* const paddings[4] = {"padding-left", "padding-top", "padding-right", "padding-bottom"};
    if (side(margins, [&](int i) { return int(ld->margin[i]); })) return true;
    // The larger of the outer and inner padding is reported, not their sum.
    if (side(paddings, [&](int i) { return std::max(ld->padding_outer[i], ld->padding_inner[i]); })) return true;
    static const char* const offsets[4] = {"left", "top", "right", "bottom"};
    for (int i = 0; i < 4; ++i)
        if (is(offsets[i])) {
            html::element* p = el.abs_pos_parent(v);
            // Without such a parent the answer is undefined, and true keeps the caller from
            // falling back to the computed value.
            if (!p) {
                out = tool::value();
                return true;
            }
            // Both boxes are taken in view coordinates, so that their edges can be subtracted.
            html::recti b = el.border_box(v, html::element::TO_VIEW), c = p->content_box(v, html::element::TO_VIEW);
            // Distances inward from the parent's edges, in the order of `offsets`. With a parent
            // from 100 to 500 and a box from 120 to 200, left is 20 and right is 300.
            int d[4] = {b.s.x - c.s.x, b.s.y - c.s.y, c.e.x - b.e.x, c.e.y - b.e.y};
            out = dx(d[i]);
            return true;
        }
    return false;
}

// The value of the property named; false for a name that is no property.
bool lookup(computed_style& cs, tool::chars name, tool::value& out) {
    int id = property_of(name);
    if (id < 0) return false;
    // Strong handles for the length of the query, so that neither object can go away while its
    // layout and style are read.
    tool::handle<html::view> v(cs.view.ptr());
    tool::handle<html::element> el(cs.target.ptr());
    out = tool::value();
    // True with an undefined value: the property still exists, there is just nothing to read. This
    // also covers an element that has moved to another view.
    if (!v || !el || el->pview() != v.get()) return true;
    // Back to the CSS spelling, because used_value compares dashed names; a query for "marginLeft"
    // arrives there as "margin-left".
    tool::string css = html::cssa::symbol_name(unsigned(id));
    if (used_value(*v, *el, css.chars(), out)) return true;
    out = el->get_style(*v, el->doc())->to_value(unsigned(id));
    return true;
}

computed_style* self_of(JSValueConst self) {
    return static_cast<computed_style*>(JS_GetOpaque(self, computed_style_class_id));
}

// Returns 1 for a found property and 0 otherwise, upon which QuickJS goes on to the prototype.
// That is how getPropertyValue and the symbol keys, refused here as non-strings, are reached.
int get_own_property(JSContext* ctx, JSPropertyDescriptor* desc, JSValueConst obj, JSAtom prop) {
    computed_style* cs = self_of(obj);
    if (!cs) return 0;
    hvalue key(JS_AtomToValue(ctx, prop));
    if (!JS_IsString(key.get())) return 0;
    tool::value v;
    if (!lookup(*cs, atom_text(ctx, prop).chars(), v)) return 0;
    // QuickJS passes a null descriptor when it asks only whether the property exists. The flags
    // leave it neither writable nor configurable.
    if (desc) {
        desc->flags = JS_PROP_ENUMERABLE;
        desc->value = xcontext(ctx).wrap(v);
        desc->getter = desc->setter = JS_UNDEFINED;
    }
    return 1;
}

// A missing or non-string argument and an unknown name give an empty string, not an exception.
JSValue get_property_value(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return guarded(ctx, [&]() -> JSValue {
        computed_style* cs = self_of(self);
        tool::value v;
        if (!cs || argc < 1 || !JS_IsString(argv[0])) return JS_NewString(ctx, "");
        tool::string name = conv<tool::string>::unwrap(ctx, argv[0]);
        if (!lookup(*cs, name.chars(), v)) return JS_NewString(ctx, "");
        tool::ustring text = v.get(u"");
        return conv<tool::ustring>::wrap(ctx, text.chars());
    });
}

// The pointer is null if the object died before its opaque was set; deleting null does nothing.
void finalizer(JSRuntime*, JSValue obj) { delete self_of(obj); }

JSClassExoticMethods exotic = {get_own_property};

} // namespace

// A null element gives undefined. An empty or non-string second argument, or a name other than the
// three below, keeps the element itself as the target.
hvalue get_computed_style(xcontext& c, html::element* el, const hvalue& second) {
    if (!el) return hvalue(JS_UNDEFINED);
    html::element* target = el;
    if (JS_IsString(second.get())) {
        tool::string pseudo = conv<tool::string>::unwrap(c.ctx, second.get());
        if (!pseudo.is_empty()) {
            // No generated content at all gives undefined. If only the requested part is absent,
            // the target is null and an object is still returned, whose properties read as
            // undefined.
            if (!el->generated) return hvalue(JS_UNDEFINED);
            if (pseudo == tool::string("before")) target = el->generated->before.get();
            else if (pseudo == tool::string("after")) target = el->generated->after.get();
            else if (pseudo == tool::string("marker")) target = el->generated->marker.get();
        }
    }
    // Must come before the prototype lookup, which needs a valid class id.
    add_class(c.ctx, "computed_style", &computed_style_class_id, finalizer, &exotic);
    hvalue proto(JS_GetClassProto(c.ctx, computed_style_class_id));
    // Prototypes belong to a context, so the first request in each context builds one.
    if (!JS_IsObject(proto.get())) {
        // Static because QuickJS may go back to these entries when a member is first used.
        static const JSCFunctionListEntry members[] = {
            constant("[Symbol.toStringTag]", "computed_style"),
            method("getPropertyValue", 1, get_property_value),
        };
        proto = hvalue(JS_NewObject(c.ctx));
        JS_SetPropertyFunctionList(c.ctx, proto.get(), members, int(std::size(members)));
        // The call takes over a reference, so it gets a copy and `proto` keeps its own.
        JS_SetClassProto(c.ctx, computed_style_class_id, proto.copy());
    }
    hvalue obj(JS_NewObjectClass(c.ctx, int(computed_style_class_id)));
    // Checked before the native part is allocated, so that throwing here leaks nothing.
    if (JS_IsException(obj.raw())) throw exec_exception();
    auto* cs = new computed_style();
    cs->view = c.pview();
    cs->target = target;
    // From here on the script object owns `cs`.
    JS_SetOpaque(obj.get(), cs);
    return obj;
}

} // namespace qjs
