// Host timers and element procedures on single elements, behavior events the
// host fires, sends or posts, mouse and key input fed to an element, and
// behavior method calls.
#include <cstddef>
#include "api/api_functions.h"
#include "api/element_calls.h"
#include "api/ext_ctl.h"
#include "html/behaviors/method_params.h"
#include "html/view/event.h"
#include "html/view/event_dispatch.h"
#include "html/view/view.h"

// The host's method records are the engine's: a call by name is read
// through html::script_method_params in place. (Both compilers this builds
// with lay a base's fields out first, so offsetof is meaningful here.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(html::script_method_params, name) == offsetof(SCRIPT_METHOD_PARAMS, name) &&
              offsetof(html::script_method_params, argc) == offsetof(SCRIPT_METHOD_PARAMS, argc) &&
              offsetof(html::script_method_params, argv) == offsetof(SCRIPT_METHOD_PARAMS, argv) &&
              offsetof(html::script_method_params, result) == offsetof(SCRIPT_METHOD_PARAMS, result));
#pragma GCC diagnostic pop

using namespace ostrel::api;

namespace {

// A behavior event as the host describes it, built on the view's thread:
// the event (and any script object it gets there) lives on that thread only.
struct event_parts {
    tool::handle<html::element> source, target;
    UINT cmd = 0;
    UINT64 reason = 0;
    tool::value data;
    tool::ustring name;

    html::event_behavior make() const {
        html::event_behavior e(source.get(), target.get(), int(cmd), reason);
        e.data = data;
        e.name = name;
        return e;
    }
};

// The answer of a view-thread call with a flag for the host.
struct flagged {
    INT code;
    BOOL flag;
};

template <typename Work> INT flagged_call(html::view* v, tool::handle<html::element> el, BOOL* out, Work work) {
    flagged a = marshal<flagged>(v, {0, 0}, {5, 0}, [el = std::move(el), work = std::move(work)](html::view* view) {
        return work(view, el.get());
    });
    if (a.code == 0 && out) *out = a.flag;
    return a.code;
}

} // namespace

INT OstrelSetTimer_api(HELEMENT he, UINT milliseconds, UINT64 timer_id) {
    return element_call(he, [milliseconds, timer_id](html::view* view, html::element* el) -> INT {
        if (milliseconds) (void)view->start_timer(el, milliseconds, timer_id, html::TIMER_HOST);
        else view->stop_timer(el, timer_id, html::TIMER_HOST);
        return 0;
    });
}

INT OstrelAttachEventHandler_api(HELEMENT he, ELEMENT_PROC* proc, void* tag) {
    return element_call(he, [proc, tag](html::view* view, html::element* el) -> INT {
        tool::handle<ext_ctl> c = new ext_ctl(tool::chars(), proc, tag);
        (void)el->attach_behavior(*view, c.get());
        return 0;
    });
}

INT OstrelDetachEventHandler_api(HELEMENT he, ELEMENT_PROC* proc, void* tag) {
    return element_call(he, [proc, tag](html::view* view, html::element* el) -> INT {
        if (tool::handle<ext_ctl> c = find_ext_ctl(el->behavior.get(), proc, tag)) el->detach_behavior(*view, c.get());
        return 0;
    });
}

// note: a broadcast walks a copy of the view registry taken under its lock:
// views open and close on their own threads meanwhile. A post goes to the
// view's queue from here; the view itself carries a post from another
// thread, its synchronous "change" notification included, to its thread.
INT OstrelFireEvent_api(const BEHAVIOR_EVENT_PARAMS* params, BOOL post, BOOL* handled) {
    if (!params) return 4;
    event_parts parts;
    parts.cmd = params->cmd;
    parts.reason = params->reason;
    parts.data = engine_value(&params->data);
    if (params->name) parts.name = tool::ustring(tool::wchars(params->name));
    BOOL answer = 0;
    tool::handle<html::element> target = element_of_handle(params->target);
    if (target) {
        tool::handle<html::view> v = target->pview();
        if (!v) return 3;
        parts.source = target;
        parts.target = element_of_handle(params->source);
        if (post) v->post_behavior_event(parts.make(), false);
        else
            answer = marshal<BOOL>(v.get(), 0, 0, [parts](html::view* view) -> BOOL {
                html::event_behavior e = parts.make();
                return view->send_behavior_event(e) ? 1 : 0;
            });
    } else {
        parts.source = element_of_handle(params->source);
        tool::array<tool::handle<html::view>> views;
        {
            tool::critical_section cs(html::view::all_guard);
            views = html::view::all.elements();
        }
        for (int i = views.size() - 1; i >= 0; --i) {
            if (post) {
                views[i]->post_behavior_event(parts.make(), true);
                continue;
            }
            // Every view is visited: one that handled it does not stop the walk.
            if (marshal<BOOL>(views[i].get(), 0, 0, [parts](html::view* view) -> BOOL {
                    html::event_behavior e = parts.make();
                    return view->send_behavior_event(e) ? 1 : 0;
                }))
                answer = 1;
        }
    }
    if (handled) *handled = post ? 0 : answer;
    return 0;
}

INT OstrelSendEvent_api(HELEMENT he, UINT cmd, HELEMENT he_target, UINT64 reason, BOOL* handled) {
    tool::handle<html::element> el;
    tool::handle<html::view> v;
    if (INT code = resolve_element(he, el, v)) return code;
    return flagged_call(v.get(), std::move(el), handled, [cmd, he_target, reason](html::view* view, html::element* e) {
        // A stale or foreign target handle gives an event without a target.
        html::event_behavior ev(e, element_of_handle(he_target), int(cmd), reason);
        return flagged{0, view->send_behavior_event(ev) ? 1 : 0};
    });
}

INT OstrelPostEvent_api(HELEMENT he, UINT cmd, HELEMENT he_target, UINT64 reason) {
    return element_call(he, [cmd, he_target, reason](html::view* view, html::element* e) -> INT {
        view->post_behavior_event(html::event_behavior(e, element_of_handle(he_target), int(cmd), reason), false);
        return 0;
    });
}

// Only the listed fields of the record are read; nothing is written back.
INT OstrelTraverseUIEvent_api(UINT group, void* record, BOOL* processed) {
    if (!record || !processed || (group != GROUP_MOUSE && group != GROUP_KEY)) return 4;
    tool::handle<html::element> el;
    tool::handle<html::view> v;
    if (group == GROUP_MOUSE) {
        const MOUSE_RECORD r = *static_cast<const MOUSE_RECORD*>(record);
        if (INT code = resolve_element(r.target, el, v)) return code;
        return flagged_call(v.get(), std::move(el), processed, [r](html::view* view, html::element* e) {
            html::event_mouse m(e, int(r.cmd), {r.view_pos.x, r.view_pos.y}, r.buttons);
            m.pos_local = {r.pos.x, r.pos.y};
            m.alts = r.modifiers;
            // Input outside the element that captures events goes to that element.
            html::element* to = e;
            if (html::element* capture = view->get_event_capture())
                if (!e->belongs_to(*view, capture, true)) to = capture;
            return flagged{0, view->send_mouse_event(to, m) ? 1 : 0};
        });
    }
    const KEY_RECORD r = *static_cast<const KEY_RECORD*>(record);
    if (INT code = resolve_element(r.target, el, v)) return code;
    return flagged_call(v.get(), std::move(el), processed, [r](html::view* view, html::element* e) {
        html::event_key k(e, int(r.cmd), r.key_code);
        k.alts = r.modifiers;
        return flagged{0, html::propagate_key_event(*view, k) ? 1 : 0};
    });
}

// note: the behaviors write into the host's own record, on the view's
// thread; a call whose wait ran out never runs, so no write comes late.
INT OstrelCallBehaviorMethod_api(HELEMENT he, METHOD_PARAMS* params) {
    tool::handle<html::element> el;
    tool::handle<html::view> v;
    INT code = resolve_element(he, el, v);
    if (code == 2) return 2;
    if (!params) return 4;
    if (code) return code;
    auto* p = reinterpret_cast<html::method_params*>(params);
    return on_view_thread(v.get(), std::move(el), [p](html::view* view, html::element* e) -> INT {
        return e->call_behavior_method(*view, *p) ? 0 : -1;
    });
}
