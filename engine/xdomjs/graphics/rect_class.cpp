// The Rect class: immutable axis-aligned rectangles {x1, y1, x2, y2} with
// their operators. A member converts `this` as a rectangle, so it also works
// on an array of four numbers or a Point.
#include <algorithm>
#include <cmath>
#include "engine/xdomjs/graphics/value_class.h"

namespace qjs {

using rectf = gool::geom::rect_t<float>;
using pointf = gool::geom::point_t<float>;
using sizef = gool::geom::size_t<float>;

namespace {

// Computes with rectangles held as two corners, s and e. Methods and getters convert `this`
// through with_rect, operators convert their left operand through rect_operator, and rectangle
// results go out as new objects through new_rect. The helpers inflated, united and intersection
// each serve a method and its operator twin, so changing one changes both. Corners may be
// inverted, with s beyond e: construction does not reorder them, and normalize exists to do so.
// The constructor and the static makers read four numbers differently, which matters when moving
// code between them.
template <typename F> JSValue with_rect(JSContext* ctx, JSValueConst self, F body) {
    return guarded(ctx, [&] { return body(conv<rectf>::unwrap(ctx, self)); });
}

template <typename F> JSValue rect_getter(JSContext* ctx, JSValueConst self, F part) {
    // The part is a float and is widened to a double for script without rounding.
    return with_rect(ctx, self, [&](const rectf& r) { return JS_NewFloat64(ctx, part(r)); });
}

JSValue rect_left(JSContext* ctx, JSValueConst self) {
    return rect_getter(ctx, self, [](const rectf& r) { return r.s.x; });
}
JSValue rect_top(JSContext* ctx, JSValueConst self) {
    return rect_getter(ctx, self, [](const rectf& r) { return r.s.y; });
}
JSValue rect_right(JSContext* ctx, JSValueConst self) {
    return rect_getter(ctx, self, [](const rectf& r) { return r.e.x; });
}
JSValue rect_bottom(JSContext* ctx, JSValueConst self) {
    return rect_getter(ctx, self, [](const rectf& r) { return r.e.y; });
}
JSValue rect_width(JSContext* ctx, JSValueConst self) {
    return rect_getter(ctx, self, [](const rectf& r) { return r.width(); });
}
JSValue rect_height(JSContext* ctx, JSValueConst self) {
    return rect_getter(ctx, self, [](const rectf& r) { return r.height(); });
}
JSValue rect_size(JSContext* ctx, JSValueConst self) {
    return with_rect(ctx, self, [&](const rectf& r) { return conv<sizef>::wrap(ctx, r.size()); });
}
JSValue rect_start(JSContext* ctx, JSValueConst self) {
    return with_rect(ctx, self, [&](const rectf& r) { return new_point(ctx, r.s); });
}
JSValue rect_end(JSContext* ctx, JSValueConst self) {
    return with_rect(ctx, self, [&](const rectf& r) { return new_point(ctx, r.e); });
}

JSValue rect_to_string(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return with_rect(ctx, self, [&](const rectf& r) {
        // The text carries the start corner and the extent, not the end corner, in the same order
        // as the arguments of makeXYWH.
        const float v[4] = {r.s.x, r.s.y, r.width(), r.height()};
        return floats_text(ctx, v, 4);
    });
}

// The keypad position 1..9 over the rectangle as fractions of its extent:
// 7 8 9 top, 4 5 6 middle, 1 2 3 bottom; false for other numbers.
bool keypad(int pos, float& fx, float& fy) {
    // On false fx and fy are left as they were, which is why the callers set them to 0 beforehand.
    if (pos < 1 || pos > 9) return false;
    // The column counts from the left, the row is turned round because 7 8 9 lie at the top, where
    // y is smallest. Position 9 gives column 2 and row 0, so fx = 1 and fy = 0; position 2 gives
    // fx = 0.5 and fy = 1. The results 0, 0.5 and 1 are exact in binary, so rect_point_of can
    // compare them with ==.
    fx = float((pos - 1) % 3) / 2;
    fy = float(2 - (pos - 1) / 3) / 2;
    return true;
}

JSValue rect_point_of(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return with_rect(ctx, self, [&](const rectf& r) {
        // A missing argument becomes 0, which is no keypad position, so the call returns the
        // default point instead of throwing.
        int pos = argc > 0 ? conv<int>::unwrap(ctx, argv[0]) : 0;
        float fx = 0, fy = 0;
        if (!keypad(pos, fx, fy)) return new_point(ctx, pointf());
        // The stored corners and midpoints themselves, so an inverted
        // rectangle yields its own corners.
        auto at = [](float a, float b, float f) { return f == 0 ? a : f == 1 ? b : (a + b) / 2; };
        // For (10, 20)-(40, 60) position 6 has fx = 1 and fy = 0.5 and yields (40, 40): the stored
        // right edge and the mean of top and bottom.
        return new_point(ctx, pointf(at(r.s.x, r.e.x, fx), at(r.s.y, r.e.y, fy)));
    });
}

JSValue rect_move_to(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return with_rect(ctx, self, [&](rectf r) {
        pointf p = argc > 0 ? conv<pointf>::unwrap(ctx, argv[0]) : pointf();
        int pos = argc > 1 ? to_optional_int(ctx, argv[1]) : no_int;
        // Without a position the point names the top left corner, so moveTo(p) simply puts the
        // start corner at p.
        if (pos == no_int) pos = 7;
        float fx = 0, fy = 0;
        // A number outside 1..9 skips the move, and the result is then an equal copy of the
        // rectangle.
        if (keypad(pos, fx, fy)) {
            // Works back from the wanted position to the start corner. With width 30 and height
            // 40, moving position 3 (fx = 1, fy = 1) to (100, 100) gives the origin (70, 60).
            pointf origin(p.x - r.width() * fx, p.y - r.height() * fy);
            // Shifting by the difference moves both corners alike and so keeps the extent; r is
            // the lambda's own copy.
            r.offset(origin - r.s);
        }
        return new_rect(ctx, r);
    });
}

// Each side moves by the full amount, so the extent changes by twice that: (10, 10)-(20, 20) by
// (2, 3) becomes (8, 7)-(22, 23). Negative amounts shrink, with no stop at zero: by (-6, -6) the
// same rectangle comes out inverted as (16, 16)-(14, 14).
rectf inflated(const rectf& r, sizef by) { return rectf(r.s.x - by.x, r.s.y - by.y, r.e.x + by.x, r.e.y + by.y); }

// One size value; further arguments are converted as a second size, which
// shapes nothing.
sizef inflate_args(JSContext* ctx, int argc, JSValueConst* argv) {
    sizef by = argc > 0 ? conv<sizef>::unwrap(ctx, argv[0]) : sizef();
    // The result is dropped, but the conversion still runs, so an error it raises reaches the
    // caller.
    if (argc > 1) size_from_args(ctx, argc - 1, argv + 1);
    return by;
}

JSValue rect_inflate(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return with_rect(ctx, self, [&](const rectf& r) { return new_rect(ctx, inflated(r, inflate_args(ctx, argc, argv))); });
}

JSValue rect_deflate(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return with_rect(ctx, self, [&](const rectf& r) {
        // Deflating is inflating by the negated size: (0, 0)-(10, 10) by (3, 1) gives (3, 1)-(7,
        // 9).
        sizef by = inflate_args(ctx, argc, argv);
        return new_rect(ctx, inflated(r, sizef(-by.x, -by.y)));
    });
}

rectf rect_args(JSContext* ctx, int argc, JSValueConst* argv) {
    // rect_from_args is called only with at least one argument; with none the callers work on a
    // default rectangle.
    return argc > 0 ? rect_from_args(ctx, argc, argv) : rectf();
}

JSValue rect_inscribe(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return with_rect(ctx, self, [&](rectf r) { return new_rect(ctx, r.inscribe(rect_args(ctx, argc, argv))); });
}

JSValue rect_normalize(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return with_rect(ctx, self, [&](rectf r) {
        // The axes are put in order independently, so (10, 0)-(0, 5) becomes (0, 0)-(10, 5): only
        // x is swapped and the covered area stays the same.
        if (r.s.x > r.e.x) std::swap(r.s.x, r.e.x);
        if (r.s.y > r.e.y) std::swap(r.s.y, r.e.y);
        return new_rect(ctx, r);
    });
}

// The smallest box around both: (0, 0)-(2, 2) with (5, 1)-(6, 8) gives (0, 0)-(6, 8). Empty
// rectangles are not left out, so even one without area stretches the result to its corners.
rectf united(const rectf& a, const rectf& b) {
    return rectf(std::min(a.s.x, b.s.x), std::min(a.s.y, b.s.y), std::max(a.e.x, b.e.x), std::max(a.e.y, b.e.y));
}

JSValue rect_union(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return with_rect(ctx, self, [&](const rectf& r) { return new_rect(ctx, united(r, rect_args(ctx, argc, argv))); });
}

// All four edges count as inside. An inverted rectangle holds no point, since no number is both at
// least s and at most a smaller e.
bool holds(const rectf& r, pointf p) { return r.s.x <= p.x && p.x <= r.e.x && r.s.y <= p.y && p.y <= r.e.y; }

// A rectangle or array gives the common part (null without area); a Point
// inside gives that very object, outside null.
JSValue intersection(JSContext* ctx, const rectf& r, JSValueConst v) {
    if (is_rect_like(ctx, v)) {
        rectf c = r & conv<rectf>::unwrap(ctx, v);
        // The >= also drops a common part of zero width or height, so rectangles that merely share
        // an edge give null although overlaps reports true for them.
        return c.s.x >= c.e.x || c.s.y >= c.e.y ? JS_NULL : new_rect(ctx, c);
    }
    // The argument is only borrowed from the caller, so returning it needs a reference of its own;
    // JS_DupValue adds that.
    if (const pointf* p = payload_of<pointf>(v, Point_class_id)) return holds(r, *p) ? JS_DupValue(ctx, v) : JS_NULL;
    throw om::type_error("incompatible operand");
}

JSValue rect_intersection(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    // argv[0] is read only when argc says that it is there; otherwise undefined stands in for the
    // operand.
    return with_rect(ctx, self, [&](const rectf& r) { return intersection(ctx, r, argc > 0 ? argv[0] : JS_UNDEFINED); });
}

JSValue rect_is_empty(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    // An extent of zero or an inverted one on either axis is enough, so (5, 5)-(5, 9) is empty.
    // This is the same condition under which intersection returns null.
    return with_rect(ctx, self, [&](const rectf& r) { return JS_NewBool(ctx, r.e.x <= r.s.x || r.e.y <= r.s.y); });
}

JSValue rect_overlaps(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return with_rect(ctx, self, [&](const rectf& r) {
        rectf o = rect_args(ctx, argc, argv);
        // On each axis the later start is compared with the earlier end. Equality counts, so (0,
        // 0)-(5, 5) and (5, 5)-(9, 9) overlap in their common corner.
        return JS_NewBool(ctx, std::max(r.s.x, o.s.x) <= std::min(r.e.x, o.e.x) &&
                                   std::max(r.s.y, o.s.y) <= std::min(r.e.y, o.e.y));
    });
}

JSValue rect_contains(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return with_rect(ctx, self, [&](const rectf& r) {
        JSValueConst v = argc > 0 ? argv[0] : JS_UNDEFINED;
        if (is_rect_like(ctx, v)) {
            rectf o = conv<rectf>::unwrap(ctx, v);
            // Shared edges are allowed, so a rectangle contains itself. Only the start corner is
            // tested against the start and the end corner against the end, so the argument is
            // expected to be normalized.
            return JS_NewBool(ctx, r.s.x <= o.s.x && r.s.y <= o.s.y && o.e.x <= r.e.x && o.e.y <= r.e.y);
        }
        if (const pointf* p = payload_of<pointf>(v, Point_class_id)) return JS_NewBool(ctx, holds(r, *p));
        throw om::type_error("rectangle or point");
    });
}

JSValue rect_distance(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return with_rect(ctx, self, [&](const rectf& r) {
        pointf p = argc > 0 ? point_from_args(ctx, argc, argv) : pointf();
        // A point inside or on an edge is at distance 0; the edge search below would otherwise
        // measure from an inner point out to the border.
        if (holds(r, p)) return JS_NewInt32(ctx, 0);
        // The corners run round the perimeter, so each neighbouring pair is an edge, and the
        // modulo in the loop closes the ring from c[3] back to c[0]. For (0, 0)-(10, 10) and the
        // point (13, 14) the nearest spot is the corner (10, 10), which gives 5.
        pointf c[4] = {r.s, pointf(r.e.x, r.s.y), r.e, pointf(r.s.x, r.e.y)};
        float d = distance_to_segment(p, c[0], c[1]).distance;
        for (int i = 1; i < 4; ++i) d = std::min(d, distance_to_segment(p, c[i], c[(i + 1) % 4]).distance);
        return JS_NewFloat64(ctx, d);
    });
}

member_table Rect_def() {
    // Several names share a getter: x and left, y and top, start and origin, end and corner. A
    // change to one of these functions shows under both names.
    static const JSCFunctionListEntry members[] = {
        constant("[Symbol.toStringTag]", "Rect"),
        method("toString", 0, rect_to_string),
        property("x", rect_left),
        property("y", rect_top),
        property("width", rect_width),
        property("height", rect_height),
        property("left", rect_left),
        property("top", rect_top),
        property("right", rect_right),
        property("bottom", rect_bottom),
        method("pointOf", 1, rect_point_of),
        method("moveTo", 2, rect_move_to),
        method("inflate", 10, rect_inflate),
        method("deflate", 10, rect_deflate),
        method("inscribe", 1, rect_inscribe),
        method("normalize", 0, rect_normalize),
        property("size", rect_size),
        property("start", rect_start),
        property("end", rect_end),
        property("origin", rect_start),
        property("corner", rect_end),
        method("union", 1, rect_union),
        method("intersection", 1, rect_intersection),
        method("isEmpty", 0, rect_is_empty),
        method("overlaps", 1, rect_overlaps),
        method("contains", 1, rect_contains),
        method("distance", 1, rect_distance),
    };
    return member_table(members, std::size(members));
}

// --- operators: the left operand is a rectangle --------------------------

template <typename F> JSValue rect_operator(JSContext* ctx, JSValueConst* argv, F body) {
    // Only the left operand is converted here; each body converts argv[1] itself, because its type
    // depends on the operator.
    return guarded(ctx, [&] { return body(conv<rectf>::unwrap(ctx, argv[0])); });
}

// * / + - take point arguments on the right.
template <typename F> JSValue by_point(JSContext* ctx, JSValueConst* argv, F f) {
    // argv + 1 with a count of 1 hands over just the right operand, which must therefore describe
    // the whole point in one value.
    return rect_operator(ctx, argv, [&](const rectf& r) { return new_rect(ctx, f(r, point_from_args(ctx, 1, argv + 1))); });
}

JSValue rect_mul(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
    // Both corners are scaled, so the position moves with the extent: (10, 20)-(40, 60) times
    // Point(2, 2) is (20, 40)-(80, 120). A negative factor turns the corners round, and the result
    // is not normalized.
    return by_point(ctx, argv, [](const rectf& r, pointf k) { return rectf(r.s.x * k.x, r.s.y * k.y, r.e.x * k.x, r.e.y * k.y); });
}
JSValue rect_div(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
    return by_point(ctx, argv, [](const rectf& r, pointf k) { return rectf(r.s.x / k.x, r.s.y / k.y, r.e.x / k.x, r.e.y / k.y); });
}
JSValue rect_add(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
    // The lambda takes r by value, so offset shifts a copy and the left operand stays as it was.
    return by_point(ctx, argv, [](rectf r, pointf d) { return r.offset(d); });
}
JSValue rect_sub(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
    return by_point(ctx, argv, [](rectf r, pointf d) { return r.offset(pointf(-d.x, -d.y)); });
}

JSValue rect_eq(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
    return rect_operator(ctx, argv, [&](const rectf& a) {
        rectf b = conv<rectf>::unwrap(ctx, argv[1]);
        // The tolerance applies to each of the four coordinates by itself, as an absolute
        // difference, so corners are compared and not extents.
        const float eps = 1.1920929e-07f;
        return JS_NewBool(ctx, std::fabs(a.s.x - b.s.x) < eps && std::fabs(a.s.y - b.s.y) < eps &&
                                   std::fabs(a.e.x - b.e.x) < eps && std::fabs(a.e.y - b.e.y) < eps);
    });
}

JSValue rect_shl(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
    return rect_operator(ctx, argv, [&](const rectf& r) {
        sizef by = conv<sizef>::unwrap(ctx, argv[1]);
        // The operator << shrinks as deflate does and >> grows as inflate does, but the size is
        // exactly one value here.
        return new_rect(ctx, inflated(r, sizef(-by.x, -by.y)));
    });
}

JSValue rect_shr(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
    return rect_operator(ctx, argv, [&](const rectf& r) { return new_rect(ctx, inflated(r, conv<sizef>::unwrap(ctx, argv[1]))); });
}

JSValue rect_or(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
    return rect_operator(ctx, argv, [&](const rectf& r) { return new_rect(ctx, united(r, conv<rectf>::unwrap(ctx, argv[1]))); });
}

JSValue rect_and(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
    // The same rules as the intersection method, including the null result and the return of the
    // very Point object given on the right.
    return rect_operator(ctx, argv, [&](const rectf& r) { return intersection(ctx, r, argv[1]); });
}

member_table Rect_operators_def() {
    static const JSCFunctionListEntry ops[] = {
        method("*", 2, rect_mul), method("/", 2, rect_div),  method("+", 2, rect_add),
        method("-", 2, rect_sub), method("==", 2, rect_eq),  method("<<", 2, rect_shl),
        method(">>", 2, rect_shr), method("|", 2, rect_or), method("&", 2, rect_and),
    };
    return member_table(ops, std::size(ops));
}

// --- constructor and statics ---------------------------------------------

// A Point and a Point or a size-like value: origin and corner.
bool point_and_corner(JSContext* ctx, JSValueConst a, JSValueConst b, rectf& out) {
    const pointf* origin = payload_of<pointf>(a, Point_class_id);
    if (!origin) return false;
    // A second Point is the end corner, a size is added to the origin: Point(10, 20) with
    // Point(40, 60) and Point(10, 20) with Size(30, 40) both give (10, 20)-(40, 60). The Point
    // test comes first so that a Point is taken as a corner. On false, out is unchanged.
    if (const pointf* corner = payload_of<pointf>(b, Point_class_id)) out = rectf(*origin, *corner);
    else if (is_size_like(ctx, b)) out = rectf(*origin, *origin + conv<pointf>::unwrap(ctx, b));
    else return false;
    return true;
}

rectf xywh(JSContext* ctx, int argc, JSValueConst* argv) {
    float x = float(number_arg(ctx, argc, argv, 0)), y = float(number_arg(ctx, argc, argv, 1));
    // The last two numbers are an extent and are added to the origin: 10, 20, 30, 40 ends at (40,
    // 60).
    return rectf(x, y, x + float(number_arg(ctx, argc, argv, 2)), y + float(number_arg(ctx, argc, argv, 3)));
}

rectf one_rect(JSContext* ctx, JSValueConst v) {
    if (is_rect_like(ctx, v)) return conv<rectf>::unwrap(ctx, v);
    // A lone Size becomes a rectangle of that size at the origin, a lone Point one without area
    // whose two corners coincide.
    if (const sizef* s = payload_of<sizef>(v, Size_class_id)) return rectf(0, 0, s->x, s->y);
    if (const pointf* p = payload_of<pointf>(v, Point_class_id)) return rectf(*p, *p);
    throw om::type_error("rectangle or size");
}

rectf two_values(JSContext* ctx, JSValueConst a, JSValueConst b) {
    rectf r;
    // The Point forms are tried first, since there a size in second place means an extent.
    if (point_and_corner(ctx, a, b, r)) return r;
    if (is_size_like(ctx, a) && is_size_like(ctx, b)) {
        sizef s = conv<sizef>::unwrap(ctx, a), e = conv<sizef>::unwrap(ctx, b);
        // Without a Point in front both values are corners: the second is the end corner itself
        // and is not added to the first.
        return rectf(s.x, s.y, e.x, e.y);
    }
    throw om::type_error("point,size or point,point");
}

JSValue Rect_construct(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        rectf r;
        switch (argc) {
        case 0: break;
        case 1: r = one_rect(ctx, argv[0]); break;
        case 2: r = two_values(ctx, argv[0], argv[1]); break;
        // Four numbers mean x, y, width and height here but two corners in Rect_make: 10, 20, 30,
        // 40 ends at (40, 60) from the constructor and at (30, 40) from make. Three arguments, or
        // more than four, are refused.
        case 4: r = xywh(ctx, argc, argv); break;
        default: throw om::type_error("wrong constructor parameters");
        }
        return new_value(ctx, new_target, Rect_class_id, r);
    });
}

rectf make_ltrb(JSContext* ctx, int argc, JSValueConst* argv) {
    // The origin is converted, so unlike in point_and_corner it need not be a real Point object.
    pointf origin = argc > 0 ? conv<pointf>::unwrap(ctx, argv[0]) : pointf();
    JSValueConst second = argc > 1 ? argv[1] : JS_UNDEFINED;
    // The second value decides the form: a real Point is the end corner, a size-like value is
    // passed on as an extent, and the rest is refused.
    if (const pointf* corner = payload_of<pointf>(second, Point_class_id)) return rectf(origin, *corner);
    if (!is_size_like(ctx, second)) throw om::type_error("point or size");
    return rectf(origin, conv<sizef>::unwrap(ctx, second));
}

JSValue Rect_make_2(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] { return new_rect(ctx, make_ltrb(ctx, argc, argv)); });
}

JSValue Rect_make(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        // Fewer than three arguments are read as makeLTRB reads them; from three on, four numbers
        // are read by position as left, top, right and bottom.
        if (argc < 3) return new_rect(ctx, make_ltrb(ctx, argc, argv));
        return new_rect(ctx, rectf(float(number_arg(ctx, argc, argv, 0)), float(number_arg(ctx, argc, argv, 1)),
                                   float(number_arg(ctx, argc, argv, 2)), float(number_arg(ctx, argc, argv, 3))));
    });
}

JSValue Rect_makeXYWH(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] { return new_rect(ctx, xywh(ctx, argc, argv)); });
}

member_table Rect_static_def() {
    static const JSCFunctionListEntry statics[] = {
        method("make", 10, Rect_make),
        method("makeLTRB", 2, Rect_make_2),
        method("makeXYWH", 4, Rect_makeXYWH),
    };
    return member_table(statics, std::size(statics));
}

} // namespace

void init_Rect_class(JSContext* ctx, JSValueConst ns) {
    // As with the other value classes, the finalizer's payload type has to match what
    // Rect_construct stores under Rect_class_id.
    register_class(ctx,
                   value_class("Rect", &Rect_class_id, free_payload<rectf>, Rect_def(), Rect_operators_def(),
                               Rect_static_def(), Rect_construct, 2),
                   ns);
}

} // namespace qjs
