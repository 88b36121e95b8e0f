// The Path class (Graphics.Path, also the global Path2D): a counted engine
// path built from SVG path data and drawing commands, hit-tested, bounded
// and combined. Every object made by a chaining member shows the same path.
#include <cmath>
#include "engine/xdomjs/dom/element_style.h"
#include "engine/xdomjs/graphics/graphics.h"
#include "engine/xdomjs/graphics/value_class.h"
#include "engine/xdomjs/runtime/class_table.h"
#include "engine/xdomjs/runtime/script_classes.h"
#include "gool/application.h"
#include "html/svg/path_data.h"

namespace qjs {

// Tags the objects whose opaque pointer is a gool::path. Registration is given its address in
// init_Path_class, and the lookups below rely on it to reject objects of other classes.
JSClassID Graphics_Path_class_id;

// Makes a script object over a path and takes a reference for it; a null path becomes script null.
// The caller keeps its own reference.
JSValue wrap_path(JSContext* ctx, gool::path* p) {
    if (!p) return JS_NULL;
    JSValue obj = JS_NewObjectClass(ctx, int(Graphics_Path_class_id));
    // Returns before add_ref, so a failed allocation leaves the count unchanged.
    if (JS_IsException(obj)) return obj;
    p->add_ref();
    JS_SetOpaque(obj, p);
    return obj;
}

// Gives a borrowed pointer, or null when v is not an object of this class; a caller that keeps the
// path must add its own reference.
gool::path* path_ptr_of(JSContext*, JSValueConst v) {
    return static_cast<gool::path*>(JS_GetOpaque(v, Graphics_Path_class_id));
}

namespace {

using pointf = gool::pointf;
using sizef = gool::sizef;
using rectf = gool::rectf;

void Path_finalizer(JSRuntime*, JSValue obj) {
    // Drops the one reference taken in wrap_path or Path_ctor. The path itself lives on while
    // other objects still show it.
    if (auto* p = static_cast<gool::path*>(JS_GetOpaque(obj, Graphics_Path_class_id))) p->release();
}

// Throws, so it may be called only inside guarded. A self of another class ends here too, since
// path_ptr_of gives null for it.
gool::path* this_path(JSContext* ctx, JSValueConst self) {
    gool::path* p = path_ptr_of(ctx, self);
    if (!p) throw om::type_error("Path was deleted");
    return p;
}

pointf point_args(JSContext* ctx, int argc, JSValueConst* argv) { return point_list_arg(ctx, argc, argv); }

// A chaining member: the body adds to the path; a new object over it results.
template <typename F> JSValue chain(JSContext* ctx, JSValueConst self, F body) {
    return guarded(ctx, [&] {
        // Holds a reference for the whole call, so the path stays alive while the body reads
        // script arguments.
        tool::handle<gool::path> p(this_path(ctx, self));
        body(*p);
        // wrap_path adds the new object's reference before the handle lets go of its own. Each
        // call yields a different object, so p.close() is not identical to p though both draw into
        // one path.
        return wrap_path(ctx, p);
    });
}

// A segment of the shared path steps.
template <path_verb Verb> JSValue add_step(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    // The arguments are fully read into a step before the path is touched, so one that throws
    // leaves the path as it was.
    return chain(ctx, self, [&](gool::path& p) { add_path_step(p, read_path_step(ctx, Verb, argc, argv)); });
}
JSValue arc_to(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return chain(ctx, self, [&](gool::path& p) {
        float v[5];
        // All five numbers are read before the arc is added, in script order: two points as x, y
        // pairs, then the radius.
        for (int i = 0; i < 5; ++i) v[i] = float_arg(ctx, argc, argv, i);
        p.circ_arc_to(pointf(v[0], v[1]), pointf(v[2], v[3]), v[4], false);
    });
}
JSValue rect(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return chain(ctx, self, [&](gool::path& p) {
        rectf r = rect_from_args(ctx, argc, argv);
        // Walks the corners and closes the figure: for a rectangle from (10,20) to (40,60) the
        // points are (10,20), (40,20), (40,60) and (10,60).
        p.move_to(r.s, false);
        p.line_to(pointf(r.e.x, r.s.y), false);
        p.line_to(r.e, false);
        p.line_to(pointf(r.s.x, r.e.y), false);
        p.close();
    });
}
JSValue close(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return chain(ctx, self, [&](gool::path& p) { p.close(); });
}

JSValue is_point_inside(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        gool::path* p = this_path(ctx, self);
        return JS_NewBool(ctx, p->is_inside(point_args(ctx, argc, argv)));
    });
}
// The stroke width comes first and the point after it, hence the shift by one argument.
JSValue is_point_on_stroke(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        gool::path* p = this_path(ctx, self);
        float width = float_arg(ctx, argc, argv, 0);
        pointf pt = argc > 1 ? point_args(ctx, argc - 1, argv + 1) : pointf();
        auto r = p->is_on_stroke(pt, width);
        // The engine's answer may be undefined, which counts as not on the stroke; it must be
        // tested before the conversion to unsigned.
        return JS_NewBool(ctx, r.is_defined() && unsigned(r) == 1);
    });
}
// Returns an array of the two corners, [s.x, s.y, e.x, e.y], not a width and height. An empty path
// gives the default rectangle without asking the engine for bounds.
JSValue bounds(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return guarded(ctx, [&] {
        gool::path* p = this_path(ctx, self);
        rectf r = p->is_empty() ? rectf() : p->bounds();
        JSValue a = JS_NewArray(ctx);
        const float v[4] = {r.s.x, r.s.y, r.e.x, r.e.y};
        for (uint32_t i = 0; i < 4; ++i) JS_SetPropertyUint32(ctx, a, i, js_number(ctx, v[i]));
        return a;
    });
}
// The same rectangle as bounds(), as one rectangle value instead of four numbers.
JSValue box(JSContext* ctx, JSValueConst self) {
    return guarded(ctx, [&] {
        gool::path* p = this_path(ctx, self);
        return new_rect(ctx, p->is_empty() ? rectf() : p->bounds());
    });
}

// Takes a mode name and a second path. A missing mode reads as an empty string and fails like an
// unknown one, and the mode is checked before the path.
JSValue combine(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        gool::path* p = this_path(ctx, self);
        static const char* const modes[] = {"union", "intersect", "xor", "exclude"};
        tool::string mode = argc > 0 && !JS_IsUndefined(argv[0]) ? conv<tool::string>::unwrap(ctx, argv[0])
                                                                  : tool::string();
        int m = -1;
        // The index found becomes the COMBINE_MODE value, so the order of the names must match
        // that enumeration.
        for (int i = 0; i < 4; ++i)
            if (mode == tool::chars(modes[i])) m = i;
        if (m < 0) throw om::type_error("wrong path combining mode");
        gool::path* other = argc > 1 ? path_ptr_of(ctx, argv[1]) : nullptr;
        if (!other) throw om::type_error("Path expected");
        tool::handle<gool::path> r = p->combine(gool::path::COMBINE_MODE(m), other);
        // The handle gives up its reference on return; the one added by wrap_path keeps the result
        // alive. A null result reaches script as null.
        return wrap_path(ctx, r);
    });
}

JSValue fill_even_odd(JSContext*, JSValueConst) { return JS_UNDEFINED; }
JSValue set_fill_even_odd(JSContext* ctx, JSValueConst self, JSValueConst value) {
    return guarded(ctx, [&] {
        // Accepts any script value by its truthiness. The rule is set on the shared path, so it
        // applies through every object that shows it.
        this_path(ctx, self)->set_even_odd(JS_ToBool(ctx, value) > 0);
        return JS_UNDEFINED;
    });
}

// Creates the engine path first and the script object last, so a failure on the way throws with
// only the handle to clean up.
JSValue Path_ctor(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        gool::application* a = gool::app();
        tool::handle<gool::path> p = a ? a->create_path() : tool::handle<gool::path>();
        if (!p) throw om::type_error("no graphics");
        // Only a lone string is read as path data; with other argument lists the path starts
        // empty.
        if (argc == 1 && JS_IsString(argv[0])) {
            tool::ustring d = to_wstring(ctx, argv[0]);
            if (!html::parse_d_path(*p, d.chars())) throw om::type_error("wrong path initialization format");
        }
        JSValue obj = new_empty_object(ctx, new_target, Graphics_Path_class_id);
        if (JS_IsException(obj)) return obj;
        // This reference belongs to the object and is released by Path_finalizer; the handle's own
        // ends with the scope.
        p->add_ref();
        JS_SetOpaque(obj, p.get());
        return obj;
    });
}

member_table Path_def() {
    // Static, so the table outlives this call and remains valid for whoever holds the returned
    // member_table.
    static const JSCFunctionListEntry members[] = {
        constant("[Symbol.toStringTag]", "Graphics.Path"),
        method("moveTo", 1, add_step<path_verb::move>),
        method("lineTo", 1, add_step<path_verb::line>),
        method("quadraticCurveTo", 10, add_step<path_verb::quadratic>),
        method("bezierCurveTo", 10, add_step<path_verb::cubic>),
        method("arc", 6, add_step<path_verb::arc>),
        method("arcTo", 5, arc_to),
        method("ellipse", 8, add_step<path_verb::ellipse>),
        method("rect", 1, rect),
        method("close", 0, close),
        method("closePath", 0, close),
        method("isPointInside", 1, is_point_inside),
        method("isPointOnStroke", 2, is_point_on_stroke),
        method("bounds", 0, bounds),
        property("box", box),
        method("combine", 2, combine),
        property("fillEvenOdd", fill_even_odd, set_fill_even_odd),
    };
    return member_table(members, std::size(members));
}

} // namespace

void init_Path_class(JSContext* ctx, JSValueConst ns) {
    // Registers the class under ns and keeps its constructor for the alias below.
    hvalue ctor = register_class(
        ctx, graphics_class("Path", "GraphicsPath", &Graphics_Path_class_id, Path_finalizer, Path_def(), Path_ctor), ns);
    hvalue global(JS_GetGlobalObject(ctx));
    // JS_SetPropertyStr consumes the value it is given, so it gets a copy while ctor still
    // releases its own. Both names lead to the same constructor, so instanceof agrees for either.
    JS_SetPropertyStr(ctx, global.get(), "Path2D", ctor.copy());
}

} // namespace qjs

// --- The path segments that Graphics and Graphics.Path share --------------

namespace qjs {

namespace {

using pointf = gool::pointf;
using sizef = gool::sizef;

constexpr float two_pi = 6.2831855f;

// The sweep of a canvas arc: anticlockwise arcs under a turn go the other
// way; clockwise ones of no sweep (or NaN) make a whole turn.
float arc_sweep(float start, float end, bool anticlockwise) {
    float sweep = end - start;
    // From 0 to 1.57 anticlockwise the difference 1.57 becomes about -4.71, the long way round. A
    // difference that is already negative, or a full turn or more, is kept.
    if (anticlockwise) return sweep > 0 && sweep < two_pi ? sweep - two_pi : sweep;
    // From 4.71 to 0 clockwise the difference -4.71 becomes about 1.57; equal angles become a
    // whole turn.
    return sweep > 0 ? sweep : sweep + two_pi;
}

pointf point_at(JSContext* ctx, int argc, JSValueConst* argv, int i) {
    // Read into a local first because C++ leaves the order of evaluating function arguments open;
    // this way x is always converted before y.
    float x = float_arg(ctx, argc, argv, i);
    return pointf(x, float_arg(ctx, argc, argv, i + 1));
}

// Curves: `points` points as numbers once `numbers_from` arguments are
// given (missing ones are 0), else as point values, the last a point list.
void read_curve(path_step& s, int points, int numbers_from, JSContext* ctx, int argc, JSValueConst* argv) {
    // The count alone picks the form. quadraticCurveTo(10, 20, 30, 40) has 4 arguments, at least
    // 3, so it gives (10,20) and (30,40); with two arguments each is taken as a point value.
    if (argc >= numbers_from) {
        for (int i = 0; i < points; ++i) s.p[i] = point_at(ctx, argc, argv, 2 * i);
        return;
    }
    // All points but the last; one that was not passed keeps the default pointf.
    for (int i = 0; i < points - 1; ++i) s.p[i] = i < argc ? conv<pointf>::unwrap(ctx, argv[i]) : pointf();
    int last = points - 1;
    s.p[last] = argc > last ? point_list_arg(ctx, argc - last, argv + last) : pointf();
}

// A flag that was not passed is false.
bool flag_arg(JSContext* ctx, int argc, JSValueConst* argv, int i) { return i < argc && JS_ToBool(ctx, argv[i]) > 0; }

} // namespace

// Having no arguments is allowed and means the origin; otherwise point_from_args reads them.
gool::pointf point_list_arg(JSContext* ctx, int argc, JSValueConst* argv) {
    return argc > 0 ? point_from_args(ctx, argc, argv) : gool::pointf(0, 0);
}

// Turns script arguments into a step without touching any path. Points stay in script order, with
// the end of a curve last; for arcs p[0] is the centre and v holds the two radii, the start and
// the end angle.
path_step read_path_step(JSContext* ctx, path_verb verb, int argc, JSValueConst* argv) {
    // Clears the point and number slots, so those a verb does not use hold defaults.
    path_step s{verb, {}, {}, false};
    switch (verb) {
    case path_verb::move:
    case path_verb::line: s.p[0] = point_list_arg(ctx, argc, argv); break;
    case path_verb::quadratic: read_curve(s, 2, 3, ctx, argc, argv); break;
    case path_verb::cubic: read_curve(s, 3, 4, ctx, argc, argv); break;
    case path_verb::arc:
        s.p[0] = point_at(ctx, argc, argv, 0);
        // A circle is stored as an ellipse with equal radii, which lets both verbs end in the same
        // engine call.
        s.v[0] = s.v[1] = float_arg(ctx, argc, argv, 2);
        s.v[2] = float_arg(ctx, argc, argv, 3);
        s.v[3] = float_arg(ctx, argc, argv, 4);
        s.anticlockwise = flag_arg(ctx, argc, argv, 5);
        break;
    case path_verb::ellipse:
        s.p[0] = point_at(ctx, argc, argv, 0);
        s.v[0] = float_arg(ctx, argc, argv, 2);
        s.v[1] = float_arg(ctx, argc, argv, 3);
        float_arg(ctx, argc, argv, 4); // the rotation: read, not used
        s.v[2] = float_arg(ctx, argc, argv, 5);
        s.v[3] = float_arg(ctx, argc, argv, 6);
        s.anticlockwise = flag_arg(ctx, argc, argv, 7);
        break;
    }
    return s;
}

// Replays a step on an engine path. Graphics passes itself as space to have points mapped by
// path_point; without it, as for Path objects, coordinates are used as given.
void add_path_step(gool::path& p, const path_step& s, const xgraphics* space) {
    auto at = [&](int i) { return space ? space->path_point(s.p[i]) : s.p[i]; };
    switch (s.verb) {
    case path_verb::move: p.move_to(at(0), false); break;
    case path_verb::line: p.line_to(at(0), false); break;
    // The engine takes the end point first and the control point after it, the reverse of the
    // stored order.
    case path_verb::quadratic: p.quadratic_to(at(1), at(0), false); break;
    case path_verb::cubic: p.cubic_to(at(2), at(0), at(1), false); break;
    // Likewise the end point p[2] leads, followed by the two control points in their own order.
    case path_verb::arc:
        p.arc(at(0), sizef(s.v[0], s.v[1]), s.v[2], arc_sweep(s.v[2], s.v[3], s.anticlockwise), false);
        break;
    // With angles 0 and 1.57, clockwise starts at 0 and sweeps 1.57, while anticlockwise starts at
    // 1.57 and sweeps -1.57.
    case path_verb::ellipse: {
        // Anticlockwise walks the same angles from the end back.
        float start = s.anticlockwise ? s.v[3] : s.v[2], sweep = s.anticlockwise ? s.v[2] - s.v[3] : s.v[3] - s.v[2];
        p.arc(at(0), sizef(s.v[0], s.v[1]), start, sweep, false);
        break;
    }
    }
}

} // namespace qjs
