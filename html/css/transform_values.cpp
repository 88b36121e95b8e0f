/*
 * Turns the function-call values of a transform list into step objects and implements the scaling,
 * skew and matrix kinds. parse_transform passes each function to read_step, which picks the step
 * by name and argument count, and one refused step discards the whole list. The finished steps
 * then work through the transform_t interface: apply multiplies a step into a matrix, morph sets
 * it between two others, and to_string and to_value give it back as text or as a function call.
 */
#include "html/css/transform_values.h"
#include <cmath>
#include <cstring>
#include "html/css/style.h"
#include "html/css/value_readers.h"
#include "tool/function_value.h"
#include "tool/hash.h"

namespace html {

namespace {

using matrix = gool::geom::trans_affine<float>;
using V = tool::value;

V call(const char16_t* name, std::initializer_list<V> args) {
    V f = V::make_function(tool::ustring(name));
    for (const V& a : args) f.get_function()->push(a);
    return f;
}

// Takes the bit pattern through memcpy, since reading a float through an integer pointer is
// undefined. For example 1.0f gives 0x3F800000.
unsigned float_hash(float f) {
    uint32_t bits;
    static_assert(sizeof bits == sizeof f);
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

bool is_number(const V& v) {
    unsigned t = v.type();
    return t == V::T_INT || t == V::T_FLOAT || t == V::T_BIG_INT;
}

// A length argument: false when the value is no length.
bool read_length(size_v& out, const V& v) { return out.set(v, size_v::AS_NUMBER); }

// One function call of the list; null for a wrong name, count or type.
tool::handle<transform_t> read_step(const tool::function_value& fn) {
    tool::array<V> args;
    for (int i = 0; i < fn.params.size(); ++i) args.push(fn.params.value(i));
    // A single array argument (a variable holding several values) spreads.
    if (args.size() == 1 && args[0].is_array()) {
        // Copied before the clear, because args[0] is gone afterwards while the loop still needs
        // its items. An array of 10px and 20px turns one argument into two.
        V arr = args[0];
        args.clear();
        for (const V& item : arr.get_array()->items.items()) args.push(item);
    }
    // Counted after the spreading, so the checks below see the real number of arguments.
    int n = args.size();
    const tool::ustring& name = fn.name;
    if (name == u"translate") {
        if (n < 1 || n > 2) return {};
        tool::handle<x_translation> t(new x_translation());
        if (!read_length(t->x, args[0])) return {};
        if (n == 2) {
            if (!read_length(t->y, args[1])) return {};
        } else {
            // A missing second length means no vertical shift: translate(10px) moves by 10px and
            // 0.
            t->y = size_v(0, size_v::PX);
        }
        return t;
    }
    if (name == u"rotate") {
        // Either the angle alone or the angle with both origin lengths; two arguments are refused.
        if (n != 1 && n != 3) return {};
        tool::handle<x_rotation> t(new x_rotation());
        angle_value(t->angle, args[0]);
        if (n == 3 && (!read_length(t->origin_x, args[1]) || !read_length(t->origin_y, args[2]))) return {};
        return t;
    }
    if (name == u"scale") {
        if (n < 1 || n > 2) return {};
        for (const V& a : args)
            if (!is_number(a)) return {};
        tool::handle<x_scaling> t(new x_scaling());
        t->x = float(args[0].get_numeric(1));
        // One factor serves both axes: scale(2) gives x = 2 and y = 2.
        t->y = n == 2 ? float(args[1].get_numeric(1)) : t->x;
        return t;
    }
    if (name == u"skew") {
        if (n < 1 || n > 2) return {};
        tool::handle<x_skew> t(new x_skew());
        angle_value(t->x, args[0]);
        // One angle serves both axes, so a single 10deg skews x and y alike.
        t->y = t->x;
        if (n == 2) {
            // With a second angle y starts from 0 again, so nothing of the copied x can remain in
            // it.
            t->y = 0;
            angle_value(t->y, args[1]);
        }
        return t;
    }
    if (name == u"matrix") {
        if (n != 6) return {};
        tool::handle<x_matrix> t(new x_matrix());
        // Maps argument positions to fields, so the order here is the order of the numbers in
        // matrix(...).
        float* f[6] = {&t->a, &t->b, &t->c, &t->d, &t->e, &t->f};
        for (int i = 0; i < 6; ++i) *f[i] = float(args[i].get_numeric(0));
        return t;
    }
    return {};
}

} // namespace

// ---- scaling ----

void x_scaling::apply(view&, element*, matrix& m) const { m.multiply(matrix(x, 0, 0, y, 0, 0)); }

// The kind test must come before the cast, which is only valid between scaling steps. The factors
// compare exactly, without a tolerance.
bool x_scaling::is_identical(const transform_t* other) const {
    if (!other || other->kind() != SCALING) return false;
    auto* o = static_cast<const x_scaling*>(other);
    return x == o->x && y == o->y;
}

// The casts are unchecked: both ends must be scaling steps, which transforms::morph ensures by
// comparing kinds. The factors move linearly: from 1 to 3 at ratio 0.25 gives 1 + 2 * 0.25 = 1.5.
void x_scaling::morph(view&, element*, const transform_t* from, const transform_t* to, float ratio) {
    auto* a = static_cast<const x_scaling*>(from);
    auto* b = static_cast<const x_scaling*>(to);
    x = a->x + (b->x - a->x) * ratio;
    y = a->y + (b->y - a->y) * ratio;
}

tool::ustring x_scaling::to_string() const {
    tool::ustring s;
    s.format(u"scale(%f,%f)", double(x), double(y));
    return s;
}

V x_scaling::to_value() const { return call(u"scale", {V(double(x)), V(double(y))}); }

unsigned x_scaling::hash() const { return tool::hash_combine(float_hash(x), float_hash(y)); }

// ---- skew ----

void x_skew::apply(view&, element*, matrix& m) const {
    // The matrix takes the y shear before the x shear, hence tan(y) in second place. At 45 degrees
    // the tangent is 1, a shift of one unit for each unit along the other axis.
    m.multiply(matrix(1, std::tan(y), std::tan(x), 1, 0, 0));
}

bool x_skew::is_identical(const transform_t* other) const {
    if (!other || other->kind() != SKEW) return false;
    auto* o = static_cast<const x_skew*>(other);
    return x == o->x && y == o->y;
}

// Interpolates the angles, not their tangents: from 0 to 0.5 radians at ratio 0.5 gives 0.25.
void x_skew::morph(view&, element*, const transform_t* from, const transform_t* to, float ratio) {
    auto* a = static_cast<const x_skew*>(from);
    auto* b = static_cast<const x_skew*>(to);
    x = a->x + (b->x - a->x) * ratio;
    y = a->y + (b->y - a->y) * ratio;
}

tool::ustring x_skew::to_string() const {
    tool::ustring s;
    s.format(u"skew(%g,%g)", double(x) * 180.0 / M_PI, double(y) * 180.0 / M_PI);
    return s;
}

V x_skew::to_value() const { return call(u"skew", {V::make_angle(x), V::make_angle(y)}); }

// The xor keeps a skew from hashing like a scaling step that holds the same two numbers.
unsigned x_skew::hash() const { return tool::hash_combine(float_hash(x), float_hash(y)) ^ 0x5ce3u; }

// ---- matrix ----

void x_matrix::apply(view&, element*, matrix& m) const { m.multiply(matrix(a, b, c, d, e, f)); }

bool x_matrix::is_identical(const transform_t* other) const {
    if (!other || other->kind() != MATRIX) return false;
    auto* o = static_cast<const x_matrix*>(other);
    const float mine[6] = {a, b, c, d, e, f};
    const float theirs[6] = {o->a, o->b, o->c, o->d, o->e, o->f};
    // The negated test also catches NaN, for which <= is false, so a matrix holding NaN is not
    // identical even to itself.
    for (int i = 0; i < 6; ++i)
        if (!(std::fabs(mine[i] - theirs[i]) <= 1e-7f)) return false;
    return true;
}

tool::ustring x_matrix::to_string() const {
    tool::ustring s;
    s.format(u"matrix(%g,%g,%g,%g,%g,%g)", double(a), double(b), double(c), double(d), double(e), double(f));
    return s;
}

V x_matrix::to_value() const {
    return call(u"matrix", {V(double(a)), V(double(b)), V(double(c)), V(double(d)), V(double(e)), V(double(f))});
}

// Matrices within the comparison tolerance are identical, so no rounding of
// the numbers hashes them alike; the kind alone stays consistent.
unsigned x_matrix::hash() const { return unsigned(MATRIX); }

// ---- the list ----

tool::handle<transforms> parse_transform(tool::slice<V> values) {
    if (values.length == 0) return {};
    if (is_none_value(values[0])) return tool::handle<transforms>(new transforms());
    tool::handle<transforms> list;
    for (const V& v : values) {
        if (!v.is_function()) return {};
        if (!list) list = new transforms();
        tool::handle<transform_t> step = read_step(*v.get_function());
        // The half-built list is released with its handle, so a bad third step also discards the
        // two before it.
        if (!step) return {};
        list->steps.push(step);
    }
    return list;
}

tool::ustring transform_style_string(const transforms* list) {
    tool::ustring s;
    if (!list) return s;
    for (const tool::handle<transform_t>& step : list->steps) {
        // The text so far decides about the space, so none stands before the first step.
        if (s.length()) s += u' ';
        s += step->to_string();
    }
    return s;
}

// With no value or more than two, the style keeps the origin it had.
void parse_transform_origin(style& st, tool::slice<V> values) {
    if (values.length == 1) {
        size_v x;
        x.set(values[0], size_v::AS_DIP);
        st.transform_origin_x = x;
        st.transform_origin_y = x;
    } else if (values.length == 2) {
        size_v x, y;
        x.set(values[0], size_v::AS_DIP);
        if (!y.set(values[1], size_v::AS_DIP)) x.clear();
        st.transform_origin_x = x;
        st.transform_origin_y = y;
    }
}

} // namespace html
