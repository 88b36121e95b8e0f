// The Path class (Graphics.Path, also the global Path2D): a counted engine
// path built from SVG path data and drawing commands, hit-tested, bounded
// and combined. Every object made by a chaining member shows the same path.
#include <cmath>
#include "engine/xdomjs/class_table.h"
#include "engine/xdomjs/element_style.h"
#include "engine/xdomjs/graphics.h"
#include "engine/xdomjs/value_class.h"
#include "engine/xdomjs/script_classes.h"
#include "gool/application.h"
#include "html/svg/path_data.h"

namespace qjs {

JSClassID Graphics_Path_class_id;

JSValue wrap_path(JSContext* ctx, gool::path* p) {
    if (!p) return JS_NULL;
    JSValue obj = JS_NewObjectClass(ctx, int(Graphics_Path_class_id));
    if (JS_IsException(obj)) return obj;
    p->add_ref();
    JS_SetOpaque(obj, p);
    return obj;
}

gool::path* path_ptr_of(JSContext*, JSValueConst v) {
    return static_cast<gool::path*>(JS_GetOpaque(v, Graphics_Path_class_id));
}

namespace {

using pointf = gool::pointf;
using sizef = gool::sizef;
using rectf = gool::rectf;

void Path_finalizer(JSRuntime*, JSValue obj) {
    if (auto* p = static_cast<gool::path*>(JS_GetOpaque(obj, Graphics_Path_class_id))) p->release();
}

gool::path* this_path(JSContext* ctx, JSValueConst self) {
    gool::path* p = path_ptr_of(ctx, self);
    if (!p) throw om::type_error("Path was deleted");
    return p;
}

float num(JSContext* ctx, int argc, JSValueConst* argv, int i) { return float(number_arg(ctx, argc, argv, i)); }
pointf point_args(JSContext* ctx, int argc, JSValueConst* argv) { return point_list_arg(ctx, argc, argv); }

// A chaining member: the body adds to the path; a new object over it results.
template <typename F> JSValue chain(JSContext* ctx, JSValueConst self, F body) {
    return guarded(ctx, [&] {
        tool::handle<gool::path> p(this_path(ctx, self));
        body(*p);
        return wrap_path(ctx, p);
    });
}

JSValue move_to(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return chain(ctx, self, [&](gool::path& p) { p.move_to(point_args(ctx, argc, argv), false); });
}
JSValue line_to(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return chain(ctx, self, [&](gool::path& p) { p.line_to(point_args(ctx, argc, argv), false); });
}
JSValue quadratic_to(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return chain(ctx, self, [&](gool::path& p) {
        pointf c, e;
        if (argc >= 3) {
            c = pointf(num(ctx, argc, argv, 0), num(ctx, argc, argv, 1));
            e = pointf(num(ctx, argc, argv, 2), num(ctx, argc, argv, 3));
        } else {
            c = argc > 0 ? conv<pointf>::unwrap(ctx, argv[0]) : pointf();
            e = argc > 1 ? point_args(ctx, argc - 1, argv + 1) : pointf();
        }
        p.quadratic_to(e, c, false);
    });
}
JSValue bezier_to(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return chain(ctx, self, [&](gool::path& p) {
        pointf c1, c2, e;
        if (argc >= 4) {
            c1 = pointf(num(ctx, argc, argv, 0), num(ctx, argc, argv, 1));
            c2 = pointf(num(ctx, argc, argv, 2), num(ctx, argc, argv, 3));
            e = pointf(num(ctx, argc, argv, 4), num(ctx, argc, argv, 5));
        } else {
            c1 = argc > 0 ? conv<pointf>::unwrap(ctx, argv[0]) : pointf();
            c2 = argc > 1 ? conv<pointf>::unwrap(ctx, argv[1]) : pointf();
            e = argc > 2 ? point_args(ctx, argc - 2, argv + 2) : pointf();
        }
        p.cubic_to(e, c1, c2, false);
    });
}
JSValue arc(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return chain(ctx, self, [&](gool::path& p) {
        float v[5];
        for (int i = 0; i < 5; ++i) v[i] = num(ctx, argc, argv, i);
        bool ccw = argc > 5 && JS_ToBool(ctx, argv[5]) > 0;
        p.arc(pointf(v[0], v[1]), sizef(v[2], v[2]), v[3], arc_sweep(v[3], v[4], ccw), false);
    });
}
JSValue arc_to(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return chain(ctx, self, [&](gool::path& p) {
        float v[5];
        for (int i = 0; i < 5; ++i) v[i] = num(ctx, argc, argv, i);
        p.circ_arc_to(pointf(v[0], v[1]), pointf(v[2], v[3]), v[4], false);
    });
}
JSValue ellipse(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return chain(ctx, self, [&](gool::path& p) {
        float v[7];
        for (int i = 0; i < 7; ++i) v[i] = num(ctx, argc, argv, i); // the rotation (4) is read, not used
        bool ccw = argc > 7 && JS_ToBool(ctx, argv[7]) > 0;
        if (ccw) p.arc(pointf(v[0], v[1]), sizef(v[2], v[3]), v[6], v[5] - v[6], false);
        else p.arc(pointf(v[0], v[1]), sizef(v[2], v[3]), v[5], v[6] - v[5], false);
    });
}
JSValue rect(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return chain(ctx, self, [&](gool::path& p) {
        rectf r = rect_from_args(ctx, argc, argv);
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
JSValue is_point_on_stroke(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        gool::path* p = this_path(ctx, self);
        float width = num(ctx, argc, argv, 0);
        pointf pt = argc > 1 ? point_args(ctx, argc - 1, argv + 1) : pointf();
        auto r = p->is_on_stroke(pt, width);
        return JS_NewBool(ctx, r.is_defined() && unsigned(r) == 1);
    });
}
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
JSValue box(JSContext* ctx, JSValueConst self) {
    return guarded(ctx, [&] {
        gool::path* p = this_path(ctx, self);
        return new_rect(ctx, p->is_empty() ? rectf() : p->bounds());
    });
}

JSValue combine(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        gool::path* p = this_path(ctx, self);
        static const char* const modes[] = {"union", "intersect", "xor", "exclude"};
        tool::string mode = argc > 0 && !JS_IsUndefined(argv[0]) ? conv<tool::string>::unwrap(ctx, argv[0])
                                                                  : tool::string();
        int m = -1;
        for (int i = 0; i < 4; ++i)
            if (mode == tool::chars(modes[i])) m = i;
        if (m < 0) throw om::type_error("wrong path combining mode");
        gool::path* other = argc > 1 ? path_ptr_of(ctx, argv[1]) : nullptr;
        if (!other) throw om::type_error("Path expected");
        tool::handle<gool::path> r = p->combine(gool::path::COMBINE_MODE(m), other);
        return wrap_path(ctx, r);
    });
}

JSValue fill_even_odd(JSContext*, JSValueConst) { return JS_UNDEFINED; }
JSValue set_fill_even_odd(JSContext* ctx, JSValueConst self, JSValueConst value) {
    return guarded(ctx, [&] {
        this_path(ctx, self)->set_even_odd(JS_ToBool(ctx, value) > 0);
        return JS_UNDEFINED;
    });
}

JSValue Path_ctor(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        gool::application* a = gool::app();
        tool::handle<gool::path> p = a ? a->create_path() : tool::handle<gool::path>();
        if (!p) throw om::type_error("no graphics");
        if (argc == 1 && JS_IsString(argv[0])) {
            tool::ustring d = to_wstring(ctx, argv[0]);
            if (!html::parse_d_path(*p, d.chars())) throw om::type_error("wrong path initialization format");
        }
        JSValue obj = new_empty_object(ctx, new_target, Graphics_Path_class_id);
        if (JS_IsException(obj)) return obj;
        p->add_ref();
        JS_SetOpaque(obj, p.get());
        return obj;
    });
}

member_table Path_def() {
    static const JSCFunctionListEntry members[] = {
        constant("[Symbol.toStringTag]", "Graphics.Path"),
        method("moveTo", 1, move_to),
        method("lineTo", 1, line_to),
        method("quadraticCurveTo", 10, quadratic_to),
        method("bezierCurveTo", 10, bezier_to),
        method("arc", 6, arc),
        method("arcTo", 5, arc_to),
        method("ellipse", 8, ellipse),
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

// A class of the Graphics namespace: its prototype from the table and a
// constructor called with new, the ordinary property `name` of `ns`.
JSValue register_graphics_class(JSContext* ctx, JSValueConst ns, const char* name, const char* class_name,
                                JSClassID* id, JSClassFinalizer* fin, member_table members, JSCFunction* ctor) {
    add_class(ctx, class_name, id, fin);
    hvalue proto(JS_NewObject(ctx));
    JS_SetPropertyFunctionList(ctx, proto.get(), members.start, int(members.length));
    JSValue c = JS_NewCFunction2(ctx, ctor, class_name, 2, JS_CFUNC_constructor, 0);
    JS_SetConstructor(ctx, c, proto.get());
    JS_SetClassProto(ctx, *id, proto.copy());
    JS_SetPropertyStr(ctx, ns, name, JS_DupValue(ctx, c));
    return c;
}

void init_Path_class(JSContext* ctx, JSValueConst ns) {
    hvalue ctor(register_graphics_class(ctx, ns, "Path", "GraphicsPath", &Graphics_Path_class_id, Path_finalizer,
                                        Path_def(), Path_ctor));
    hvalue global(JS_GetGlobalObject(ctx));
    JS_SetPropertyStr(ctx, global.get(), "Path2D", ctor.copy());
}

} // namespace qjs
