// The host's notification callback of a window, its posted notifications, the
// debug output (process-wide or per window) and window-level element
// procedures.
#include "api/api_functions.h"
#include "api/ext_ctl.h"
#include "api/marshal.h"
#include "html/view/view.h"
#include "tool/async/dispatch.h"
#include "tool/debug.h"

using namespace ostrel::api;

namespace {

// The view's own debug output handed to the host: one call per line.
class nsview_debug_output : public html::view_debug_output {
public:
    nsview_debug_output(DEBUG_OUTPUT_PROC* fn, void* param) : fn(fn), param(param) {}
    void output(unsigned subsystem, unsigned severity, tool::wchars text) override {
        fn(param, subsystem, severity, text.start, UINT(text.length));
    }
    DEBUG_OUTPUT_PROC* fn;
    void* param;
};

} // namespace

void OstrelSetCallback_api(HWINDOW hwnd, OSTREL_HOST_CALLBACK callback, void* param) {
    tool::handle<html::view> v = view_of_window(hwnd);
    if (!v || !callback) return; // a callback can be replaced, never removed
    tool::handle<html::view_callback> fresh = new osx_view_callback(v.get(), callback, param);
    tool::handle<html::view_callback> old;
    {
        tool::critical_section cs(v->guard);
        old = v->host_callback;
        v->set_host_callback(fresh);
    }
    // The old callback hears of its end (notification 5) outside the lock.
    old = nullptr;
}

void* OstrelGetCallbackParam_api(HWINDOW hwnd) {
    tool::handle<html::view> v = view_of_window(hwnd);
    if (!v) return nullptr;
    tool::critical_section cs(v->guard);
    html::view_callback* cb = v->get_host_callback();
    return cb ? cb->param : nullptr;
}

UINT_PTR OstrelPostCallback_api(HWINDOW hwnd, UINT64 wparam, UINT64 lparam, UINT) {
    tool::handle<html::view> v = view_of_window(hwnd);
    if (!v) return 0;
    {
        tool::critical_section cs(v->guard);
        if (!v->get_host_callback()) return 0;
    }
    // The callback the view has when the function runs sends it.
    v->post_function(
        [v, wparam, lparam] {
            tool::handle<html::view_callback> cb(v->get_host_callback());
            if (cb) cb->post_notify(wparam, lparam);
        },
        tool::async::waiting::no);
    return 0;
}

void OstrelSetupDebugOutput_api(HWINDOW hwnd, void* param, DEBUG_OUTPUT_PROC* fn) {
    tool::handle<html::view> v = view_of_window(hwnd);
    if (!v) {
        tool::setup_debug_output(param, fn);
        return;
    }
    v->set_host_output(fn ? new nsview_debug_output(fn, param) : nullptr);
}

INT OstrelWindowAttachEventHandler_api(HWINDOW hwnd, ELEMENT_PROC* proc, void* tag, UINT subscription) {
    tool::handle<html::view> v = view_of_window(hwnd);
    if (!v) return 1;
    if (!proc || !subscription) return 4;
    // A call that timed out was cancelled: its work never runs, and it says so.
    return marshal<INT>(v.get(), 0, 5, [proc, tag, subscription](html::view* view) -> INT {
        tool::handle<ext_ctl> c = new ext_ctl(tool::chars(), proc, tag);
        c->subscription = subscription;
        view->attach_behavior(c);
        return 0;
    });
}

INT OstrelWindowDetachEventHandler_api(HWINDOW hwnd, ELEMENT_PROC* proc, void* tag) {
    tool::handle<html::view> v = view_of_window(hwnd);
    if (!v) return 1;
    if (!proc) return 4;
    return marshal<INT>(v.get(), 0, 5, [proc, tag](html::view* view) -> INT {
        if (tool::handle<ext_ctl> c = find_ext_ctl(view->view_behaviors.get(), proc, tag)) view->detach_behavior(c.get());
        return 0;
    });
}
