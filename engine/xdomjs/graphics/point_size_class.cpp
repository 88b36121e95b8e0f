// The Point and Size classes: immutable 2-D points and extents with their
// operators. A member converts `this` as its class's value, so a Point member
// also works on a Size, an array of two numbers or a number.
#include <cmath>
#include "engine/xdomjs/graphics/value_class.h"

namespace qjs {

using rectf = gool::geom::rect_t<float>;
using pointf = gool::geom::point_t<float>;
using sizef = gool::geom::size_t<float>;

namespace {

// Script calls arrive through function tables: getters and methods convert `this` with with_this,
// operators convert both operands with binary, and results leave through wrap as new objects, so
// no operand is changed. The shared templates are instantiated for pointf and for sizef, which
// gives both classes the same arithmetic, getters and text form; only the Point and Size sections
// differ. Constructors take a stricter path through construct and one_value, and need new_target
// to build the object. The init functions at the end hand the finished tables to register_class.
JSValue wrap(JSContext* ctx, const pointf& p) { return new_point(ctx, p); }
// The overload on the value type picks the class of the result, so a template over T can call wrap
// without knowing whether it serves Point or Size.
JSValue wrap(JSContext* ctx, const sizef& s) { return conv<sizef>::wrap(ctx, s); }

// --- operators, alike for both classes -----------------------------------

// Both operands converted as the class's value (a number stands for both
// components), so a number works on either side.
template <typename T, typename F> JSValue binary(JSContext* ctx, JSValueConst* argv, F op) {
    return guarded(ctx, [&] {
        // The left operand is converted first; if that throws, the right one is not read. Both
        // happen inside the guarded body, so a conversion error is raised there and op sees two
        // finished values.
        T a = conv<T>::unwrap(ctx, argv[0]), b = conv<T>::unwrap(ctx, argv[1]);
        return op(a, b);
    });
}

// The product is taken per component, so (2, 3) * (4, 5) gives (8, 15); the scalar product is the
// separate method dot.
template <typename T> JSValue op_mul(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
    return binary<T>(ctx, argv, [&](T a, T b) { return wrap(ctx, T(a.x * b.x, a.y * b.y)); });
}
// There is no test for zero: with IEEE floats a zero divisor gives infinity, or NaN for 0 / 0, in
// that component alone, and nothing is thrown.
template <typename T> JSValue op_div(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
    return binary<T>(ctx, argv, [&](T a, T b) { return wrap(ctx, T(a.x / b.x, a.y / b.y)); });
}
template <typename T> JSValue op_add(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
    return binary<T>(ctx, argv, [&](T a, T b) { return wrap(ctx, T(a.x + b.x, a.y + b.y)); });
}
template <typename T> JSValue op_sub(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
    return binary<T>(ctx, argv, [&](T a, T b) { return wrap(ctx, T(a.x - b.x, a.y - b.y)); });
}
template <typename T> JSValue op_eq(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
    return binary<T>(ctx, argv, [&](T a, T b) {
        // The tolerance is FLT_EPSILON and absolute, not scaled to the operands. Below 1
        // neighbouring floats may count as equal; from 1 upward they lie at least this far apart,
        // so the strict < accepts identical values only. A NaN component makes the result false.
        const float eps = 1.1920929e-07f;
        return JS_NewBool(ctx, std::fabs(a.x - b.x) < eps && std::fabs(a.y - b.y) < eps);
    });
}
// The converted value is wrapped afresh, so the result is a new object of T's class and not the
// operand itself.
template <typename T> JSValue op_pos(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
    return guarded(ctx, [&] { return wrap(ctx, conv<T>::unwrap(ctx, argv[0])); });
}
// Negation flips the sign bits: 0 becomes -0.
template <typename T> JSValue op_neg(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
    return guarded(ctx, [&] {
        T a = conv<T>::unwrap(ctx, argv[0]);
        return wrap(ctx, T(-a.x, -a.y));
    });
}

template <typename T> member_table operators_of() {
    // The array is static, so it stays valid after the return, with one copy per T. The unary
    // forms are named pos and neg because + and - already name the binary ones.
    static const JSCFunctionListEntry ops[] = {
        method("*", 2, op_mul<T>), method("/", 2, op_div<T>), method("+", 2, op_add<T>),
        method("-", 2, op_sub<T>), method("==", 2, op_eq<T>), method("pos", 1, op_pos<T>),
        method("neg", 1, op_neg<T>),
    };
    return member_table(ops, std::size(ops));
}

// Members reading `this` as the class's value.
template <typename T, typename F> JSValue with_this(JSContext* ctx, JSValueConst self, F body) {
    // The bodies in this namespace take the value by copy, so one like point_inscribe can alter it
    // without touching the script object.
    return guarded(ctx, [&] { return body(conv<T>::unwrap(ctx, self)); });
}

template <typename T> JSValue get_x(JSContext* ctx, JSValueConst self) {
    // The float is widened to a double unrounded, so a stored 0.1 reads back in script as
    // 0.10000000149011612.
    return with_this<T>(ctx, self, [&](T v) { return JS_NewFloat64(ctx, v.x); });
}
template <typename T> JSValue get_y(JSContext* ctx, JSValueConst self) {
    return with_this<T>(ctx, self, [&](T v) { return JS_NewFloat64(ctx, v.y); });
}
template <typename T> JSValue get_length(JSContext* ctx, JSValueConst self) {
    // The distance from the origin, so (3, 4) gives 5. The squares are summed in float and
    // overflow to infinity once a component passes about 1.8e19.
    return with_this<T>(ctx, self, [&](T v) { return JS_NewFloat64(ctx, std::sqrt(v.x * v.x + v.y * v.y)); });
}
template <typename T> JSValue to_string(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return with_this<T>(ctx, self, [&](T v) {
        // floats_text takes a pointer and a count, so the components are first laid out side by
        // side in an array.
        const float xy[2] = {v.x, v.y};
        return floats_text(ctx, xy, 2);
    });
}

// The point arguments of a member; none is {0, 0}.
pointf point_operand(JSContext* ctx, int argc, JSValueConst* argv) {
    // The whole argument list is handed on, not just argv[0], which leaves it to point_from_args
    // how many arguments make up the point.
    return argc > 0 ? point_from_args(ctx, argc, argv) : pointf();
}

// --- Point ---------------------------------------------------------------

JSValue point_distance(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return with_this<pointf>(ctx, self, [&](pointf p) {
        pointf b = point_operand(ctx, argc, argv);
        // From (1, 1) to (4, 5) the differences are 3 and 4 and the result is 5. Without an
        // argument b is the origin, so the result equals the length property.
        float dx = b.x - p.x, dy = b.y - p.y;
        return JS_NewFloat64(ctx, std::sqrt(dx * dx + dy * dy));
    });
}

JSValue point_inscribe(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return with_this<pointf>(ctx, self, [&](pointf p) {
        rectf r = argc > 0 ? rect_from_args(ctx, argc, argv) : rectf();
        // Clamps the point into the rectangle: (15, -3) in (0, 0)-(10, 10) becomes (10, 0). The
        // start edges are applied before the end edges, so in an inverted rectangle the end edge
        // wins: x = 5 between s.x = 10 and e.x = 0 first becomes 10, then 0.
        if (p.x < r.s.x) p.x = r.s.x;
        if (p.y < r.s.y) p.y = r.s.y;
        if (p.x > r.e.x) p.x = r.e.x;
        if (p.y > r.e.y) p.y = r.e.y;
        return new_point(ctx, p);
    });
}

JSValue Point_line_segment_distance(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return with_this<pointf>(ctx, self, [&](pointf p) {
        // The first segment end must be one value in argv[0]; the remaining arguments together
        // form the second end. An end that is left out is {0, 0}.
        pointf a = argc > 0 ? conv<pointf>::unwrap(ctx, argv[0]) : pointf();
        pointf b = argc > 1 ? point_from_args(ctx, argc - 1, argv + 1) : pointf();
        segment_distance sd = distance_to_segment(p, a, b);
        hvalue nearest(new_point(ctx, sd.nearest));
        // A failed Point is returned as the exception before the array is built. On success script
        // gets a pair: the distance, then the nearest point on the segment.
        if (JS_IsException(nearest.raw())) return nearest.tearoff();
        JSValueConst items[2] = {JS_NewFloat64(ctx, sd.distance), nearest.get()};
        return JS_NewFastArray(ctx, 2, items);
    });
}

JSValue point_dot(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return with_this<pointf>(ctx, self, [&](pointf p) {
        pointf b = point_operand(ctx, argc, argv);
        // For (1, 2) and (3, 4) this is 3 + 8 = 11; perpendicular vectors give 0, and so does a
        // call without arguments.
        return JS_NewFloat64(ctx, p.x * b.x + p.y * b.y);
    });
}

member_table Point_def() {
    // The number after each name is the declared argument count, not a limit: distance declares 1
    // yet passes on as many arguments as it receives.
    static const JSCFunctionListEntry members[] = {
        constant("[Symbol.toStringTag]", "Point"),
        method("toString", 0, to_string<pointf>),
        property("x", get_x<pointf>),
        property("y", get_y<pointf>),
        property("length", get_length<pointf>),
        method("distance", 1, point_distance),
        method("inscribe", 1, point_inscribe),
        method("distanceToLineSegment", 2, Point_line_segment_distance),
        method("dot", 1, point_dot),
    };
    return member_table(members, std::size(members));
}

// --- Size ----------------------------------------------------------------

JSValue size_is_empty(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    // One component at or below zero is enough, so (5, 0) and (-1, 3) are both empty.
    return with_this<sizef>(ctx, self, [&](sizef s) { return JS_NewBool(ctx, s.x <= 0 || s.y <= 0); });
}

JSValue size_normalize(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return with_this<sizef>(ctx, self, [&](sizef s) {
        // Negative components are raised to 0, so (-3, 5) gives (0, 5). Rect's normalize works
        // differently: it swaps edges and keeps the extent.
        return wrap(ctx, sizef(s.x < 0 ? 0 : s.x, s.y < 0 ? 0 : s.y));
    });
}

member_table Size_def() {
    static const JSCFunctionListEntry members[] = {
        constant("[Symbol.toStringTag]", "Size"),
        method("toString", 0, to_string<sizef>),
        property("x", get_x<sizef>),
        property("y", get_y<sizef>),
        property("width", get_x<sizef>),
        property("height", get_y<sizef>),
        property("length", get_length<sizef>),
        method("isEmpty", 0, size_is_empty),
        method("normalize", 0, size_normalize),
    };
    return member_table(members, std::size(members));
}

// --- constructors and makers ---------------------------------------------

// The value of a constructor's one argument; rectangles and arrays give
// their rectangle read by `from_rect`.
template <typename T, typename F> T one_value(JSContext* ctx, JSValueConst v, F from_rect) {
    // Stricter than the conversion of `this`: a value that is neither rectangle-like nor a real
    // Size or Point object ends in the type error. The callback decides what a rectangle means:
    // Point takes its start corner, Size its extent.
    if (is_rect_like(ctx, v)) return from_rect(conv<rectf>::unwrap(ctx, v));
    if (const sizef* s = payload_of<sizef>(v, Size_class_id)) return T(s->x, s->y);
    if (const pointf* p = payload_of<pointf>(v, Point_class_id)) return T(p->x, p->y);
    throw om::type_error("rectangle or size");
}

template <typename T, JSClassID* Id, typename F>
JSValue construct(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv, F from_rect) {
    return guarded(ctx, [&] {
        T v;
        // No argument keeps the default value, one goes through one_value, two are read as numbers
        // and narrowed to float, and more are refused.
        if (argc == 1) v = one_value<T>(ctx, argv[0], from_rect);
        else if (argc == 2) v = T(float(conv<double>::unwrap(ctx, argv[0])), float(conv<double>::unwrap(ctx, argv[1])));
        else if (argc > 2) throw om::type_error("wrong constructor parameters");
        // Id is a pointer because a class id is a runtime variable and cannot itself be a template
        // argument; it is read here, at call time.
        return new_value(ctx, new_target, *Id, v);
    });
}

JSValue Point_construct(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
    return construct<pointf, &Point_class_id>(ctx, new_target, argc, argv, [](const rectf& r) { return r.s; });
}

JSValue Size_construct(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
    return construct<sizef, &Size_class_id>(ctx, new_target, argc, argv, [](const rectf& r) { return r.size(); });
}

template <typename T> JSValue make_value(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        // Reads two numbers by position and, unlike the constructor, has no form that takes a
        // rectangle, Size or Point.
        return wrap(ctx, T(float(number_arg(ctx, argc, argv, 0)), float(number_arg(ctx, argc, argv, 1))));
    });
}

template <typename T> member_table statics_of() {
    static const JSCFunctionListEntry statics[] = {method("make", 2, make_value<T>)};
    return member_table(statics, std::size(statics));
}

} // namespace

void init_Point_class(JSContext* ctx, JSValueConst ns) {
    // The payload type must agree throughout: free_payload, construct and payload_of all use
    // pointf with Point_class_id. Changing it in one place would make the others treat the stored
    // memory as the wrong type.
    register_class(ctx,
                   value_class("Point", &Point_class_id, free_payload<pointf>, Point_def(), operators_of<pointf>(),
                               statics_of<pointf>(), Point_construct, 2),
                   ns);
}

void init_Size_class(JSContext* ctx, JSValueConst ns) {
    register_class(ctx,
                   value_class("Size", &Size_class_id, free_payload<sizef>, Size_def(), operators_of<sizef>(),
                               statics_of<sizef>(), Size_construct, 2),
                   ns);
}

} // namespace qjs
