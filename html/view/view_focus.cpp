// Focus and focus navigation: the focus change with its events, the element
// that really takes the focus, Tab order, window activation and the disabled
// view.
#include <algorithm>
#include <vector>
#include "gool/name.h"
#include "html/behaviors/ctl.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/dom/iterators.h"
#include "html/dom/selector_context.h"
#include "html/view/event.h"
#include "html/view/event_dispatch.h"
#include "html/view/scroll_ctx.h"
#include "html/view/view.h"
#include "tool/async/dispatch.h"

namespace html {

namespace {

// Focus event commands.
enum : int { FOCUS_OUT = 0, FOCUS_IN = 1, FOCUS_GOT = 2, FOCUS_BLUR = 3, FOCUS_REQUEST = 4, FOCUS_ADVANCE = 5 };

// The cause a navigation command gives its focus change.
int cause_of_command(int cmd) {
    switch (cmd) {
    case 0:
    case 2: return 2;
    case 1:
    case 3: return 3;
    default: return 0;
    }
}

bool lives_in(view& v, const element* el) { return el && el->is_connected() && el->pview() == &v; }

// The view's own behaviors subscribed to focus events hear of activation.
void offer_to_view_behaviors(view& v, event_focus& e) {
    for (tool::handle<ctl> c(v.view_behaviors.get()); c; c = c->next)
        if ((c->subscription & HANDLE_FOCUS) && c->on(v, v.doc(), e)) e.set_handled();
}

} // namespace

element* get_focus_target(view& v, element* el, bool visible_only) {
    if (!el) return el;
    static const unsigned for_name = gool::name::symbol("for"), at_name = gool::name::symbol("at");
    tool::ustring for_sel, at_sel;
    const bool has_for = el->atts.get(for_name, for_sel);
    el->atts.get(at_name, at_sel);
    if (!has_for) return el;
    element* found = nullptr;
    if (at_sel.is_empty()) {
        if (!for_sel.is_empty()) found = find_first(&v, el->doc(), for_sel.chars(), visible_only, false);
    } else {
        found = find_first_ex(&v, el, for_sel.chars(), at_sel.chars(), visible_only);
    }
    return found ? found : el;
}

bool view::send_focus_event(element* target, event_focus& e, element* stop) {
    event_dispatch d(*this);
    return d.send(target, e, false, stop);
}

void view::post_set_focus(element* el, int cause, bool force) {
    tool::handle<view> self(this);
    tool::handle<element> target(el);
    post_function([self, target, cause, force] { self->do_set_focus(target.get(), cause, force); },
                  tool::async::waiting::no);
}

bool view::focus_within(const document* d) {
    element* f = focus_element.ptr();
    return f && d && f->belongs_to(d, true);
}

bool view::set_focus(element* el, int cause, bool force) {
    struct mark {
        int32_t& flag;
        int32_t was;
        explicit mark(int32_t& f) : flag(f), was(f) { flag = 1; }
        ~mark() { flag = was; }
    } in_progress(focus_in_progress);
    return do_set_focus(el, cause, force);
}

bool view::do_set_focus(element* requested, int cause, bool force) {
    tool::handle<view> hold(this);
    tool::handle<element> el(requested);
    if (el && (el->state & element::STATE_FOCUS) && focus_element.ptr() == el.get()) return true;
    if (el && !lives_in(*this, el)) return true;
    if (!is_enabled()) {
        saved_focus = el.get();
        return false;
    }
    commit_update(false);
    tool::handle<element> old(focus_element.ptr());
    if (old && !lives_in(*this, old)) {
        focus_element.reset();
        old = nullptr;
    }

    // The request: a handler may veto it or name another element.
    if (el) {
        event_focus rq(el, old, FOCUS_REQUEST, uint32_t(cause), force);
        if (send_focus_event(el, rq)) {
            if (rq.cmd & DECLINED) return false;
            if (rq.target && rq.target != el) el = rq.target;
            focus_redirected = 1;
        }
        element* redirected = get_focus_target(*this, el, true);
        if (redirected != el.get()) {
            el = redirected;
            focus_redirected = 1;
        }
        if (!lives_in(*this, el)) return true;
    }

    // The element that takes the focus: the nearest focusable one upward;
    // a popup hands the walk over to its anchor.
    tool::handle<element> taker;
    if (el && el->is_document()) {
        taker = el;
    } else {
        for (element* p = el; p;) {
            if (p->is_focusable(*this)) {
                taker = p;
                break;
            }
            element* anchor = is_anchored_popup(p) ? popup_anchor(p) : nullptr;
            p = anchor ? anchor : p->parent_element();
        }
    }
    if (taker == old && !force) {
        if (taker && !(taker->state & element::STATE_FOCUS)) taker->state_focus_on(*this, cause == 2 || cause == 3);
        return true;
    }
    if (el && !taker) {
        if (old) return false;
        taker = doc();
    }

    tool::handle<element> common(element::find_common_ui_parent(*this, taker, old));
    if (old) {
        event_focus out(old, taker, FOCUS_OUT, uint32_t(cause), force);
        send_focus_event(old, out, common);
        // A handler vetoed the change or moved the focus itself.
        if ((out.cmd & DECLINED) || focus_element.ptr() != old.get()) return false;
    }
    focus_element = taker.get();
    on_focus_changed(old, false);
    bool wants_text = false;
    if (taker) {
        event_focus in(taker, old, FOCUS_IN, uint32_t(cause), force);
        send_focus_event(taker, in, common);
        wants_text = !(in.cmd & DECLINED) && in.handler_answer;
        if (saved_focus.ptr() != taker.get() && !(taker->state & element::STATE_POPUP))
            ensure_visible(taker, false, SCROLL_IMMEDIATE);
        saved_focus = taker.get();
        on_focus_changed(taker, true);
    }
    if (old) {
        event_focus blur(old, taker, FOCUS_BLUR, uint32_t(cause), force);
        send_focus_event(old, blur);
        old->state_focus_off(*this);
    }
    if (taker) {
        event_focus got(taker, old, FOCUS_GOT, uint32_t(cause), force);
        send_focus_event(taker, got);
        wants_text = !(got.cmd & DECLINED) && (wants_text || got.handler_answer);
    }
    enable_ime(wants_text);
    return true;
}

selection_ctx* view::get_selection_ctx() { return focus_element.ptr() ? current_selection.get() : nullptr; }

element* view::get_next_focus_element(int cmd, element* from, bool& wrapped) {
    wrapped = false;
    if (!from) from = lives_in(*this, focus_element.ptr()) ? focus_element.ptr() : saved_focus.ptr();
    element* scope = event_capture_element.ptr();
    if (!scope) scope = doc();
    if (!scope) return nullptr;

    struct candidate {
        int32_t key;
        int32_t order;
        element* el;
    };
    std::vector<candidate> list;
    int32_t order = 0;
    for (element* e = step_element(scope, scope, true, true); e;) {
        const bool enter = (e->is_it_visible(this) || (e->state & element::STATE_POPUP)) &&
                           !(e->state & element::STATE_DISABLED);
        const int32_t ti = e->tab_index();
        if (ti != element::NO_TAB_INDEX && ti >= 0 && e->is_focusable(*this) && e->is_visible(*this))
            list.push_back({ti > 0 ? ti : INT32_MAX, order++, e});
        e = step_element(e, scope, true, enter);
    }
    std::sort(list.begin(), list.end(), [](const candidate& a, const candidate& b) {
        return a.key != b.key ? a.key < b.key : a.order < b.order;
    });
    if (list.empty()) list.push_back({0, 0, scope});

    const int n = int(list.size());
    int i = n - 1;
    while (i >= 0 && list[size_t(i)].el != from) --i;
    switch (cmd) {
    case 0:
        if (i < 0) return list.front().el;
        if (i + 1 < n) return list[size_t(i + 1)].el;
        wrapped = true;
        return list.front().el;
    case 1:
        if (i < 0) return list.back().el;
        if (i > 0) return list[size_t(i - 1)].el;
        wrapped = true;
        return list.back().el;
    case 2:
    case 8: return list.front().el;
    case 3:
    case 9: return list.back().el;
    default: return i >= 0 ? from : nullptr;
    }
}

bool view::set_focus_on(int cmd) {
    tool::handle<view> hold(this);
    bool wrapped = false;
    tool::handle<element> next(get_next_focus_element(cmd, nullptr, wrapped));
    tool::handle<element> current(lives_in(*this, focus_element.ptr()) ? focus_element.ptr() : nullptr);
    // Containers that navigate inside themselves keep the Tab key.
    event_focus advance(current, next, FOCUS_ADVANCE, uint32_t(cmd) | (wrapped ? 0x8000u : 0u), 0);
    if (send_focus_event(current, advance)) return false;
    if (!next || next == current) return false;
    return set_focus(next, cause_of_command(cmd), false);
}

bool view::hand_focus_on() {
    element* was = focus_element.ptr();
    set_focus_on(0);
    if (focus_element.ptr() == was) return false;
    focus_handed_to = focus_element.ptr();
    return true;
}

void view::on_focus_changed(element* el, bool) {
    if (el && !focus_element.ptr() && !popup_windows.is_empty())
        if (document* d = doc()) close_popup_tree(d);
}

bool view::on_focus(bool activated) {
    if (!doc()) return false;
    tool::handle<view> hold(this);
    tool::handle<element> restored(saved_focus.ptr());
    if (!activated) {
        set_focus(nullptr, 0, true);
        event_focus out(nullptr, restored, FOCUS_OUT, 0, 0);
        offer_to_view_behaviors(*this, out);
        return true;
    }
    if (is_set(focus_in_progress)) return false;
    if (restored && restored->is_connected()) {
        set_focus(restored, 0, false);
    } else {
        tool::handle<element> first(find_first(this, doc(), u"[autofocus]", false, false));
        if (!first && window_kind() == 2) first = find_first(this, doc(), u"[role='default-button']", false, false);
        if (first) set_focus(first, 0, false);
        else set_focus_on(8);
    }
    event_focus in(focus_element.ptr(), restored, FOCUS_IN, 0, 0);
    offer_to_view_behaviors(*this, in);
    return true;
}

bool view::set_enabled(bool on) {
    disabled = on ? 0 : 1;
    if (on)
        if (tool::handle<element> saved = saved_focus.ptr()) set_focus(saved, 0, true);
    return true;
}

bool view::on_activate(int mode) {
    if (tool::handle<document> d = doc()) {
        if (mode) {
            d->state_on(*this, element::STATE_OWNS_FOCUS);
            if (d->is_layout_valid()) update();
        } else {
            d->state_off(*this, element::STATE_OWNS_FOCUS);
        }
    }
    // Another window took the keyboard: a tooltip would stand over it.
    if (!mode) drop_tooltip();
    refresh();
    return false;
}

} // namespace html
