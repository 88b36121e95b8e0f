// The view's animation queue: adding and removing animations, the frame
// tick and the stepping of every animated element's chain.
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/paint/animation.h"
#include "html/view/event.h"
#include "html/view/view.h"
#include "tool/async/dispatch.h"

namespace html {

namespace {

// Steps due within this many milliseconds are taken in the current tick; one
// do_animation runs per slot of this length.
constexpr uint32_t tick_slot_ms = 8;

// Callers pass reason 1 for an animation that started and 0 for one that ended; the animation's
// name travels as the event's data.
void post_notification(view& v, element* el, animation* a, uint32_t reason, bool only_once) {
    event_behavior e(el, el, int(a->event_code()), reason);
    e.data = tool::value(tool::ustring(tool::string(a->name())));
    v.post_behavior_event(e, only_once);
}

// Takes the animations of el's chain that `selected` picks out, keeping the
// others linked in their order; answers the taken ones in chain order.
template <typename F> tool::array<tool::handle<animation>> unlink_selected(element& el, F selected) {
    tool::array<tool::handle<animation>> taken;
    tool::handle<animation>* link = &el.animations;
    // link points at the handle that holds the current animation: the chain head or a
    // predecessor's next. In A, B, C with B selected, A's next becomes C and link stays put, so C
    // is tested next.
    while (*link) {
        tool::handle<animation> a = *link;
        if (selected(a)) {
            *link = a->next;
            a->next = nullptr;
            taken.push(a);
        } else {
            link = &a->next;
        }
    }
    return taken;
}

// Only an animation that wrote into the used style leaves a style to
// recompute; dropping it for any other (a scroll, an image's frames) would
// restyle and re-lay out the whole subtree, e.g. every option of a long
// list on each scroll by keys.
bool restyles(const tool::array<tool::handle<animation>>& removed) {
    for (const tool::handle<animation>& a : removed)
        if (a->animates_style()) return true;
    return false;
}

// Takes out one entry at most. add_animation lists the element once per animation, so an element
// that had two may still be listed when its chain is empty; do_animation then drops the entry left
// over.
void unlist_once(tool::array<tool::handle<element>>& list, element* el) {
    for (int i = 0; i < list.size(); ++i)
        if (list[i].get() == el) {
            list.remove(i);
            return;
        }
}

} // namespace

bool in_chain(const animation* head, const animation* a) {
    for (; head; head = head->next.get())
        if (head == a) return true;
    return false;
}

void animation::stop(view& v, element* el) {
    for (stop_handler& h : on_stop)
        if (h) h(v, el, this);
}

// Unlinks each animation before its stop handlers run and reads the chain head anew each round, so
// one added by a handler is ended too. It leaves animated_elements alone: remove_all_animations
// has already taken the entry off.
void animation::finalize(view& v, element* el) {
    tool::handle<element> hold(el);
    while (el->animations) {
        tool::handle<animation> a = el->animations;
        el->animations = a->next;
        a->next = nullptr;
        a->stop(v, el);
        post_notification(v, el, a.get(), 0, true);
    }
    v.refresh(el, recti());
}

void animation::finalize_finite(view& v, element* el) {
    v.remove_animations(el, [&v, el](tool::handle<animation> a) { return a->is_finite(v, el); });
}

bool view::add_animation(element* el, animation* a, const style* new_style, const style* old_style) {
    if (!el || !a) return false;
    tool::handle<style> hold_new(const_cast<style*>(new_style)), hold_old(const_cast<style*>(old_style));
    tool::handle<animation> hold(a);
    tool::handle<element> hold_el(el);
    el->check_layout(*this);
    a->started_at = get_ticks();
    animated_elements.push(hold_el);
    // The newest animation becomes the head, so the removals, which walk their arrays backwards,
    // stop the oldest first.
    a->next = el->animations;
    el->animations = a;
    // start answers the milliseconds until the first step: started at 1000 with 16, the step is
    // due at 1016. 0 means there is nothing to run, and the animation is taken out again.
    uint32_t d = a->start(*this, el, new_style, old_style);
    a->next_step_at = a->started_at + d;
    if (!d) {
        remove_animation(hold_el, a);
        return false;
    }
    post_notification(*this, el, a, 1, false);
    request_animation_frame();
    return true;
}

bool view::add_animation(element* el, animation* a) {
    if (!el) return false;
    return add_animation(el, a, el->style.get(), el->cascaded_style.get());
}

// A null animation selects the whole chain. Everything selected is unlinked before the first stop
// handler runs, and the chain is looked at again afterwards, so an animation added by a handler
// keeps the element listed.
void view::remove_animation(tool::handle<element> el, animation* a) {
    if (!el) return;
    tool::array<tool::handle<animation>> removed =
        unlink_selected(*el, [a](const tool::handle<animation>& x) { return !a || x.get() == a; });
    for (int i = removed.size() - 1; i >= 0; --i) {
        removed[i]->stop(*this, el.get());
        post_notification(*this, el.get(), removed[i].get(), 0, true);
    }
    if (!el->animations) {
        unlist_once(animated_elements, el.get());
        check_mouse(false);
    }
    if (restyles(removed)) el->drop_style(this);
    else if (!removed.is_empty()) refresh(el.get(), recti());
}

void view::remove_animations(tool::handle<element> el, const std::function<bool(tool::handle<animation>)>& which) {
    if (!el || !which) return;
    tool::array<tool::handle<animation>> removed = unlink_selected(*el, which);
    for (int i = removed.size() - 1; i >= 0; --i) {
        removed[i]->stop(*this, el.get());
        refresh(el.get(), recti());
        post_notification(*this, el.get(), removed[i].get(), 0, true);
    }
    if (!el->animations && !removed.is_empty()) {
        unlist_once(animated_elements, el.get());
        // The chain is empty, so the used style goes back to the cascaded one, without what the
        // animations wrote into it.
        el->style = el->cascaded_style;
        el->child_style_cleared(); // the cascaded one may be unset
    }
    if (restyles(removed)) el->drop_style(this);
}

void view::remove_all_animations() {
    // The entry leaves the list before its animations end, so the loop also drains what stop
    // handlers add.
    while (!animated_elements.is_empty()) {
        tool::handle<element> el = animated_elements.remove(animated_elements.size() - 1);
        animation::finalize(*this, el.get());
    }
}

void view::remove_finite_animations() {
    for (int i = animated_elements.size() - 1; i >= 0; --i) {
        if (i >= animated_elements.size()) continue;
        tool::handle<element> el = animated_elements[i];
        animation::finalize_finite(*this, el.get());
    }
}

// Answers 0 when nothing is animated or the window is gone, otherwise a nonzero delay.
// on_animation_tick takes 0 as the end and removes the remaining animations.
uint32_t view::do_animation(uint32_t now) {
    tool::handle<view> self(this);
    int32_t saved = animating;
    animating = 1;
    if (animated_elements.is_empty()) {
        animating = saved;
        return 0;
    }
    for (int i = animated_elements.size() - 1; i >= 0; --i) {
        if (i >= animated_elements.size()) continue;
        tool::handle<element> el = animated_elements[i];
        tool::array<tool::handle<animation>> ended;
        // A listed element with an empty chain: the null makes remove_animation unlist it, with
        // nothing to stop.
        if (!el->animations) ended.push(nullptr);
        tool::handle<animation> a = el->animations;
        while (a) {
            // Read before the step, which may unlink a and clear its next.
            tool::handle<animation> next = a->next;
            // The signed difference keeps the test right when the tick counter wraps. At now 1000
            // a step due at 1008 gives 0 and is taken; one due at 1009 gives 1 and waits.
            if (el->pview() && int32_t(a->next_step_at - (now + tick_slot_ms)) <= 0) {
                el->check_layout(*this);
                uint32_t d = in_chain(el->animations.get(), a.get()) ? a->step(*this, el.get(), now) : 0;
                if (d) a->next_step_at = now + d;
                else ended.push(a);
            }
            a = next;
        }
        // Removal waits until the walk is over. An animation that already left the chain matches
        // nothing here, so its stop handlers do not run twice.
        for (int k = ended.size() - 1; k >= 0; --k) remove_animation(el, ended[k].get());
    }
    animating = saved;
    if (!native_handle()) return 0;
    commit_update(false);
    return 16;
}

void view::update_visibility() {
    // 255 (never asked) counts as hidden, as the first paint sees it.
    int32_t now_visible = is_window_visible() ? 1 : 0;
    if (now_visible == visible) return;
    visible = now_visible;
    on_visibility_changed(now_visible != 0);
}

void view::on_animation_tick() {
    tool::handle<view> self(this);
    const bool was_visible = visible == 1;
    update_visibility();
    if (visible == 0) return;
    if (!was_visible) return; // becoming visible ran the tick already
    if (dispatch) dispatch->run_posted();
    uint32_t t = get_ticks();
    // Ticks 1000 to 1007 share slot 125: the first of them steps the animations, later ones only
    // ask for another frame.
    if (t / tick_slot_ms == animation_tick_slot) {
        request_animation_frame();
        return;
    }
    animation_tick_slot = t / tick_slot_ms;
    uint32_t r = animated_elements.is_empty() ? 0 : do_animation(t);
    if (!animated_elements.is_empty() && r) request_animation_frame();
    else remove_all_animations();
}

bool view::request_animation_frame() {
    if (animation_frame_requested) return false;
    animation_frame_requested = true;
    return true;
}

bool view::on_animation_frame() {
    // Cleared first, so that a request made during the tick stands for the next frame and is what
    // the caller gets as the answer.
    animation_frame_requested = false;
    if (has_animations()) on_animation_tick();
    return animation_frame_requested;
}

} // namespace html
