// The host's reach into an element's scripts (functions, methods and
// evaluated text), elements shown and hidden as popups, and the assets of an
// element's behaviors.
#include "api/api_functions.h"
#include "api/element_calls.h"
#include "engine/xdomjs/runtime/conv.h"
#include "engine/xdomjs/runtime/script_classes.h"
#include "engine/xdomjs/runtime/xcontext.h"
#include "engine/xdomjs/window/xview.h"
#include "html/behaviors/ctl.h"
#include "html/dom/document.h"
#include "html/view/view.h"
#include "sdk/eom_passport.h"
#include "tool/utf8.h"

using namespace ostrel::api;

namespace {

// The element's document's view, or 3 (no document) or `no_view`.
INT document_view(HELEMENT he, INT no_view, tool::handle<html::element>& el, tool::handle<html::view>& v) {
    el = element_of_handle(he);
    if (!el) return 2;
    html::document* d = el->doc();
    if (!d) return 3;
    v = d->pview();
    return v ? 0 : no_view;
}

// note: the arguments are copied and the result crosses back in a value of
// the call's own: the work never touches the host's records, which a caller
// whose wait ran out has left.
INT call_script(HELEMENT he, const char* name, const VALUE* argv, UINT argc, VALUE* retval, bool method) {
    tool::handle<html::element> el = element_of_handle(he);
    if (!el) return 2;
    if (!name) return 4;
    tool::handle<html::view> v = el->pview();
    if (!v) return 3;
    tool::string fn(name);
    tool::array<tool::value> args;
    for (UINT i = 0; argv && i < argc; ++i) args.push(engine_value(&argv[i]));
    tool::value result;
    INT code = read_on_view_thread<tool::value>(
        v.get(), std::move(el), &result, [fn, args, method](html::view*, html::element* e, tool::value& out) -> INT {
            return ostrel_call_scripting_function(e, fn.c_str(), args.head(), unsigned(args.size()), out, method) ? 0
                                                                                                                : 5;
        });
    if (code == 0 && retval) engine_value(retval) = result;
    return code;
}

struct eval_result {
    INT code;
    tool::value value;
};

} // namespace

INT OstrelCallScriptingFunction_api(HELEMENT he, const char* name, const VALUE* argv, UINT argc, VALUE* retval) {
    return call_script(he, name, argv, argc, retval, false);
}

INT OstrelCallScriptingMethod_api(HELEMENT he, const char* name, const VALUE* argv, UINT argc, VALUE* retval) {
    return call_script(he, name, argv, argc, retval, true);
}

// `this` is the element's script object. A call whose wait ran out answers
// -1 and leaves retval alone.
INT OstrelEvalElementScript_api(HELEMENT he, const OSTREL_CHAR* script, UINT length, VALUE* retval) {
    tool::handle<html::element> el = element_of_handle(he);
    if (!el) return 2;
    if (!script) return 4;
    tool::handle<html::view> v;
    if (INT code = document_view(he, 3, el, v)) return code;
    tool::string text = tool::utf8(tool::wchars(script, length));
    eval_result r = marshal<eval_result>(v.get(), {-1, {}}, {-1, {}}, [el, text](html::view*) -> eval_result {
        qjs::xcontext xc(el->doc());
        if (!xc.ctx) return {5, {}};
        qjs::hvalue self(qjs::wrap_element(xc, el.get()));
        qjs::hvalue out(JS_EvalThis(xc, self.get(), text.c_str(), size_t(text.length()), "<eval>",
                                    JS_EVAL_TYPE_GLOBAL | JS_EVAL_FLAG_BACKTRACE_BARRIER));
        xc.check_pending_job_status();
        if (JS_IsException(out.raw())) {
            (void)xc.report_exception();
            return {5, {}};
        }
        return {0, qjs::conv<tool::value>::unwrap(xc, out.get())};
    });
    if (r.code == 0 && retval) engine_value(retval) = r.value;
    return r.code;
}

INT OstrelShowPopup_api(HELEMENT he_popup, HELEMENT he_anchor, UINT placement) {
    tool::handle<html::element> el, anchor = element_of_handle(he_anchor);
    tool::handle<html::view> v;
    if (!element_of_handle(he_popup)) return 2;
    if (!anchor) return 2;
    if (INT code = document_view(he_popup, 1, el, v)) return code;
    return on_view_thread(v.get(), std::move(el), [anchor, placement](html::view* view, html::element* e) -> INT {
        (void)view->show_popup(e, anchor.get(), 2, placement, html::pointi(0, 0), 1);
        return 0;
    });
}

// Only the anchor point of the placement counts: the popup's point so
// numbered goes to pos, in view coordinates.
INT OstrelShowPopupAt_api(HELEMENT he, tagPOINT pos, UINT placement) {
    tool::handle<html::element> el;
    tool::handle<html::view> v;
    if (INT code = document_view(he, 1, el, v)) return code;
    return on_view_thread(v.get(), std::move(el), [pos, placement](html::view* view, html::element* e) -> INT {
        (void)view->show_popup(e, e->doc(), 2, placement | 0xFFFF0000u, html::pointi(pos.x, pos.y), 1);
        return 0;
    });
}

// The popup is the first element up the owner-or-parent chain shown as one.
INT OstrelHidePopup_api(HELEMENT he) {
    return element_call(he, [](html::view* view, html::element* e) -> INT {
        for (html::element* at = e; at; at = at->owner_or_parent())
            if (at->get_state() & html::element::STATE_POPUP) {
                (void)view->close_popup(at, false);
                return 0;
            }
        return -1;
    });
}

// The behavior's own header: no reference is added for the host.
INT OstrelGetElementAsset_api(HELEMENT he, UINT64 name_atom, eom_asset_t** asset) {
    tool::handle<html::element> el;
    tool::handle<html::view> v;
    INT code = resolve_element(he, el, v);
    if (code == 2) return 2;
    if (!name_atom || !asset) return 4;
    if (code) return code;
    return read_on_view_thread<eom_asset_t*>(v.get(), std::move(el), asset,
                                             [name_atom](html::view*, html::element* e, eom_asset_t*& out) -> INT {
                                                 for (html::ctl* c = e->behavior.get(); c; c = c->next.get()) {
                                                     eom_passport_t* p = c->asset_get_passport();
                                                     if (p && p->name == name_atom) {
                                                         out = c->as_asset();
                                                         return 0;
                                                     }
                                                 }
                                                 return 5;
                                             });
}
