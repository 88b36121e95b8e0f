#pragma once
// The script classes of the other script subsystems, as far as the value
// conversions make and read their objects: unit values (Length, Angle,
// Duration), graphics values (Color, Rect, Point, Size, Image, Path, Brush),
// the document's objects (Element, Document, Signal), Request, native
// functors and assets. Each class's own files define these; a class id is 0
// until its class is registered.
#include <cstdint>
#include "engine/xdomjs/runtime/conv.h"
#include "gool/color.h"
#include "gool/geom.h"

struct eom_asset_t;

namespace tool {
class resource;
class native_functor_holder;
class url;
} // namespace tool
namespace gool {
class image;
class path;
class brush;
} // namespace gool
namespace html {
class node;
class element;
class document;
class size_v;
class ctl;
} // namespace html

namespace qjs {

class xview;

// The records of Duration and Angle objects (their opaque pointers own a
// heap copy); Length objects own a heap copy of an html::size_v.
struct duration {
    uint32_t unit;        // 0 written in seconds, 1 in milliseconds
    int32_t milliseconds; // negative only when read from a negative duration value
};
struct angle {
    uint32_t unit; // 0 rad, 1 deg, 2 grad, 3 turn
    float radians;
};

extern JSClassID Length_class_id, Angle_class_id, Duration_class_id;
// A Color object's opaque pointer is the colour word itself; Rect, Point and
// Size objects own blocks of four or two floats.
extern JSClassID Color_class_id, Rect_class_id, Point_class_id, Size_class_id;
// Their opaque pointers are counted resources (a signal, an html::request).
extern JSClassID Signal_class_id, Request_class_id;

// New objects of the classes, with a copy of the record; the coercions of
// script values to the records (units.h).
JSValue new_length(JSContext* ctx, const html::size_v& len);
template <> struct conv<duration> {
    static JSValue wrap(JSContext* ctx, const duration& d);
    static duration unwrap(JSContext* ctx, JSValueConst v);
};
template <> struct conv<angle> {
    static JSValue wrap(JSContext* ctx, const angle& a);
    static angle unwrap(JSContext* ctx, JSValueConst v);
};
JSValue new_color(JSContext* ctx, gool::argb c);
JSValue new_rect(JSContext* ctx, const gool::geom::rect_t<float>& rc);
JSValue new_point(JSContext* ctx, const gool::geom::point_t<float>& pt);
template <> struct conv<gool::geom::size_t<float>> {
    static JSValue wrap(JSContext* ctx, const gool::geom::size_t<float>& sz);
    // A Size, [width, height] or a number (both); "Cannot coerce the value to
    // size" (graphics_values.h has the other geometry conversions).
    static gool::geom::size_t<float> unwrap(JSContext* ctx, JSValueConst v);
};
// A URL object over a copy of the URL.
JSValue new_url(JSContext* ctx, const tool::url& u);

// Engine objects as script objects: the element's one kept object (a
// document's too); new Image, Path, Brush, NativeFunctor objects holding a
// reference; the asset's script object. Null gives null.
JSValue wrap_element(JSContext* ctx, html::element* el);
// Sets a property on the element's script object. An element without a
// parent does not keep its object: the property then waits, and every new
// object of the element takes it until one is kept.
void set_element_script_property(JSContext* ctx, html::element* el, tool::chars name, const tool::value& v);
JSValue wrap_document(JSContext* ctx, html::document* doc);
// The view's Window object; null for none.
JSValue wrap_window(JSContext* ctx, xview* view);
JSValue wrap_image(JSContext* ctx, gool::image* img);
JSValue wrap_path(JSContext* ctx, gool::path* p);
JSValue wrap_brush(JSContext* ctx, gool::brush* b);
JSValue wrap_native_functor(JSContext* ctx, tool::native_functor_holder* f);
JSValue wrap_asset(JSContext* ctx, eom_asset_t* asset);
// An element's or a window's own property `prop` when the behavior's passport
// has that name: 1, and with desc the behavior's asset as a data property;
// else 0.
int behavior_passport_property(JSContext* ctx, JSPropertyDescriptor* desc, html::ctl* b, JSAtom prop);

// The engine object behind a script object; null for other values.
html::node* node_ptr_of(JSContext* ctx, JSValueConst v);
gool::image* image_ptr_of(JSValueConst v);
gool::brush* brush_ptr_of(JSValueConst v);
eom_asset_t* asset_ptr_of(JSContext* ctx, JSValueConst v);

} // namespace qjs

// The "@sys" module's file objects: the test, and the path (a script string).
bool tjs_is_file(JSContext* ctx, JSValueConst v);
JSValue tjs_get_file_path(JSContext* ctx, JSValueConst v);

// A script path argument for the file functions: a "file://" or "home://"
// URL becomes its file path, other text is a path already; copied as UTF-8
// with its terminating zero into `buf` (2048 bytes; null: nothing copied).
// 0; -1 for a value that is not a string; UV_ENAMETOOLONG (and an empty
// buffer) for a path of more than 2047 bytes, which is never cut short.
int JS_getFilePath(JSContext* ctx, JSValueConst v, char* buf);
