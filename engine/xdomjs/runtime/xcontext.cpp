// xcontext: the way to the full context, the value tests and box parts.
#include "engine/xdomjs/runtime/xcontext.h"
#include <cmath>
#include "engine/xdomjs/graphics/units.h"
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/conv.h"
#include "engine/xdomjs/runtime/hruntime.h"
#include "engine/xdomjs/runtime/script_classes.h"
#include "engine/xdomjs/window/xview.h"
#include "gool/color.h"
#include "html/css/size_v.h"
#include "html/dom/document.h"

namespace qjs {

namespace {

JSContext* engine_context_of(html::document* doc) {
    qjs::context* c = qjs::context::inst(doc);
    return c ? c->ctx : nullptr;
}

} // namespace

// A document that has no script context leaves ctx null, so whoever builds an xcontext this way
// tests ctx first, as xview::run does.
xcontext::xcontext(html::document* doc) : ctx(engine_context_of(doc)) {}

html::document* xcontext::pdoc() const {
    qjs::context* c = qjs::context::inst(ctx);
    return c ? c->pdoc() : nullptr;
}

html::view* xcontext::pview() const {
    qjs::context* c = qjs::context::inst(ctx);
    return c ? c->pview() : nullptr;
}

// Null both when there is no view and when the view is of another class than xview, so callers
// test the result.
xview* xcontext::pxview() const { return dynamic_cast<xview*>(pview()); }

// Needs an hruntime for the engine runtime of ctx, because the result of the lookup is
// dereferenced directly.
const uint32_t* xcontext::known_atoms() const { return hruntime::get(JS_GetRuntime(ctx))->atoms; }

JSValue xcontext::wrap(const tool::value& v) const {
    tool::value copy(v);
    return conv<tool::value>::wrap(ctx, copy);
}

JSValue xcontext::new_string(tool::chars utf8) const { return conv<tool::string>::wrap(ctx, utf8); }

// --- value tests -----------------------------------------------------------

bool xcontext::is_int(JSValueConst v, int& out) const {
    // The test goes by how the engine stores the number: a whole value held as a double, such as
    // 3.0, is refused. On false, out keeps its old value.
    if (JS_VALUE_GET_TAG(v) != JS_TAG_INT) return false;
    out = JS_VALUE_GET_INT(v);
    return true;
}

bool xcontext::is_float(JSValueConst v, float& out) const {
    int tag = JS_VALUE_GET_TAG(v);
    // A float holds whole numbers exactly only up to 2^24, so 16777217 arrives as 16777216.
    if (tag == JS_TAG_INT) out = float(JS_VALUE_GET_INT(v));
    else if (tag == JS_TAG_FLOAT64) out = float(JS_VALUE_GET_FLOAT64(v));
    else return false;
    return true;
}

bool xcontext::is_number(JSValueConst v) const {
    // Wider than is_float: big integers count as numbers here, yet is_float refuses them, so a
    // true answer does not promise that a float can be read.
    int tag = JS_VALUE_GET_TAG(v);
    return tag == JS_TAG_INT || tag == JS_TAG_FLOAT64 || tag == JS_TAG_BIG_INT || tag == JS_TAG_SHORT_BIG_INT;
}

bool xcontext::is_bool(JSValueConst v) const { return JS_VALUE_GET_TAG(v) == JS_TAG_BOOL; }

bool xcontext::is_string(JSValueConst v, tool::string& out) const {
    if (!JS_IsString(v)) return false;
    out = conv<tool::string>::unwrap(ctx, v);
    return true;
}

bool xcontext::is_tuple(JSValueConst v) const { return JS_IsTuple(ctx, v) > 0; }

namespace {

// The colour word of a string, a Color object or a number; 0x00AFAFAF (ARGB)
// and its word 0xFFAFAFAF stand for no colour.
bool colour_word(JSContext* ctx, JSValueConst v, uint32_t& word) {
    // A word holds 255 minus alpha in its top byte, then blue, green and red. Opaque red,
    // 0xFFFF0000 as ARGB, becomes 0x000000FF. A caller may use word only when the answer is true,
    // since the last test can fail after word was written.
    int tag = JS_VALUE_GET_TAG(v);
    if (tag == JS_TAG_STRING || tag == JS_TAG_STRING_ROPE) {
        tool::string text = conv<tool::string>::unwrap(ctx, v);
        gool::color_v parsed = gool::parse_color(text.chars());
        if (parsed.is_undefined()) return false;
        gool::argb c = parsed.to_argb();
        if (c == 0x00AFAFAFu) return false;
        word = (255 - gool::alpha_of(c)) << 24 | gool::blue_of(c) << 16 | gool::green_of(c) << 8 | gool::red_of(c);
        return true;
    }
    if (tag == JS_TAG_OBJECT) {
        void* opaque = nullptr;
        // The id is tested for 0 first, so that an unregistered Color class can never match an
        // object whose class id is reported as 0.
        if (!Color_class_id || JS_GetClassID(v, &opaque) != Color_class_id) return false;
        // The pointer is never followed. Null is a proper colour here: word 0 is opaque black, so
        // it must not be taken for an empty object.
        word = uint32_t(reinterpret_cast<uintptr_t>(opaque));
    } else if (tag == JS_TAG_INT) {
        word = uint32_t(JS_VALUE_GET_INT(v));
    } else if (tag == JS_TAG_FLOAT64) {
        // Words above 0x7FFFFFFF do not fit a script int and come as doubles; ToInt32 wraps them
        // modulo 2^32 and the cast back restores the bits. 4278190335 (0xFF0000FF) becomes
        // -16776961 and then 0xFF0000FF again. NaN and the infinities give 0.
        int32_t i = 0;
        JS_ToInt32(ctx, &i, v);
        word = uint32_t(i);
    } else {
        return false;
    }
    return word != 0xFFAFAFAFu;
}

} // namespace

bool xcontext::is_color(JSValueConst v, gool::color_v& out) const {
    uint32_t word = 0;
    if (!colour_word(ctx, v, word)) return false;
    // Widening from the unsigned word keeps it positive even with the top bit set.
    out = gool::color_v(int64_t(word));
    return true;
}

bool xcontext::is_length(JSValueConst v, html::size_v& out) const {
    // Read into a local first, so out stays unchanged when the value is no length or an undefined
    // one.
    html::size_v len;
    if (!read_length(ctx, v, len) || len.is_undefined()) return false;
    out = len;
    return true;
}

bool xcontext::is_file(JSValueConst v) const { return tjs_is_file(ctx, v); }

tool::ustring xcontext::file_path(JSValueConst v) const {
    hvalue path(tjs_get_file_path(ctx, v));
    if (!JS_IsString(path.get())) {
        // The caller sees only an empty path, so a pending exception left here would surface in
        // some later, unrelated engine call.
        if (JS_IsException(path.raw())) drop_exception(ctx);
        return {};
    }
    return to_wstring(ctx, path.get());
}

// Numbers are named by their storage, so a whole number held as a double answers "float". Objects
// answer their engine class name, such as "Array"; an instance of a plain script class answers
// "Object", not its constructor's name.
tool::string xcontext::value_type(JSValueConst v) const {
    switch (JS_VALUE_GET_TAG(v)) {
    case JS_TAG_UNINITIALIZED: return tool::string("void");
    case JS_TAG_INT: return tool::string("integer");
    case JS_TAG_BOOL: return tool::string("bool");
    case JS_TAG_NULL: return tool::string("null");
    case JS_TAG_UNDEFINED: return tool::string("undefined");
    case JS_TAG_CATCH_OFFSET: return tool::string("internal");
    case JS_TAG_EXCEPTION: return tool::string("exception");
    case JS_TAG_FLOAT64: return tool::string("float");
    case JS_TAG_FUNCTION_BYTECODE: return tool::string("bytecode");
    case JS_TAG_MODULE: return tool::string("module");
    case JS_TAG_STRING:
    case JS_TAG_STRING_ROPE: return tool::string("string");
    case JS_TAG_SYMBOL: return tool::string("symbol");
    case JS_TAG_BIG_INT:
    case JS_TAG_SHORT_BIG_INT: return tool::string("big int");
    case JS_TAG_BIG_FLOAT: return tool::string("big float");
    case JS_TAG_BIG_DECIMAL: return tool::string("big decimal");
    case JS_TAG_OBJECT: {
        hvalue name(JS_GetClassName(ctx, JS_GetClassID(v, nullptr)));
        return conv<tool::string>::unwrap(ctx, name.get());
    }
    default: return tool::string("internal");
    }
}

// --- box parts -------------------------------------------------------------

namespace {

JSValue number(JSContext* ctx, float f) { return JS_NewFloat64(ctx, double(f)); }

JSValue numbers(JSContext* ctx, std::initializer_list<float> items) {
    JSValue arr = JS_NewArray(ctx);
    uint32_t i = 0;
    // JS_SetPropertyUint32 takes over each item's reference, so nothing is freed here; the array
    // itself belongs to the caller.
    for (float f : items) JS_SetPropertyUint32(ctx, arr, i++, number(ctx, f));
    return arr;
}

} // namespace

// The edges of rc are converted first and every answer is built from them. A part name that
// matches nothing is no error: it gives the four edges. For corners (10,20) and (110,70), "xywh"
// gives [10, 20, 100, 50] and an unmatched name gives [10, 20, 110, 70]. Names are matched
// exactly, and "Rect", "Point" and "Size" make objects where "rectw", "position" and "dimension"
// make arrays.
hvalue xcontext::box_part(html::view* v, tool::chars part, gool::geom::rect_t<int> rc, box_part_units units) const {
    float x0 = float(rc.s.x), y0 = float(rc.s.y), x1 = float(rc.e.x), y1 = float(rc.e.y);
    if (units == BOX_DIPS) {
        gool::sizei ppi = v ? v->pixels_per_inch() : gool::resolution_provider::desktop()->pixels_per_inch();
        // A dip is 1/96 inch, and each axis has its own factor: at 192 pixels per inch it is 0.5,
        // so edges 20 and 220 become 10 and 110. A resolution of 0 or less leaves that axis
        // unscaled and avoids the division.
        float kx = ppi.x > 0 ? 96.0f / float(ppi.x) : 1, ky = ppi.y > 0 ? 96.0f / float(ppi.y) : 1;
        x0 *= kx;
        x1 *= kx;
        y0 *= ky;
        y1 *= ky;
    }
    // Taken after scaling, so sizes share the unit of the edges. They stay positive for swapped
    // corners, while "left" and "top" still report the start corner.
    float w = std::fabs(x1 - x0), h = std::fabs(y1 - y0);
    auto is = [&](const char* name) { return part == tool::chars(name); };
    JSValue out;
    if (is("rectw") || is("ltwh") || is("xywh")) out = numbers(ctx, {x0, y0, w, h});
    else if (is("Rect")) out = new_rect(ctx, gool::geom::rect_t<float>(x0, y0, x1, y1));
    else if (is("position")) out = numbers(ctx, {x0, y0});
    else if (is("Point")) out = new_point(ctx, gool::geom::point_t<float>(x0, y0));
    else if (is("dimension")) out = numbers(ctx, {w, h});
    else if (is("Size")) out = conv<gool::geom::size_t<float>>::wrap(ctx, gool::geom::size_t<float>(w, h));
    else if (is("left")) out = number(ctx, x0);
    else if (is("top")) out = number(ctx, y0);
    else if (is("right")) out = number(ctx, x1);
    else if (is("bottom")) out = number(ctx, y1);
    else if (is("width")) out = number(ctx, w);
    else if (is("height")) out = number(ctx, h);
    else out = numbers(ctx, {x0, y0, x1, y1});
    return hvalue(out);
}

// --- properties ------------------------------------------------------------

tool::string xcontext::get_prop_string(JSValueConst obj, const char* name, const char* def) const {
    hvalue v(JS_GetPropertyStr(ctx, obj, name));
    // Only undefined selects the default; null and other values go through the conversion.
    if (JS_IsUndefined(v.raw())) return tool::string(def);
    return conv<tool::string>::unwrap(ctx, v.get());
}

tool::ustring xcontext::get_prop_wstring(JSValueConst obj, const char* name, const char16_t* def) const {
    hvalue v(JS_GetPropertyStr(ctx, obj, name));
    if (JS_IsUndefined(v.raw())) return tool::ustring(def);
    return to_wstring(ctx, v.get());
}

int xcontext::get_prop_int(JSValueConst obj, const char* name, int def) const {
    hvalue v(JS_GetPropertyStr(ctx, obj, name));
    if (JS_IsUndefined(v.raw())) return def;
    return conv<int>::unwrap(ctx, v.get());
}

bool xcontext::get_prop_bool(JSValueConst obj, const char* name, bool def) const {
    hvalue v(JS_GetPropertyStr(ctx, obj, name));
    if (JS_IsUndefined(v.raw())) return def;
    // JS_ToBool answers -1 on failure, which counts as false here, not as def.
    return JS_ToBool(ctx, v.get()) > 0;
}

bool xcontext::set_prop(JSValueConst obj, const char* name, const hvalue& val) const {
    // JS_SetPropertyStr consumes the reference it is given, so it gets a copy and val keeps its
    // own. A thrown error is dropped, and the caller learns of it only as false, the same answer
    // as for a refused set.
    int rc = JS_SetPropertyStr(ctx, obj, name, val.copy());
    if (rc < 0) drop_exception(ctx);
    return rc > 0;
}

} // namespace qjs
