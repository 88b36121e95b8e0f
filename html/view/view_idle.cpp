// Posted work, posted events and idle passes of the view.
#include "html/dom/element.h"
#include "html/view/event.h"
#include "html/view/update_queue.h"
#include "html/view/view.h"
#include "tool/async/dispatch.h"
#include "tool/functor.h"

namespace html {

namespace {
// One idle pass runs at most this many batches; the rest waits for the next pass.
constexpr int max_batches = 32;
} // namespace

bool view::post(tool::handle<tool::functor> f, bool only_once) {
    if (!f) return false;
    tool::critical_section cs(guard);
    if (only_once && posted_functors.index_of(f) >= 0) {
        request_idle();
        return false;
    }
    posted_functors.push(std::move(f));
    request_idle();
    return true;
}

void view::post_behavior_event(const event_behavior& e, bool only_once) {
    if (thread != std::thread::id() && std::this_thread::get_id() != thread) {
        // The "change" pre-send below delivers events: the whole post runs on
        // the view's thread, with its own copy of the event.
        tool::handle<event> copy = e.clone();
        post_function([this, copy, only_once] { post_behavior_event(static_cast<event_behavior&>(*copy), only_once); },
                      tool::async::waiting::no);
        return;
    }
    const int code = e.event_code();
    // An internal event (meant for its target alone) shares these codes but
    // notifies no input.
    const bool internal = (e.flags16 & 0xFF) != 0;
    if (!internal && (code == 2 || code == 4 || code == 6 || code == 13)) {
        // An input notification is a change first; a receiver may refuse it.
        constexpr uint64_t NO_CHANGE_ON_INPUT = 1ull << 50;
        if (code == 4 && e.target && (e.target->state & NO_CHANGE_ON_INPUT)) return;
        event_behavior change(e);
        change.cmd = CHANGE;
        send_behavior_event(change);
        if (change.cmd & DECLINED) return;
    }
    tool::handle<posted_event> pe(new posted_event(e));
    tool::critical_section cs(guard);
    if (only_once)
        for (int i = 0; i < posted_events.size(); ++i)
            if (posted_events[i]->same_as(e)) {
                posted_events.remove(i);
                break;
            }
    bool was_empty = posted_events.is_empty();
    posted_events.push(pe);
    if (was_empty) request_idle();
}

void view::request_idle() {
    tool::critical_section cs(guard);
    do_request_idle();
}

uint64_t view::items_in_idle_queue() const {
    uint64_t n;
    {
        tool::critical_section cs(guard);
        n = uint64_t(posted_events.size()) + uint64_t(posted_functors.size());
    }
    if (content_change_root.ptr()) ++n;
    // Styles dropped while the idle pass ran wait for the next one.
    if (pending_style_root.ptr()) ++n;
    // note: asked outside the view's lock: a task queue wakes views while it
    // holds its own lock, so its lock must never be taken under a view's.
    if (const_cast<view*>(this)->wants_idle()) ++n;
    return n;
}

bool view::on_idle() {
    if (is_set(stopped)) return true;
    current_view_state cv(this);
    return handle_on_idle();
}

bool view::handle_on_idle() {
    if (tool::handle<element> el = pending_style_root.get()) {
        pending_style_root.reset();
        resolve_dropped_styles(*this, el);
    }
    if (items_in_idle_queue() != 0) {
        view_update_scope scope(*this, view_update_scope::forced::yes);
        process_posted_things(true);
        if (exec_idle()) request_idle();
    }
    return items_in_idle_queue() == 0;
}

bool view::wants_idle() { return dispatch && dispatch->is_alive(); }

bool view::exec_idle() { return dispatch ? dispatch->run_posted() : false; }

void view::process_posted_things(bool idle) {
    if (tool::handle<element> r = content_change_root.get()) {
        content_change_root.reset();
        uint32_t flags = 0;
        notify_dom_change(*this, r, flags);
        if (flags) {
            event_behavior evt(r, r, CONTENT_CHANGED, flags);
            send_behavior_event(evt);
        }
    }
    for (int batch = 0; batch < max_batches; ++batch)
        if (!process_batch(idle)) return;
}

bool view::process_batch(bool idle) {
    view_update_scope scope(*this);
    tool::array<tool::handle<posted_event>> events;
    tool::array<tool::handle<tool::functor>> functors;
    {
        tool::critical_section cs(guard);
        events.take(posted_events);
        functors.take(posted_functors);
    }
    bool any = !events.is_empty() || !functors.is_empty();
    for (int i = 0; i < events.size(); ++i) {
        tool::handle<posted_event> e = std::move(events[i]);
        // An "animationend" waits until the animation step is over.
        if (is_set(animating) && e->event_code() == ANIMATION && e->reason() == 0) {
            tool::critical_section cs(guard);
            posted_events.push(std::move(e));
            continue;
        }
        handle_posted_event(std::move(e));
    }
    if (!is_set(stopped))
        for (int i = 0; i < functors.size(); ++i) {
            tool::handle<tool::functor> f = std::move(functors[i]);
            if ((*f)() || !idle) continue;
            tool::critical_section cs(guard);
            if (posted_functors.is_empty()) request_idle();
            posted_functors.push(std::move(f));
        }
    // The emptied arrays become the queues again when nothing came meanwhile,
    // so a busy queue keeps its room instead of growing anew every batch.
    events.size(0);
    functors.size(0);
    tool::critical_section cs(guard);
    if (posted_events.is_empty()) posted_events.take(events);
    if (posted_functors.is_empty()) posted_functors.take(functors);
    return any;
}

void view::handle_posted_event(tool::handle<posted_event> e) {
    if (e->flags16 & 0xFF) {
        if (e->target) e->target->on_internal(*this, *e);
        return;
    }
    dispatch_posted_event(std::move(e));
}

void view::dispatch_posted_event(tool::handle<posted_event> e) { send_behavior_event(*e); }

void view::on_visibility_changed(bool visible) {
    if (visible) on_animation_tick();
    else remove_finite_animations();
}

void notify_dom_change(view& v, tool::handle<element> el, uint32_t& flags) {
    // Children before parents, without recursion: documents may nest deeply.
    struct frame {
        tool::handle<element> el;
        int next_child = 0;
        uint32_t child_flags = 0;
    };
    tool::array<frame> stack;
    // The children of an element with no change below it are not looked at.
    auto push = [&](element* e) {
        const bool below = e->content_changes & element::CHANGED_BELOW;
        stack.push(frame{e, below ? 0 : e->children.size()});
    };
    push(el.get());
    uint32_t result = 0;
    while (!stack.is_empty()) {
        frame& top = stack.last();
        auto& kids = top.el->children;
        if (top.next_child < kids.size()) {
            node* n = kids[top.next_child++];
            // Only down to the changes: a list of thousands with one new
            // child is not walked whole.
            if (n->is_element() && (static_cast<element*>(n)->content_changes & (0xFu | element::CHANGED_BELOW)))
                push(static_cast<element*>(n));
            continue;
        }
        frame done = stack.remove(stack.size() - 1);
        uint32_t f = (done.el->content_changes & 0xF) | done.child_flags;
        done.el->content_changes &= ~element::CHANGED_BELOW;
        if (f) {
            event_behavior evt(done.el, done.el, CONTENT_CHANGED, f);
            done.el->content_changes &= ~0xFu;
            done.el->on(v, evt);
        }
        if (stack.is_empty()) result = f;
        else stack.last().child_flags |= f;
    }
    flags |= result;
}

} // namespace html
