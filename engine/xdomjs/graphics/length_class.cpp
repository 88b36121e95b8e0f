// Length: a CSS length (html::size_v) that resolves to pixels against the
// script context's document and view.
#include <climits>
#include <cmath>
#include <iterator>
#include "engine/xdomjs/graphics/unit_frame.h"
#include "engine/xdomjs/runtime/context.h"
#include "gool/resolution_provider.h"
#include "html/css/size_v.h"
#include "html/css/style.h"
#include "html/dom/document.h"
#include "html/view/view.h"

namespace qjs {

using html::size_v;

// Fixed-point form that most lengths are stored in: 12.5 becomes 12500 and 0.0004 becomes 0. NaN
// gives 0, and a quantity past about 2147483.647 either way sticks at the int32 limit. The range
// tests must precede the cast, since casting an out-of-range double to int32_t is undefined.
int32_t length_thousandths(double q) {
    double t = std::round(q * 1000); // halves away from zero
    if (!(t == t)) return 0;
    if (t >= double(INT32_MAX)) return INT32_MAX;
    if (t <= double(INT32_MIN)) return INT32_MIN;
    return int32_t(t);
}

namespace {

// Where lengths resolve without a document and view: 96 ppi, CSS px are
// device px, and no viewport (viewport units give 0).
class windowless_resolution : public gool::resolution_provider {
public:
    gool::sizei pixels_per_inch() const override { return gool::sizei(96, 96); }
    // The setters do nothing, so the single static instance in base_of stays constant while every
    // context without a view shares it.
    void pixels_per_inch(gool::sizei) override {}
    void reset_resolution() override {}
    bool px_as_dip() const override { return false; }
    gool::sizei client_dim() const override { return gool::sizei(0, 0); }
};

// What one length resolves against.
struct length_base {
    // 16px in thousandths; it stays in force when there is no view, no document or no style to
    // take a font size from.
    size_v font{16000, size_v::PX};
    gool::sizei box{0, 0};
    // Borrowed, not owned: either the view or the static window-less provider, so a length_base
    // should live no longer than the call that built it.
    gool::resolution_provider* rp;
};

// Fills the base in steps, each falling back to a default: without a view everything is
// window-less, and with a view but no document the view's resolution goes with a 16px font and an
// empty box.
length_base base_of(const xcontext& xc) {
    static windowless_resolution windowless;
    // rp has no default initializer, so it is set here, before the early return can hand the base
    // out.
    length_base b{.rp = &windowless};
    html::view* v = xc.pview();
    if (!v) return b;
    b.rp = v;
    if (html::document* d = xc.pdoc()) {
        if (html::style* st = d->get_style(*v)) b.font = st->font_size;
        b.box = d->dim();
    }
    return b;
}

// Returns whole device pixels; the callers that mix units therefore compute with integers, not
// with fractions of a pixel.
int pixels_of(const size_v& len, const length_base& b) { return len.pixels(b.font, b.box, false, b.rp); }

// Tags 5 and 6 hold plain values, the others thousandths.
bool plain_payload(uint32_t unit) { return unit == size_v::REL || unit == size_v::KEYWORD; }

// A calc() length takes part in arithmetic as its pixels, in ppx.
size_v arithmetic_form(const xcontext& xc, const size_v& len) {
    // Other units pass through untouched. A calc() that resolves to 24 pixels comes back as 24000
    // in PPX, a number the operators can scale and add.
    if (len.units() != size_v::EXPR) return len;
    return size_v(length_thousandths(length_pixels(xc, len)), size_v::PPX);
}

// Undoes the storage scale: 1500 in EM reads as 1.5, while a REL or KEYWORD payload is taken as it
// stands. with_quantity is the inverse and must treat the same tags as plain.
double quantity_of(const size_v& len) {
    return plain_payload(len.unit) ? double(len.number()) : len.number() / 1000.0;
}

size_v with_quantity(uint32_t unit, double q) {
    if (plain_payload(unit)) {
        double t = std::trunc(q);
        int32_t n = !(t == t) ? 0 : t >= double(INT32_MAX) ? INT32_MAX : t <= double(INT32_MIN) ? INT32_MIN : int32_t(t);
        return size_v(n, size_v::unit_type(unit));
    }
    return size_v(length_thousandths(q), size_v::unit_type(unit));
}

// Clamps a sum that was formed in 64 bits, so that adding two large payloads stops at the limit
// instead of wrapping.
int32_t saturated(int64_t n) { return n > INT32_MAX ? INT32_MAX : n < INT32_MIN ? INT32_MIN : int32_t(n); }

// Uses the same coercion as any length argument, so operands may be Length objects, strings or
// bare numbers. A string that does not parse arrives here as an undefined length, not as an
// exception.
size_v this_length(JSContext* ctx, JSValueConst v) { return conv<size_v>::unwrap(ctx, v); }

// --- members ------------------------------------------------------------------

JSValue to_string(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return guarded(ctx, [&] {
        tool::ustring s = this_length(ctx, self).to_string();
        return conv<tool::ustring>::wrap(ctx, s.chars());
    });
}

// Gives a number of CSS pixels. The length is first resolved to whole device pixels and then
// scaled back by the provider, so the result depends on the document and view at the time of the
// call.
JSValue value_of(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return guarded(ctx, [&] {
        xcontext xc(ctx);
        length_base b = base_of(xc);
        float css = b.rp->to_css_px(gool::pointi(pixels_of(this_length(ctx, self), b), 0)).x;
        return JS_NewFloat64(ctx, double(css));
    });
}

JSValue units(JSContext* ctx, JSValueConst self) {
    return guarded(ctx, [&] {
        size_v len = this_length(ctx, self);
        // The percentages name only the whole part: 12.5% is "12%".
        const char* pattern = len.unit == size_v::PR         ? "%d%%"
                              : len.unit == size_v::PR_WIDTH  ? "width(%d%%)"
                              : len.unit == size_v::PR_HEIGHT ? "height(%d%%)"
                                                              : nullptr;
        if (pattern) {
            char text[40];
            // The division truncates. The longest text is that of a height near the int32 minimum,
            // "height(-2147483%)", 17 characters, which fits the buffer, so n is also the length
            // written.
            int n = snprintf(text, sizeof text, pattern, len.number() / 1000);
            return JS_NewStringLen(ctx, text, size_t(n));
        }
        tool::ustring s = len.units_to_string();
        return conv<tool::ustring>::wrap(ctx, s.chars());
    });
}

JSValue quantity(JSContext* ctx, JSValueConst self) {
    return guarded(ctx, [&] {
        size_v len = this_length(ctx, self);
        // A calc() payload is a pointer, never a number.
        return JS_NewFloat64(ctx, len.unit == size_v::EXPR ? 0.0 : len.number() / 1000.0);
    });
}

// --- operators ----------------------------------------------------------------

// The sum (or difference) in the left operand's unit. Equal units add their
// quantities; other pairs meet in device pixels, scaled back by the left
// operand's quantity per pixel. A left operand of 0 pixels (0px, rem, ch,
// flex) has no such scale: the result is the pixel sum in ppx.
size_v add_lengths(const xcontext& xc, const size_v& left, const size_v& right, int sign) {
    // Removes calc() from both sides first, because an EXPR payload is not a number to be added; a
    // calc() on the left thus makes the result ppx.
    size_v a = arithmetic_form(xc, left), b = arithmetic_form(xc, right);
    // This path needs no view and loses no precision: 1.5em + 0.25em is 1500 + 250 = 1750, or
    // 1.75em. The 64-bit sum keeps the addition from overflowing before it is clamped.
    if (a.unit == b.unit && a.is_numeric()) return size_v(saturated(int64_t(a.number()) + sign * int64_t(b.number())), a.units());
    length_base base = base_of(xc);
    int64_t pa = pixels_of(a, base), pb = pixels_of(b, base);
    int64_t sum = pa + sign * pb;
    // Must come before the division by pa below.
    if (pa == 0) return size_v(length_thousandths(double(sum)), size_v::PPX);
    // At 96 ppi, 1in + 48px has pa = 96 and pb = 48, so sum is 144; one pixel is 1/96 in, and the
    // result is 1.5in.
    return with_quantity(a.unit, double(sum) * (quantity_of(a) / double(pa)));
}

// A string that does not read as a length.
bool is_other_text(JSContext* ctx, JSValueConst v) {
    // Numbers and Length objects are not text, so they leave at once and "+" goes on to treat them
    // as lengths.
    if (!is_string_value(v)) return false;
    size_v len;
    html::from_string(len, to_wstring(ctx, v).chars(), html::SFS_PPX);
    return len.is_undefined();
}

// magic: 0 "*", 1 "/", 2 "+", 3 "-"
JSValue arith(JSContext* ctx, JSValueConst, int, JSValueConst* argv, int magic) {
    return guarded(ctx, [&] {
        // Text that is no length joins the length's text, as "+" joins text
        // to any other value: "a " + 384px is "a 384px".
        if (magic == 2 && (is_other_text(ctx, argv[0]) || is_other_text(ctx, argv[1]))) {
            tool::ustring text = to_wstring(ctx, argv[0]);
            text += to_wstring(ctx, argv[1]);
            return conv<tool::ustring>::wrap(ctx, text.chars());
        }
        // From here on the left operand is a number in some unit, since arithmetic_form has
        // already turned a calc() into ppx.
        xcontext xc(ctx);
        size_v a = arithmetic_form(xc, this_length(ctx, argv[0]));
        size_v r;
        switch (magic) {
        // Scales in the operand's own unit without resolving it: 1.5em * 2 is 3em whatever the
        // font size.
        case 0: r = with_quantity(a.unit, quantity_of(a) * conv<double>::unwrap(ctx, argv[1])); break;
        case 1: r = with_quantity(a.unit, quantity_of(a) / checked_divisor(conv<double>::unwrap(ctx, argv[1]), 0.0001)); break;
        default: r = add_lengths(xc, a, this_length(ctx, argv[1]), magic == 2 ? 1 : -1); break;
        }
        return new_length(ctx, r);
    });
}

// magic: 0 "==", 1 "<"
JSValue compare(JSContext* ctx, JSValueConst, int, JSValueConst* argv, int magic) {
    // Equal units compare their stored payloads exactly, without a document. Different units, and
    // calc() on either side, compare as whole device pixels, so lengths less than a pixel apart
    // can be equal there; at 96 ppi 1in == 96px holds.
    return guarded(ctx, [&] {
        xcontext xc(ctx);
        size_v a = this_length(ctx, argv[0]), b = this_length(ctx, argv[1]);
        int64_t x, y;
        // Two calc() lengths share a unit, but their payloads are pointers, so they have to go
        // through pixels as well.
        if (a.unit == b.unit && a.unit != size_v::EXPR) {
            x = a.number();
            y = b.number();
        } else {
            length_base base = base_of(xc);
            x = pixels_of(a, base);
            y = pixels_of(b, base);
        }
        return JS_NewBool(ctx, magic == 0 ? x == y : x < y);
    });
}

// magic: 0 "pos", 1 "neg", 2 "--", 3 "++"
JSValue unary(JSContext* ctx, JSValueConst, int, JSValueConst* argv, int magic) {
    return guarded(ctx, [&] {
        xcontext xc(ctx);
        size_v a = this_length(ctx, argv[0]);
        // "pos" returns a copy before arithmetic_form, which lets a calc() keep its expression;
        // the other operators turn it into ppx.
        if (magic == 0) return new_length(ctx, a);
        a = arithmetic_form(xc, a);
        double q = quantity_of(a);
        // The step is one whole unit of the operand: ++ takes 1.5em to 2.5em, which is 1000 in
        // stored thousandths.
        q = magic == 1 ? -q : magic == 2 ? q - 1 : q + 1;
        return new_length(ctx, with_quantity(a.unit, q));
    });
}

// --- unit functions, morph and constructor -----------------------------------

// magic: the unit tag
JSValue unit_function(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv, int magic) {
    // One handler serves all the unit functions; the tag travels in magic, so Length.em(1.5)
    // stores 1500 with the EM tag.
    return guarded(ctx, [&] {
        double n = number_arg(ctx, argc, argv, 0);
        return new_length(ctx, size_v(length_thousandths(n), size_v::unit_type(magic)));
    });
}

// Interpolation without a view: the view's rules (a flex side makes the
// other 0 flex, else a percentage side 0%, else both become pixels, in ppx)
// with pixels from the window-less base.
size_v morph_windowless(const xcontext& xc, size_v from, size_v to, double t) {
    auto to_ppx = [&](size_v& s) { s = size_v(length_thousandths(length_pixels(xc, s)), size_v::PPX); };
    // Brings both sides to one unit, because the interpolation below works on raw payloads. Flex
    // is tested before percentage, so a flex and a percentage side meet as flex.
    if (from.unit != to.unit) {
        if (from.unit == size_v::SP) to = size_v(0, size_v::SP);
        else if (to.unit == size_v::SP) from = size_v(0, size_v::SP);
        else if (from.unit == size_v::PR) to = size_v(0, size_v::PR);
        else if (to.unit == size_v::PR) from = size_v(0, size_v::PR);
        else {
            to_ppx(from);
            to_ppx(to);
        }
    } else if (from.unit == size_v::EXPR) {
        to_ppx(from);
        to_ppx(to);
    }
    // From 10px to 20px at 0.25 the payloads are 10000 and 20000, the step is 2500 and the result
    // 12.5px. Subtracting as doubles avoids int32 overflow.
    double step = std::trunc((double(to.number()) - double(from.number())) * t);
    return size_v(saturated(int64_t(double(from.number()) + step)), from.units());
}

// Takes from, to, ratio and an optional element. Missing lengths are default size_v values, and
// the ratio is held within 0 to 1, so a morph does not run past its ends.
JSValue morph(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        xcontext xc(ctx);
        size_v from = argc > 0 ? this_length(ctx, argv[0]) : size_v();
        size_v to = argc > 1 ? this_length(ctx, argv[1]) : size_v();
        double ratio = number_arg(ctx, argc, argv, 2);
        ratio = ratio > 1 ? 1 : ratio > 0 ? ratio : 0; // NaN gives 0
        // The document is the default element, also when the fourth argument is undefined. An
        // explicit null means no element, and a value that is not an element node throws.
        html::element* el = xc.pdoc();
        if (argc > 3 && !JS_IsUndefined(argv[3])) {
            el = nullptr;
            if (!JS_IsNull(argv[3])) {
                html::node* n = node_ptr_of(ctx, argv[3]);
                if (!n || !n->is_element()) throw om::type_error("Element expected");
                el = static_cast<html::element*>(n);
            }
        }
        html::view* v = xc.pview();
        size_v r;
        if (v)
            r.morph(*v, el, from, to, ratio);
        else
            r = morph_windowless(xc, from, to, ratio);
        return new_length(ctx, r);
    });
}

// Declared ahead because length_class needs its address while its body needs length_class.
JSValue construct(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv);

// Each Length object owns one heap size_v, made by new_length or construct, and it is freed here.
// Deleting null is harmless, so an object that never got its record is fine.
void finalize(JSRuntime*, JSValue v) { delete static_cast<size_v*>(JS_GetOpaque(v, Length_class_id)); }

constexpr JSCFunctionListEntry unit_entry(const char* name, size_v::unit_type unit) {
    return JS_CFUNC_MAGIC_DEF(name, 1, unit_function, int16_t(unit));
}

constexpr auto Length_def = unit_members("Length", to_string, value_of, units, quantity);

// The last number of each entry is the magic its handler branches on, so it must stay in step with
// arith, compare and unary.
const JSCFunctionListEntry Length_operators_def[] = {
    JS_CFUNC_MAGIC_DEF("*", 2, arith, 0),    JS_CFUNC_MAGIC_DEF("/", 2, arith, 1),
    JS_CFUNC_MAGIC_DEF("+", 2, arith, 2),    JS_CFUNC_MAGIC_DEF("-", 2, arith, 3),
    JS_CFUNC_MAGIC_DEF("==", 2, compare, 0), JS_CFUNC_MAGIC_DEF("<", 2, compare, 1),
    JS_CFUNC_MAGIC_DEF("pos", 1, unary, 0),  JS_CFUNC_MAGIC_DEF("neg", 1, unary, 1),
    JS_CFUNC_MAGIC_DEF("--", 1, unary, 2),   JS_CFUNC_MAGIC_DEF("++", 1, unary, 3),
};

const JSCFunctionListEntry Length_static_def[] = {
    unit_entry("px", size_v::PX),
    unit_entry("em", size_v::EM),
    unit_entry("ex", size_v::EX),
    unit_entry("pct", size_v::PR),
    unit_entry("percent", size_v::PR),
    unit_entry("fx", size_v::SP),
    unit_entry("in", size_v::IN),
    unit_entry("cm", size_v::CM),
    unit_entry("mm", size_v::MM),
    unit_entry("pt", size_v::PT),
    unit_entry("pc", size_v::PC),
    unit_entry("dip", size_v::DIP),
    unit_entry("percentOfWidth", size_v::PR_WIDTH),
    unit_entry("percentOfHeight", size_v::PR_HEIGHT),
    unit_entry("vw", size_v::VW),
    unit_entry("vh", size_v::VH),
    unit_entry("vmin", size_v::VMIN),
    unit_entry("vmax", size_v::VMAX),
    unit_entry("rem", size_v::REM),
    unit_entry("ppx", size_v::PPX),
    unit_entry("ch", size_v::CH),
    JS_CFUNC_DEF("morph", 4, morph),
};

// Filled by position: the name, the address of the class id, the finalizer, the three tables with
// their sizes, then the constructor.
const unit_class length_class = {
    "Length", &Length_class_id, finalize,
    Length_def.data(), int(Length_def.size()),
    Length_operators_def, int(std::size(Length_operators_def)),
    Length_static_def, int(std::size(Length_static_def)),
    construct,
};

// Builds a length from a number and a unit name. For 2.5 and "em" it parses "1em", keeps only the
// unit, and stores 2500 with the EM tag; the parsed 1 is dropped.
JSValue construct(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
    return construct_unit(ctx, length_class, new_target, argc, [&] {
        double n = conv<double>::unwrap(ctx, argv[0]);
        tool::ustring name = to_wstring(ctx, argv[1]);
        // The unit is whatever CSS makes of "1" followed by it.
        size_v parsed;
        html::from_string(parsed, (tool::ustring(u"1") + name).chars(), html::SFS_PPX);
        if (parsed.is_undefined()) unknown_unit("unknown length", tool::string(name).chars());
        return new size_v(length_thousandths(n), parsed.units());
    });
}

} // namespace

// Rebuilds the base on each call, so a change of font, size or view shows in the next result.
int length_pixels(const xcontext& xc, const size_v& len) { return pixels_of(len, base_of(xc)); }

// Returns false only for a value of the wrong kind. Strings return true even when nothing was
// parsed, leaving out undefined, so callers that care must test is_undefined().
bool read_length(JSContext* ctx, JSValueConst v, size_v& out) {
    if (is_string_value(v)) {
        tool::ustring text = to_wstring(ctx, v);
        html::from_string(out, text.chars(), html::SFS_PPX);
        return true;
    }
    if (size_v* len = unit_record<size_v>(v, Length_class_id)) {
        out = *len;
        return true;
    }
    if (is_number_value(v)) {
        double n = 0;
        JS_ToFloat64(ctx, &n, v);
        // A bare number means CSS px. It is narrowed to float before scaling, so digits beyond
        // float precision are lost here.
        out = size_v(length_thousandths(double(float(n))), size_v::PX);
        return true;
    }
    return false;
}

size_v conv<size_v>::unwrap(JSContext* ctx, JSValueConst v) {
    size_v len;
    if (!read_length(ctx, v, len)) throw om::type_error("Cannot coerce the value to length");
    return len;
}

// Copies the length to the heap for the new object, so the caller's value may be a temporary.
JSValue new_length(JSContext* ctx, const size_v& len) { return new_unit_object(ctx, length_class, new size_v(len)); }

void init_Length_class(context& c) { register_class(c.ctx, unit_registration(length_class)); }

} // namespace qjs
