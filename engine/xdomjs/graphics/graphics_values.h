#pragma once
// The value classes of drawing: Color, Rect, Point and Size, and the
// conversions of script values into colours, rectangles, points and sizes
// that every binding taking geometry or a colour uses. The makers of their
// objects are in script_classes.h.
//
// note: a Color object's opaque slot is its colour word (0xTTBBGGRR, T =
// 255 - alpha, a color_v literal); a Rect owns a block {x1, y1, x2, y2}, a
// Point {x, y} and a Size {width, height}, freed by their finalizers.
#include "engine/xdomjs/runtime/script_classes.h"

namespace qjs {

class xcontext;

// Registration: each class's constructor becomes a property of `ns` (the
// Graphics constructor); Color is also a global.
void init_Color_class(JSContext* ctx, JSValueConst ns);
void init_Rect_class(JSContext* ctx, JSValueConst ns);
void init_Point_class(JSContext* ctx, JSValueConst ns);
void init_Size_class(JSContext* ctx, JSValueConst ns);
// All four on the namespace object, in that order.
void init_graphics_values(JSContext* ctx, JSValueConst ns);

// A script value as a colour: colour text, a Color, or a number read as a
// colour word; "Cannot coerce value to color" otherwise.
template <> struct conv<gool::argb> {
    static gool::argb unwrap(JSContext* ctx, JSValueConst v);
};
// A Point or Size, a number (both coordinates) or [x, y];
// "Cannot coerce the value to point".
template <> struct conv<gool::geom::point_t<float>> {
    static gool::geom::point_t<float> unwrap(JSContext* ctx, JSValueConst v);
};
// A Rect, [x1, y1, x2, y2] or a Point (the empty rectangle there);
// "Cannot coerce the value to rect".
template <> struct conv<gool::geom::rect_t<float>> {
    static gool::geom::rect_t<float> unwrap(JSContext* ctx, JSValueConst v);
};

// A Rect object or any array; a Size object or any array.
bool is_rect_like(JSContext* ctx, JSValueConst v);
bool is_size_like(JSContext* ctx, JSValueConst v);

// Argument lists spelling a value out: two numbers, else the first argument
// converted; four numbers x, y, width, height, two values origin and corner
// or size, or one rectangle ("Cannot coerce paremters to rect" otherwise).
gool::geom::point_t<float> point_from_args(JSContext* ctx, int argc, JSValueConst* argv);
gool::geom::size_t<float> size_from_args(JSContext* ctx, int argc, JSValueConst* argv);
gool::geom::rect_t<float> rect_from_args(JSContext* ctx, int argc, JSValueConst* argv);

// A new Rect; when making the object fails, its exception marker as it is.
JSValue make(xcontext& cx, const gool::geom::rect_t<float>& rc);

} // namespace qjs
