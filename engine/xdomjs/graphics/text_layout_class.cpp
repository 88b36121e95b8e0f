// The Text class (Graphics.Text): a piece of styled text laid out by the
// engine's own flow, sized and measured in CSS pixels; and TextMetrics, the
// box of one line as Graphics.measureText places it.
#include <cmath>
#include "engine/xdomjs/dom/element_style.h"
#include "engine/xdomjs/graphics/graphics.h"
#include "engine/xdomjs/runtime/class_table.h"
#include "engine/xdomjs/runtime/xcontext.h"
#include "gool/font.h"
#include "html/dom/document.h"
#include "html/view/view.h"

namespace qjs {

// Binds native text layouts and line metrics to script objects through reference counts: each
// wrapper holds one reference in its opaque slot and its finalizer gives it back. Text members
// fetch the layout with this_text, which throws when there is none, and convert between script's
// CSS pixels and the layout's device pixels with text_scale. Several Text objects may share one
// layout, since width and height return a new wrapper after setting a value. TextMetrics getters
// go through metric, which answers undefined for an object without data.
JSClassID Graphics_Text_class_id, Graphics_Text_Metrics_class_id;

// Returns a borrowed pointer without adding a reference. JS_GetOpaque gives null for a value of
// another class, so callers have to test the result.
gool::text_layout* text_ptr_of(JSContext*, JSValueConst v) {
    return static_cast<gool::text_layout*>(JS_GetOpaque(v, Graphics_Text_class_id));
}

JSValue wrap_text_metrics(JSContext* ctx, xtext_metrics* m) {
    if (!m) return JS_NULL;
    JSValue obj = JS_NewObjectClass(ctx, int(Graphics_Text_Metrics_class_id));
    if (JS_IsException(obj)) return obj;
    // The reference is added only after the object exists, so the failure path above leaves the
    // count unchanged. From here the object owns it until Metrics_finalizer.
    m->add_ref();
    JS_SetOpaque(obj, m);
    return obj;
}

namespace {

// Makes a new script object on each call, even for a layout that already has one, so wrappers of
// one layout are not identical in script but see the same state. t must not be null.
JSValue wrap_text(JSContext* ctx, gool::text_layout* t) {
    JSValue obj = JS_NewObjectClass(ctx, int(Graphics_Text_class_id));
    if (JS_IsException(obj)) return obj;
    t->add_ref();
    JS_SetOpaque(obj, t);
    return obj;
}

void Text_finalizer(JSRuntime*, JSValue obj) {
    // An object may carry no layout, as when Text_ctor found no view; then there is nothing to
    // release.
    if (auto* t = static_cast<gool::text_layout*>(JS_GetOpaque(obj, Graphics_Text_class_id))) t->release();
}
void Metrics_finalizer(JSRuntime*, JSValue obj) {
    if (auto* m = static_cast<xtext_metrics*>(JS_GetOpaque(obj, Graphics_Text_Metrics_class_id))) m->release();
}

gool::text_layout* this_text(JSContext* ctx, JSValueConst self) {
    gool::text_layout* t = text_ptr_of(ctx, self);
    // Covers both an object of another class and a Text that was created without a layout.
    if (!t) throw om::type_error("Text was deleted");
    return t;
}

// Device pixels over CSS pixels on the vertical axis.
float text_scale(JSContext* ctx) {
    xcontext c(ctx);
    // CSS defines 96 pixels to the inch, so 192 ppi gives 2 and 120 ppi gives 1.25. The callers
    // multiply by this on the way into the layout and divide on the way out, for widths as well.
    return float(ppi_of(c.pview()).y) / 96.f;
}

JSValue numbers(JSContext* ctx, std::initializer_list<double> v) {
    JSValue a = JS_NewArray(ctx);
    uint32_t i = 0;
    for (double d : v) JS_SetPropertyUint32(ctx, a, i++, js_number(ctx, d));
    return a;
}

JSValue lines(JSContext* ctx, JSValueConst self) {
    return guarded(ctx, [&] { return JS_NewInt32(ctx, this_text(ctx, self)->get_lines_count()); });
}

// The string properties: read, or written from the value's text.
template <tool::ustring (gool::text_layout::*Get)() const, void (gool::text_layout::*Set)(tool::wchars)>
struct text_prop {
    // The accessors are template arguments, so each property gets its own plain static function,
    // which a function table entry can point to.
    static JSValue get(JSContext* ctx, JSValueConst self) {
        return guarded(ctx, [&] { return conv<tool::ustring>::wrap(ctx, (this_text(ctx, self)->*Get)().chars()); });
    }
    static JSValue set(JSContext* ctx, JSValueConst self, JSValueConst value) {
        return guarded(ctx, [&] {
            gool::text_layout* t = this_text(ctx, self);
            (t->*Set)(to_wstring(ctx, value).chars());
            return JS_UNDEFINED;
        });
    }
};
using chars_prop = text_prop<&gool::text_layout::get_text, &gool::text_layout::set_text>;
using font_prop = text_prop<&gool::text_layout::get_font, &gool::text_layout::set_font>;
using class_prop = text_prop<&gool::text_layout::get_class, &gool::text_layout::set_class>;
void set_declarations(gool::text_layout& t, tool::wchars s) { t.set_style(s); }
JSValue style_get(JSContext* ctx, JSValueConst self) {
    return guarded(ctx, [&] { return conv<tool::ustring>::wrap(ctx, this_text(ctx, self)->get_style().chars()); });
}
JSValue style_set(JSContext* ctx, JSValueConst self, JSValueConst value) {
    return guarded(ctx, [&] {
        gool::text_layout* t = this_text(ctx, self);
        set_declarations(*t, to_wstring(ctx, value).chars());
        return JS_UNDEFINED;
    });
}

JSValue width(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        // The handle holds a reference of its own for the length of the call, independent of the
        // script object.
        tool::handle<gool::text_layout> t(this_text(ctx, self));
        float d = text_scale(ctx);
        float w = argc > 0 ? to_optional_float(ctx, argv[0]) : INFINITY;
        // Infinity doubles as the mark for no width given. A converted infinity therefore leads to
        // the query below, unless the argument itself is a number: width(Infinity) does set an
        // infinite width.
        if (!std::isinf(w) || (argc > 0 && JS_IsNumber(argv[0]))) {
            // At a scale of 1.5 a width of 200 CSS pixels is stored as 300 device pixels.
            t->set_width(w * d);
            // Returns a new Text over the same layout so that calls can be chained; the change
            // also shows through the original object.
            return wrap_text(ctx, t);
        }
        // As a query the result is an array in CSS pixels: minimum width, maximum width and
        // current box width.
        return numbers(ctx, {t->width_min() / d, t->width_max() / d, t->get_box().x / d});
    });
}

JSValue height(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        tool::handle<gool::text_layout> t(this_text(ctx, self));
        float d = text_scale(ctx);
        // Only a real number sets the height; other arguments, a numeric string included, are
        // ignored and the call acts as a query.
        if (argc > 0 && JS_IsNumber(argv[0])) {
            t->set_height(float(conv<double>::unwrap(ctx, argv[0])) * d);
            return wrap_text(ctx, t);
        }
        return numbers(ctx, {t->height() / d, t->get_box().y / d});
    });
}

JSValue line_metrics(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        gool::text_layout* t = this_text(ctx, self);
        int n = argc > 0 ? conv<int>::unwrap(ctx, argv[0]) : 0;
        // Lines count from 0 and a missing argument means the first one. An index out of range
        // gives an empty array and no error, so callers can tell by its length.
        if (n < 0 || n >= t->get_lines_count()) return JS_NewArray(ctx);
        float d = text_scale(ctx);
        gool::text_line_metrics m = t->get_line(n);
        return numbers(ctx, {m.y / d, m.height / d, m.baseline / d});
    });
}

JSValue line_chars(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        gool::text_layout* t = this_text(ctx, self);
        int n = argc > 0 ? conv<int>::unwrap(ctx, argv[0]) : 0;
        if (n < 0 || n >= t->get_lines_count()) return JS_NewString(ctx, "");
        gool::text_line_metrics m = t->get_line(n);
        tool::ustring text = t->get_text();
        int len = int(text.length());
        // The line's range is cut to the text before slicing: with 5 characters, a line starting
        // at 3 with length 4 has its end lowered from 7 to 5 and yields the last two. Keeping the
        // end at or above the start prevents a negative length, which would turn into a huge
        // size_t.
        int start = len > 0 ? std::min(std::max(m.start, 0), len) : 0;
        if (start >= len) return JS_NewString(ctx, "");
        int end = std::max(start, std::min(m.start + m.length, len));
        // The slice only points into the buffer of text, which is why the string is held in a
        // local variable until wrap has run.
        return conv<tool::ustring>::wrap(ctx, tool::wchars(text.chars().start + start, size_t(end - start)));
    });
}

JSValue Text_ctor(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        // The arguments must already be strings; numbers and other values are refused, not
        // converted. The count is tested first so that argv[1] is read only when present.
        bool ok = (argc == 1 || argc == 2) && JS_IsString(argv[0]) && (argc == 1 || JS_IsString(argv[1]));
        if (!ok) throw om::type_error("wrong text initialization parameters");
        xcontext c(ctx);
        html::view* v = c.pview();
        tool::handle<gool::text_layout> t;
        // Without a view t stays null. The constructor then still returns an object, but one whose
        // members throw in this_text.
        if (v) t = v->create_text_layout(to_wstring(ctx, argv[0]).chars());
        if (t) {
            if (argc == 2) {
                tool::ustring cls = to_wstring(ctx, argv[1]);
                // An empty class name is treated like a missing one and leaves the layout's class
                // alone.
                if (cls.length()) t->set_class(cls.chars());
            }
            t->set_host(c.pdoc(), tool::wchars());
        }
        JSValue obj = new_empty_object(ctx, new_target, Graphics_Text_class_id);
        if (JS_IsException(obj) || !t) return obj;
        // The handle drops its reference on leaving this block, so the script object needs one of
        // its own, taken just before the pointer is stored.
        t->add_ref();
        JS_SetOpaque(obj, t.get());
        return obj;
    });
}

member_table Text_def() {
    static const JSCFunctionListEntry members[] = {
        constant("[Symbol.toStringTag]", "Graphics.Text"),
        property("lines", lines),
        property("chars", chars_prop::get, chars_prop::set),
        property("font", font_prop::get, font_prop::set),
        property("style", style_get, style_set),
        property("class", class_prop::get, class_prop::set),
        method("width", 1, width),
        method("height", 1, height),
        method("lineMetrics", 1, line_metrics),
        method("lineChars", 1, line_chars),
    };
    return member_table(members, std::size(members));
}

// ---- TextMetrics: a snapshot of the box; width and font values read live.

template <typename F> JSValue metric(JSContext* ctx, JSValueConst self, F read) {
    auto* m = static_cast<xtext_metrics*>(JS_GetOpaque(self, Graphics_Text_Metrics_class_id));
    // Unlike a Text member, a metric does not throw without data: it yields undefined.
    if (!m) return JS_UNDEFINED;
    return guarded(ctx, [&] { return js_number(ctx, read(*m)); });
}

JSValue m_width(JSContext* ctx, JSValueConst self) {
    return metric(ctx, self, [](xtext_metrics& m) { return m.layout ? m.layout->get_box().x : 0.f; });
}
JSValue m_left(JSContext* ctx, JSValueConst self) {
    return metric(ctx, self, [](xtext_metrics& m) { return m.left; });
}
JSValue m_right(JSContext* ctx, JSValueConst self) {
    return metric(ctx, self, [](xtext_metrics& m) { return m.right; });
}
JSValue m_ascent(JSContext* ctx, JSValueConst self) {
    // The offset is stored with a sign but reported as a distance, so a top of -12 or 12 reads as
    // 12.
    return metric(ctx, self, [](xtext_metrics& m) { return std::fabs(m.top); });
}
JSValue m_descent(JSContext* ctx, JSValueConst self) {
    return metric(ctx, self, [](xtext_metrics& m) { return std::fabs(m.bottom); });
}
// The ascent (descent) of the layout's font, in CSS pixels.
template <bool Ascent> JSValue m_font(JSContext* ctx, JSValueConst self) {
    return metric(ctx, self, [&](xtext_metrics& m) {
        xcontext c(ctx);
        html::view* v = c.pview();
        html::style* st = m.layout ? m.layout->used_style() : nullptr;
        gool::font* f = v && st ? v->get_font(st) : nullptr;
        // View, layout, style and font are looked up in turn, and if one is missing the value is
        // 0.
        if (!f) return 0.f;
        int a = 0, d = 0, x = 0;
        f->metrics(a, d, x);
        // The font reports device pixels, so an ascent of 30 at 144 ppi, a scale of 1.5, comes out
        // as 20.
        return float(Ascent ? a : d) / (float(ppi_of(v).y) / 96.f);
    });
}
JSValue m_zero(JSContext* ctx, JSValueConst self) {
    // The constant still goes through metric, so an object without data gives undefined here too
    // and not 0.
    return metric(ctx, self, [](xtext_metrics&) { return 0.f; });
}

member_table Metrics_def() {
    // The emHeight properties reuse the getters of the actual bounding box, whereas the
    // fontBoundingBox pair asks the font itself.
    static const JSCFunctionListEntry members[] = {
        constant("[Symbol.toStringTag]", "Graphics.TextMetrics"),
        property("width", m_width),
        property("actualBoundingBoxLeft", m_left),
        property("actualBoundingBoxRight", m_right),
        property("actualBoundingBoxAscent", m_ascent),
        property("actualBoundingBoxDescent", m_descent),
        property("fontBoundingBoxAscent", m_font<true>),
        property("fontBoundingBoxDescent", m_font<false>),
        property("emHeightAscent", m_ascent),
        property("emHeightDescent", m_descent),
        property("hangingBaseline", m_zero),
        property("alphabeticBaseline", m_zero),
        property("ideographicBaseline", m_zero),
    };
    return member_table(members, std::size(members));
}

JSValue Metrics_ctor(JSContext* ctx, JSValueConst new_target, int, JSValueConst*) {
    // An object made by script with new stays without data, so its metrics read undefined; filled
    // ones come from wrap_text_metrics.
    return new_empty_object(ctx, new_target, Graphics_Text_Metrics_class_id);
}

} // namespace

void init_Text_class(JSContext* ctx, JSValueConst ns) {
    // The class has to be registered before wrap_text or Text_ctor can create objects under its
    // id.
    register_class(ctx, graphics_class("Text", "GraphicsText", &Graphics_Text_class_id, Text_finalizer, Text_def(), Text_ctor),
                   ns);
}

void init_Text_Metrics_class(JSContext* ctx, JSValueConst ns) {
    register_class(ctx,
                   graphics_class("TextMetrics", "TextMetrics", &Graphics_Text_Metrics_class_id, Metrics_finalizer,
                                  Metrics_def(), Metrics_ctor),
                   ns);
}

} // namespace qjs
