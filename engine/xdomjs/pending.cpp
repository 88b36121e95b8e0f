// Stand-ins until their parts of the script layer land: no document
// variables or calls, a window-less run reports that it cannot run scripts,
// the heartbeat runs only the thread's task queue, modules resolve to their
// own names and load nothing, exceptions are reported plainly, and the script
// classes of the other script subsystems make no objects (undefined) and
// find no engine objects.
//
// note: the script classes' stand-ins are weak, so that tests can put fakes
// of those classes in their place.
#include <cstring>
#include "engine/xdomjs/context.h"
#include "engine/xdomjs/conv.h"
#include "engine/xdomjs/hruntime.h"
#include "engine/xdomjs/script_classes.h"
#include "engine/xdomjs/xview.h"
#include "tool/async/dispatch.h"
#include "tool/debug.h"

#define PENDING [[gnu::weak]]

namespace qjs {

tool::string xview::init_script;

bool xview::set_variable(tool::chars, const tool::value&) { return false; }

bool xview::get_variable(tool::chars, tool::value&) { return false; }

bool call(xview*, tool::chars, unsigned, const tool::value*, tool::value&) { return false; }

bool eval(xview*, tool::chars, tool::value&) { return false; }

int run(const tool::string& url, url_loader) {
    tool::debug_printf(3, 2, "cannot run \"%s\": this build has no script runtime\n", url.c_str());
    return 1;
}

bool heartbeat() { return tool::async::dispatch::local()->run_posted(); }

void init_reactor() {}

// --- module resolution and loading ------------------------------------------

char* module_url_resolver(JSContext* ctx, const char*, const char* name, void*) { return js_strdup(ctx, name); }

JSModuleDef* module_loader(JSContext* ctx, const char* name, void*) {
    JS_ThrowReferenceError(ctx, "Unknown module '%s'", name);
    return nullptr;
}

// --- reports ------------------------------------------------------------------

namespace {

void script_output(html::view* v, tool::wchars text) {
    if (v) v->do_debug_print(3, 2, text);
    else tool::debug_print(3, 2, text);
}

} // namespace

tool::ustring xcontext::report_exception(JSValueConst e) const {
    hvalue taken;
    if (JS_VALUE_GET_TAG(e) == JS_TAG_UNINITIALIZED) {
        taken = hvalue(JS_GetException(ctx));
        e = taken.get();
    }
    tool::ustring text = to_wstring(ctx, e);
    if (JS_IsObject(e)) {
        hvalue stack(JS_GetProperty(ctx, e, known_atoms()[hruntime::ATOM_STACK]));
        if (JS_ToBool(ctx, stack.get()) > 0) {
            text += u"\n";
            text += to_wstring(ctx, stack.get());
        }
    }
    script_output(pview(), text.chars());
    return text;
}

void xcontext::report_promise_rejection(JSValueConst reason) const {
    html::view* v = pview();
    if (!v) return;
    tool::ustring line(u"Unhandled rejection:");
    line += to_wstring(ctx, reason);
    line += u"\n";
    v->debug_print(3, 2, line.chars());
}

// Nodes that script made live as long as their script objects hold them.
PENDING void xcontext::add_detached_node(html::node*) {}

// --- the script classes of the other script subsystems ---------------------

JSClassID Length_class_id, Angle_class_id, Duration_class_id;
JSClassID Color_class_id, Rect_class_id, Point_class_id, Size_class_id;
JSClassID Signal_class_id, Request_class_id;

PENDING JSValue new_length(JSContext*, const html::size_v&) { return JS_UNDEFINED; }
PENDING JSValue conv<duration>::wrap(JSContext*, const duration&) { return JS_UNDEFINED; }
PENDING JSValue conv<angle>::wrap(JSContext*, const angle&) { return JS_UNDEFINED; }
PENDING JSValue new_color(JSContext*, gool::argb) { return JS_UNDEFINED; }
PENDING JSValue new_rect(JSContext*, const gool::geom::rect_t<float>&) { return JS_UNDEFINED; }
PENDING JSValue new_point(JSContext*, const gool::geom::point_t<float>&) { return JS_UNDEFINED; }
PENDING JSValue conv<gool::geom::size_t<float>>::wrap(JSContext*, const gool::geom::size_t<float>&) {
    return JS_UNDEFINED;
}
PENDING JSValue wrap_document(JSContext*, html::document*) { return JS_NULL; }
PENDING JSValue wrap_window(JSContext*, xview*) { return JS_NULL; }
PENDING JSValue wrap_image(JSContext*, gool::image*) { return JS_UNDEFINED; }
PENDING JSValue wrap_path(JSContext*, gool::path*) { return JS_UNDEFINED; }
PENDING JSValue wrap_brush(JSContext*, gool::brush*) { return JS_UNDEFINED; }
PENDING JSValue wrap_native_functor(JSContext*, tool::native_functor_holder*) { return JS_UNDEFINED; }
PENDING JSValue wrap_asset(JSContext*, eom_asset_t*) { return JS_UNDEFINED; }
PENDING gool::image* image_ptr_of(JSValueConst) { return nullptr; }
PENDING eom_asset_t* asset_ptr_of(JSContext*, JSValueConst) { return nullptr; }

} // namespace qjs

PENDING bool tjs_is_file(JSContext*, JSValueConst) { return false; }
PENDING JSValue tjs_get_file_path(JSContext*, JSValueConst) { return JS_UNDEFINED; }
