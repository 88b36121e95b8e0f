#include "html/view/view.h"
#include "html/paint/shadow_cache.h"
#include "html/css/style.h"
#include "html/behaviors/ctl.h"
#include "html/behaviors/highlighted_ctl.h"
#include "html/layout/text/selection_ctx.h"
#include <atomic>
#include <mutex>
#include "gool/path_image.h"
#include "html/css/style.h"
#include "html/dom/document.h"
#include "html/dom/insert_html.h"
#include "html/dom/markup_istream.h"
#include "html/view/event.h"
#include "html/view/media_vars.h"
#include "html/view/node_budget.h"
#include "html/dom/trust.h"
#include "html/view/update_queue.h"
#include "html/view/view_callback.h"
#include "html/view/window_params.h"
#include "tool/zip.h"
#include "tool/async/dispatch.h"
#include "tool/async/guarded.h"
#include "tool/async/view_hooks.h"
#include "tool/environment.h"
#include "tool/functor.h"

namespace html {

tool::hash_table<unsigned long long, tool::handle<view>> view::all{32};
tool::mutex view::all_guard;
int view::default_debug_mode = 0;
bool view::use_smooth_scroll_default = true;
uint32_t view::last_alts_keys_state = 0;
uint32_t view::cross_thread_wait_ms = 20000;
long long (*view::wait_clock)() = tool::get_msec_ticks;
bool view::extended_touchpad_support = true;

namespace {

// The thread's current view; no reference is held here.
thread_local view* current = nullptr;

// note: callers hold view::all_guard.
bool is_registered(view* v) {
    for (const tool::handle<view>& h : view::all.elements())
        if (h.get() == v) return true;
    return false;
}

// The task queues' way to the views. Each hook re-checks under the registry's
// lock that the view is still registered, so a queue on another thread never
// reaches a view that is being destroyed.
view* hook_target() {
    tool::critical_section cs(view::all_guard);
    return view::all.is_empty() ? nullptr : view::all.elements().last().get();
}

view* hook_owner(view* v) {
    tool::critical_section cs(view::all_guard);
    if (!is_registered(v)) return nullptr;
    view* o = v->owner();
    return o && is_registered(o) ? o : nullptr;
}

void hook_request_idle(view* v) {
    tool::critical_section cs(view::all_guard);
    if (is_registered(v)) v->request_idle();
}

const tool::async::view_hooks hooks = {hook_target, hook_owner, hook_request_idle};
std::once_flag hooks_installed;

// A function run on the view's thread for a waiting caller on another one. It
// owns its function (and so the copies the function captured); the waiter and
// the runner share only this counted object and its state: a waiter that gives
// up cancels a call not yet started, which then never runs.
class cross_thread_call : public tool::functor {
public:
    enum : int { pending, started, done, cancelled };
    explicit cross_thread_call(std::function<bool()> f) : fn(std::move(f)) {}

    bool operator()() override {
        int expected = pending;
        if (!state.compare_exchange_strong(expected, started)) return true; // cancelled: dropped
        tool::async::run_guarded([this] { fn(); }, "a cross-thread call");
        fn = nullptr; // the captures go on the view's thread
        state.store(done);
        return true;
    }

    // True once the call ran; false after `ms` of the wait clock, cancelling it
    // unless it has started.
    bool wait(uint32_t ms) {
        long long deadline = view::wait_clock() + ms;
        while (state.load() != done) {
            if (view::wait_clock() >= deadline) {
                int expected = pending;
                state.compare_exchange_strong(expected, cancelled);
                return state.load() == done;
            }
            std::this_thread::yield();
        }
        return true;
    }

    std::function<bool()> fn;
    std::atomic<int> state{pending};
};

} // namespace

view::view() { init(); }

view::view(const window_params& params) { init(); }

void view::init() {
    smooth_scroll = use_smooth_scroll_default;
    dispatch = tool::async::dispatch::create();
    thread = std::this_thread::get_id();
    {
        tool::critical_section cs(tool::lock());
        media_vars = media_vars_provider::defaults();
    }
    std::call_once(hooks_installed, [] { tool::async::set_view_hooks(&hooks); });
}

view::~view() = default;

document* view::doc() const { return root_doc.get(); }

element* view::root() const { return root_doc.get(); }

void view::start(const window_params& params) {
    set_owner(params.parent);
    set_implicitly_owned(params.implicit_owner != 0);
    set_main_window(params.main_window != 0);
    set_window_type(uint8_t(params.window_type));
    view* o = owner();
    bool debug = o && o->get_debug_mode();
    if (!debug) debug = params.debug_mode == 255 ? default_debug_mode != 0 : params.debug_mode != 0;
    set_debug_mode(debug);
    if (params.layered) set_layered(true);
    init_media_vars();
    if (set_start_content_from(params)) commit_update(false);
}

gool::sizei view::pixels_per_inch() const {
    return resolution.x > 0 && resolution.y > 0 ? resolution : desktop()->pixels_per_inch();
}

void view::stop() {
    stopped = 1;
    remove_tooltips();
    want_first_painted_text_block = false;
    first_painted_text_block = nullptr;
    // Owned windows close with their owner: a main window closes all of them,
    // another window only those it owns explicitly. Closing may take entries
    // out of the registry, so it is read again after each close.
    tool::array<view*> asked;
    for (;;) {
        tool::handle<view> next;
        {
            tool::critical_section cs(all_guard);
            const auto& views = all.elements();
            for (int i = views.size() - 1; i >= 0; --i) {
                view* v = views[i].get();
                if (v == this || v->owner() != this || asked.index_of(v) >= 0) continue;
                if (!main_window && v->is_implicitly_owned()) continue;
                next = v;
                break;
            }
        }
        if (!next) break;
        asked.push(next.get());
        next->close_window();
    }
    pump::stop(); // cancels the requests on the way
    view_callback::release_host_requests(this); // deferred requests no host completed
    // The window's own handlers let go first: a host object held by its
    // handler and by its callback hears the detach, then the engine's end.
    detach_all_behaviors();
    host_callback = nullptr; // the host hears that its callback went
    int32_t old_in_resize = in_resize;
    in_resize = 1;
    tool::handle<view> self(this);
    tool::handle<document> d = root_doc;
    unload_doc(true);
    tool::array<tool::handle<posted_event>> events;
    tool::array<tool::handle<tool::functor>> functors;
    {
        tool::critical_section cs(guard);
        events.take(posted_events);
        functors.take(posted_functors);
    }
    stop_all_timers();
    animated_elements.clear();
    hover_element.reset();
    pending_style_root.reset();
    content_change_root.reset();
    media_vars.clear();
    default_style = nullptr;
    bfc = nullptr;
    ellipsis = nullptr;
    root_doc = nullptr;
    d = nullptr;
    in_resize = old_in_resize;
}

void view::on_window_state_changed() {
    int state = get_window_state();
    // A tooltip belongs to where the pointer rested: the window changed
    // under it (maximised, minimised, restored).
    drop_tooltip();
    if (document* d = doc()) {
        close_popup_tree(d);
        static const char16_t* const names[] = {u"hidden", u"shown", u"minimized", u"maximized", u"hidden",
                                                u"full-screen"};
        d->set_attr(ATTR_WINDOW_STATE, tool::wchars(state >= 0 && state <= 5 ? names[state] : u"hidden"), this);
    }
    if (state == 2 || state == 4) handle_mouse(1, 0, 0, pointi(0, 0), 4); // the pointer leaves
    else check_mouse(false);
}

void view::attached(void* native) {
    tool::critical_section cs(all_guard);
    all(reinterpret_cast<unsigned long long>(native)) = this;
}

void view::detached(void* native) {
    tool::handle<view> gone; // released after the lock
    tool::critical_section cs(all_guard);
    auto key = reinterpret_cast<unsigned long long>(native);
    if (tool::handle<view>* h = all.get(key)) {
        gone = *h;
        all.remove(key);
    }
}

view* view::get_current() { return current; }

tool::handle<view> view::start_timer_target() {
    tool::critical_section cs(all_guard);
    if (all.is_empty()) return nullptr;
    return all.elements().last();
}

tool::array<tool::handle<view>> view::child_windows() {
    tool::array<tool::handle<view>> out;
    tool::critical_section cs(all_guard);
    const auto& views = all.elements();
    for (int i = views.size() - 1; i >= 0; --i)
        if (views[i]->owner() == this) out.push(views[i]);
    return out;
}

tool::array<tool::handle<view>> view::owned_windows() {
    tool::array<tool::handle<view>> out;
    for (const tool::handle<view>& v : child_windows())
        if (!v->is_implicitly_owned()) out.push(v);
    return out;
}

bool view::exec_in_view_thread(std::function<bool()> f) {
    if (std::this_thread::get_id() == thread) return f();
    tool::handle<cross_thread_call> call(new cross_thread_call(std::move(f)));
    post(call.get(), false);
    return call->wait(cross_thread_wait_ms);
}

void view::post_function(std::function<void()> f, tool::async::waiting w) {
    bool waits = w == tool::async::waiting::yes;
    // Waiting on the view's own thread would wait for an idle pass that can
    // only run after the wait: run it now instead.
    if (waits && std::this_thread::get_id() == thread) {
        tool::async::run_guarded(f, "a posted function");
        return;
    }
    tool::handle<cross_thread_call> call(new cross_thread_call([f = std::move(f)] {
        f();
        return true;
    }));
    post(call.get(), false);
    if (waits) call->wait(cross_thread_wait_ms);
}

void view::on_content_change(element* el, unsigned kinds) {
    if (!el) return;
    if (kinds & MUTATION_ADDED) note_growth(el);
    unsigned f = kinds & 0xF;
    if (el->content_changes & 0xF) {
        el->content_changes |= f;
        return;
    }
    el->content_changes |= f;
    for (element* a = el->parent_element(); a; a = a->parent_element()) a->content_changes |= element::CHANGED_BELOW;
    element* root = content_change_root.ptr();
    if (!root) {
        request_idle();
        content_change_root = el;
        return;
    }
    if (el->belongs_to(root, true)) return;
    // Outside the pending root: the root grows to the nearest common ancestor,
    // so the changes already pending are delivered as well.
    for (element* a = root->parent_element(); a; a = a->parent_element())
        if (el->belongs_to(a, true)) {
            content_change_root = a;
            return;
        }
    content_change_root = el; // todo: no common ancestor (another tree)
}

current_view_state::current_view_state(view* nv) : v(nv), previous(current) { current = nv; }

current_view_state::~current_view_state() {
    // The previous view comes back only while someone besides this scope holds it.
    current = previous && previous->get_ref_count() >= 2 ? previous.get() : nullptr;
    previous = nullptr;
    v = nullptr;
}

} // namespace html

namespace html {

size_t budget::nodes = 500000;
size_t budget::script_heap = size_t(1) << 30;
void (*stop_document_scripts)(document* d, const tool::string& why) = nullptr;

namespace {

struct growth_count {
    tool::weak_handle<document> d;
    uint32_t counted_at = 0;
};
thread_local tool::array<growth_count> growing_documents;

// The nodes under the element, counted without recursion.
size_t nodes_under(element* root) {
    size_t n = 0;
    tool::array<element*> stack;
    stack.push(root);
    while (!stack.is_empty()) {
        element* e = stack.remove(stack.size() - 1);
        for (const tool::handle<node>& c : e->children) {
            ++n;
            if (c && c->is_element()) stack.push(static_cast<element*>(c.get()));
        }
    }
    return n;
}

void drop_over_budget(view* v, document* d, const tool::string& why) {
    if (stop_document_scripts) stop_document_scripts(d, why);
    else v->debug_printf(3, 2, "%s", why.c_str());
    d->clear(v); // the document is its root element: head and body go
}

} // namespace

void drop_when_idle(document* d, const tool::string& why) {
    view* v = d ? d->pview() : nullptr;
    if (!v) return;
    // The tree changes under a script's call now: dropped once it returned.
    tool::handle<view> self(v);
    tool::weak_handle<document> gone(d);
    v->post(new tool::void_function_functor([self, gone, why] {
        if (document* g = gone.ptr(); g && g->pview() == self.get()) drop_over_budget(self.get(), g, why);
    }), false);
}

void note_growth(element* el) {
    document* d = el->doc();
    if (!d || (document_features(d) & LOCAL_ORIGIN)) return;
    const uint32_t now = uint32_t(tool::get_ticks());
    growth_count* seen = nullptr;
    for (int i = growing_documents.size() - 1; i >= 0; --i) {
        document* g = growing_documents[i].d.ptr();
        if (!g) growing_documents.remove(i);
        else if (g == d) seen = &growing_documents[i];
    }
    if (seen && now - seen->counted_at < budget::node_count_every_ms) return;
    if (!seen) growing_documents.push(growth_count{tool::weak_handle<document>(d), now});
    else seen->counted_at = now;
    if (nodes_under(d) <= budget::nodes) return;
    tool::string why;
    why.format("%s held more than %u nodes: its scripts are stopped and its content dropped", d->url.c_str(),
               unsigned(budget::nodes));
    drop_when_idle(d, why);
}

} // namespace html
