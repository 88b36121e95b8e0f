// The host's bridge to a view's scripts: calls, evaluation, variables, and
// element and node handles packed into values.
#include "api/api_functions.h"
#include "api/marshal.h"
#include "engine/xdomjs/runtime/hruntime.h"
#include "engine/xdomjs/window/xview.h"
#include "html/dom/element.h"
#include "html/view/view.h"
#include "html/view/view_callback.h"
#include "sdk/eom_asset.h"
#include "sdk/eom_passport.h"
#include "sh/handle_table.h"
#include "tool/utf8.h"

using namespace ostrel::api;

namespace {

// The script-enabled view with a document behind the window, counted; null
// when there is none.
tool::handle<html::view> scripted_view(HWINDOW hwnd) {
    tool::handle<html::view> v = view_of_window(hwnd);
    // The cast test here is what allows OstrelCall_api and OstrelEval_api to use a plain
    // static_cast to xview later.
    if (!v || !v->doc() || !dynamic_cast<qjs::xview*>(v.get())) return nullptr;
    return v;
}

// The result crosses back through a value the call owns: the work never
// writes into the host's record, which a timed-out caller may have left.
struct script_result {
    // Starts false, so the empty results handed to marshal for work that did not run read as a
    // failed call.
    bool ok = false;
    tool::value out;
};

// On failure the host's record keeps its old content. A null retval only drops the value; success
// is still reported.
BOOL give_result(const script_result& r, VALUE* retval) {
    if (r.ok && retval) engine_value(retval) = r.out;
    return r.ok;
}

} // namespace

BOOL OstrelCall_api(HWINDOW hwnd, const char* function_name, UINT argc, const VALUE* argv, VALUE* retval) {
    tool::handle<html::view> v = scripted_view(hwnd);
    if (!v) return false;
    // Name and arguments are copied into engine objects because the work may run on another
    // thread, and the host's pointers are good only during this call.
    tool::string name = function_name ? tool::string(function_name) : tool::string();
    tool::array<tool::value> args;
    // A null argv means no arguments, whatever argc says.
    for (UINT i = 0; argv && i < argc; ++i) args.push(engine_value(&argv[i]));
    script_result r = marshal<script_result>(v.get(), {}, {}, [name, args](html::view* view) {
        script_result res;
        res.ok = qjs::call(static_cast<qjs::xview*>(view), name.chars(), unsigned(args.size()), args.head(), &res.out);
        return res;
    });
    return give_result(r, retval);
}

// The script is counted by length, so it needs no terminator. It is converted to UTF-8 before the
// work is queued, and a null script is evaluated as empty text.
BOOL OstrelEval_api(HWINDOW hwnd, const OSTREL_CHAR* script, UINT length, VALUE* retval) {
    tool::handle<html::view> v = scripted_view(hwnd);
    if (!v) return false;
    tool::string text = script ? tool::utf8(tool::wchars(script, length)) : tool::string();
    script_result r = marshal<script_result>(v.get(), {}, {}, [text](html::view* view) {
        script_result res;
        res.ok = qjs::eval(static_cast<qjs::xview*>(view), text.chars(), &res.out);
        return res;
    });
    return give_result(r, retval);
}

// A null window addresses the current runtime's globals instead of a view. Otherwise 1 means there
// is no such view, and 4 covers a missing argument, a view without scripts and a refused
// assignment.
UINT OstrelSetVariable_api(HWINDOW hwnd, const char* path, const VALUE* value) {
    if (!path || !value) return 4;
    if (!hwnd) return qjs::hruntime::current().set_global_variable(tool::chars(path), engine_value(value)) ? 0 : 4;
    tool::handle<html::view> v = view_of_window(hwnd);
    if (!v) return 1;
    auto* xv = dynamic_cast<qjs::xview*>(v.get());
    return xv && xv->set_variable(tool::chars(path), engine_value(value)) ? 0 : 4;
}

// There is no runtime-wide form here: a null window has no special branch as in
// OstrelSetVariable_api, and the view is checked before the arguments.
UINT OstrelGetVariable_api(HWINDOW hwnd, const char* path, VALUE* out) {
    tool::handle<html::view> v = view_of_window(hwnd);
    if (!v) return 1;
    if (!path || !out) return 4;
    auto* xv = dynamic_cast<qjs::xview*>(v.get());
    return xv && xv->get_variable(tool::chars(path), engine_value(out)) ? 0 : 4;
}

namespace {

// The finder decides whether elements only or all nodes are accepted. The handle is written in
// either case, and 5 tells that the value held no fitting node.
UINT unwrap(const VALUE* v, void** out, html::node* (*find)(const tool::value&)) {
    if (!v || !out) return 4;
    html::node* n = find(engine_value(v));
    *out = html::host_handle_of(n);
    return n ? 0 : 5;
}

UINT wrap(VALUE* out, void* handle) {
    if (!out || !handle) return 4;
    tool::value& v = engine_value(out);
    // Cleared before the handle is examined, so a handle of another type returns 0 with an empty
    // value. Callers that need to know must look at the value's type.
    v.clear();
    if (sh::get_handle_type(handle) != sh::TYPE_NODE) return 0;
    if (auto* n = dynamic_cast<html::node*>(sh::get_resource_from_handle(handle))) v = tool::value(n);
    return 0;
}

// Pointers to functions with different return types do not convert, so this adapter gives
// element_of the node-returning signature unwrap expects.
html::node* element_node_of(const tool::value& v) { return html::element_of(v); }

} // namespace

UINT OstrelElementUnwrap_api(const VALUE* v, HELEMENT* out) { return unwrap(v, out, &element_node_of); }
UINT OstrelNodeUnwrap_api(const VALUE* v, HNODE* out) { return unwrap(v, out, &html::node_of); }
UINT OstrelElementWrap_api(VALUE* out, HELEMENT he) { return wrap(out, he); }
UINT OstrelNodeWrap_api(VALUE* out, HNODE hn) { return wrap(out, hn); }

namespace {
// The asset's passport, or null.
eom_passport_t* passport_of(eom_asset_t* asset) {
    // Each link may be absent: the asset, its class table, or the passport getter in that table.
    if (!asset || !asset->isa || !asset->isa->asset_get_passport) return nullptr;
    return asset->isa->asset_get_passport(asset);
}
} // namespace

// The asset becomes the runtime global named by its passport.
BOOL OstrelSetGlobalAsset_api(eom_asset_t* asset) {
    eom_passport_t* p = passport_of(asset);
    if (!p) return false;
    // Indexed by name, so a second asset whose passport has the same name takes the place of the
    // first.
    qjs::hruntime::current().globals[uint32_t(p->name)] = tool::value::make_asset(asset);
    return true;
}

BOOL OstrelReleaseGlobalAsset_api(eom_asset_t* asset) {
    eom_passport_t* p = passport_of(asset);
    if (!p) return false;
    // Removal goes by the passport's name alone; the stored asset is not compared with the one
    // given.
    return qjs::hruntime::current().globals.remove(uint32_t(p->name));
}
