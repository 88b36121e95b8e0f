// Element states: the state word selectors see, the stored bits derived from
// attributes, and the by-name setter.
#include "gool/name.h"
#include "html/behaviors/ctl.h"
#include "html/css/style.h"
#include "html/dom/context.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/dom/iterators.h"
#include "html/dom/side_data.h"
#include "html/dom/tag.h"
#include "html/view/event.h"
#include "html/view/view.h"
#include "html/view/event_dispatch.h"
#include "html/view/view.h"
#include "tool/async/dispatch.h"

namespace html {

namespace {

constexpr int EVENT_CURRENT_STATE_CHANGE = 29;

bool is_option(const element& e) { return e.tag_id() == tag::OPTION; }

bool has_child_option(const element& e) {
    for (element* c = e.first_element(); c; c = e.next_child(c))
        if (is_option(*c)) return true;
    return false;
}

// The partner a bit excludes, or 0.
uint64_t partner_of(uint64_t bit) {
    switch (bit) {
    case element::STATE_EXPANDED: return element::STATE_COLLAPSED;
    case element::STATE_COLLAPSED: return element::STATE_EXPANDED;
    case element::STATE_PAIR_A: return element::STATE_PAIR_B;
    case element::STATE_PAIR_B: return element::STATE_PAIR_A;
    case element::STATE_CONTENT_EDITABLE: return element::STATE_CONTENT_NON_EDITABLE;
    case element::STATE_CONTENT_NON_EDITABLE: return element::STATE_CONTENT_EDITABLE;
    case element::STATE_CHECKED: return element::STATE_UNCHECKED;
    case element::STATE_UNCHECKED: return element::STATE_CHECKED;
    default: return 0;
    }
}

// The bits plus each one's exclusive partner.
uint64_t partners_of(uint64_t bits) {
    uint64_t out = 0;
    for (uint64_t b = bits; b; b &= b - 1) out |= partner_of(b & (~b + 1));
    return out;
}

// Adds bits to a set, taking their partners out of it.
void add_exclusive(uint64_t& set, uint64_t bits) { set = (set & ~partners_of(bits)) | bits; }

} // namespace

ui_state element::get_state() const {
    element* p = parent.ptr();
    element* self = const_cast<element*>(this);
    if (!(flags & ANCESTRY_VALID) && p) {
        uint64_t ps = p->get_state();
        self->flags &= ~(ANCESTOR_READONLY | ANCESTOR_DISABLED);
        if (ps & STATE_READONLY) self->flags |= ANCESTOR_READONLY;
        if (ps & STATE_DISABLED) self->flags |= ANCESTOR_DISABLED;
        self->flags |= ANCESTRY_VALID;
    }
    bool ancestors_known = p && (flags & ANCESTRY_VALID);
    bool disabled = (state & STATE_DISABLED) || (ancestors_known && (flags & ANCESTOR_DISABLED));
    bool readonly = (state & STATE_READONLY) || (ancestors_known && (flags & ANCESTOR_READONLY));
    // In tab order by its attribute, its kind or a focusable behavior.
    bool focusable = !disabled && tab_index() != NO_TAB_INDEX;
    uint64_t s = state & ~(STATE_ANIMATING | STATE_EMPTY | STATE_DISABLED | STATE_FOCUSABLE | STATE_READONLY);
    if (animations) s |= STATE_ANIMATING;
    if (is_empty()) s |= STATE_EMPTY;
    if (disabled) s |= STATE_DISABLED;
    if (readonly) s |= STATE_READONLY;
    if (focusable) s |= STATE_FOCUSABLE;
    s &= ~STATE_WINDOW_ROOT;
    if ((is_document() && !p) || (flags & WINDOW_ROOT)) {
        s |= STATE_WINDOW_ROOT;
        // A window root blurs what is behind it when its window does; without
        // a window the stored bit stands.
        if (view* v = pview()) {
            const iwindow* w = is_document() && !p ? v : window(*v);
            if (w) s = w->get_blurbehind() ? s | STATE_BLUR_BEHIND : s & ~STATE_BLUR_BEHIND;
        }
    }
    s &= ~(STATE_TREE_NODE | STATE_HAS_CHILDREN | STATE_HAS_CHILD | STATE_DOCUMENT);
    if (is_document()) s |= STATE_DOCUMENT;
    // Counts to two element children at most: n_children would renumber a
    // list that removals left stale, once per removal.
    int n = 0;
    for (int i = 0; i < children.size() && n < 2; ++i)
        if (children[i]->is_element()) ++n;
    if (n == 1) s |= STATE_HAS_CHILD;
    if (n > 0) s |= STATE_HAS_CHILDREN;
    if (is_option(*this) && n > 0 && ((state & (STATE_EXPANDED | STATE_COLLAPSED)) || has_child_option(*this)))
        s |= STATE_TREE_NODE;
    return s;
}

void element::check_states() {
    if (flags & KEEP_STATE) return;
    if (is_option(*this)) {
        if ((has_child_option(*this) || atts.exists(ATTR_EXPANDED) || atts.exists(ATTR_COLLAPSED)) &&
            !(state & STATE_TREE_NODE))
            state = (state | STATE_COLLAPSED) & ~STATE_EXPANDED;
        else
            state &= ~(STATE_EXPANDED | STATE_COLLAPSED);
    }
    auto set_bit = [this](uint64_t bit, bool on) { state = on ? state | bit : state & ~bit; };
    set_bit(STATE_DISABLED, atts.get_bool(ATTR_DISABLED));
    set_bit(STATE_READONLY, atts.get_bool(ATTR_READONLY));
    bool checked = atts.get_bool(ATTR_CHECKED);
    set_bit(STATE_CHECKED, checked);
    if (checked) state &= ~STATE_UNCHECKED;
    if (atts.exists(ATTR_EXPANDED)) {
        if (atts.get_bool(ATTR_EXPANDED))
            state = (state | STATE_EXPANDED) & ~STATE_COLLAPSED;
        else
            state = (state | STATE_COLLAPSED) & ~STATE_EXPANDED;
    }
    if (tag::type(tag_id()) != tag::TAG_INFO) {
        tool::ustring href;
        set_bit(STATE_LINK, atts.get(ATTR_HREF, href) && !href.is_empty());
    }
    flags |= KEEP_STATE;
}

bool element::set_states(context& ctx, const attribute_bag_v& bag, bool keep_focused) {
    uint64_t on = 0, off = 0;
    bool asked_on = false, asked_off = false;
    bool has_value = false, has_html = false, has_data = false;
    tool::value value, data;
    tool::ustring html;
    const style_vars held(bag); // shares the items: a change to the bag meanwhile copies them
    tool::slice<style_vars::item> items = held.items();
    for (size_t i = items.size(); i-- > 0;) {
        const style_vars::item& it = items[i];
        tool::string name = gool::name::symbol_name(it.name);
        if (name == "value") {
            value = it.val;
            has_value = true;
        } else if (name == "data") {
            data = it.val;
            has_data = true;
        } else if (name == "html") {
            html = it.val.is_string() ? it.val.get(u"") : tool::ustring();
            has_html = true;
        } else {
            uint64_t bits = 0;
            if (!parse_state_flag(name.chars(), bits)) continue;
            bits &= SETTABLE_STATES;
            if (it.val.is_undefined() || it.val.get_bool()) {
                add_exclusive(on, bits);
                asked_on = true;
            } else if (bits == STATE_EXPANDED) {
                add_exclusive(on, STATE_COLLAPSED);
                asked_on = true;
            } else {
                off |= bits;
                asked_off = true;
            }
        }
    }
    if (!asked_on && !asked_off && !has_value && !has_html && !has_data) return false;
    tool::handle<element> self(this);
    view* v = ctx.pview();
    bool view_level = v && v->mutator_rq(this, 8);
    if (view_level) {
        if (asked_on) state_on(*v, on);
        if (asked_off) state_off(*v, off);
    } else if (asked_on || asked_off) {
        if (v && (on & STATE_CURRENT) && !(state & STATE_CURRENT))
            v->post_behavior_event(event_behavior(this, this, EVENT_CURRENT_STATE_CHANGE, 0), true);
        add_exclusive(state, on);
        uint64_t had = state;
        state &= ~off;
        uint64_t pair = STATE_EXPANDED | STATE_COLLAPSED;
        uint64_t removed = had & off & pair;
        if ((off & pair) != pair && removed) state |= pair & ~(off & pair);
        flags |= KEEP_STATE;
    }
    if (has_value && !(keep_focused && (state & STATE_FOCUS))) {
        if (!is_connected()) {
            delay_value(value);
        } else if (v) {
            tool::value current;
            if (!view_level || !v->get_element_native_value(this, current, true) || !current.equal(value))
                v->set_element_native_value(this, value, true);
        }
    }
    if (has_html && !has_value) {
        flags = (flags | HTML_APPLIED) & ~HTML_APPLIED_AUX;
        const tool::ustring* last = applied_html();
        if (!(last && *last == html)) {
            applied_html(html);
            if (v) {
                tool::handle<element> target(this);
                tool::string utf8(html);
                v->set_element_html(target, tool::bytes(reinterpret_cast<const unsigned char*>(utf8.c_str()), utf8.length()),
                                    0, tool::string());
            }
        }
    }
    if (has_data && set_script_property) set_script_property(ctx, this, tool::chars("data"), data);
    return asked_on || asked_off || has_value || has_html;
}

bool (*element::set_script_property)(context& ctx, element* el, tool::chars name, const tool::value& v) = nullptr;

namespace {

// The bits a change touches: each requested bit with its pair partner
// (clearing one of a pair may set the other).
uint64_t changed_mask(uint64_t bits) { return bits | partners_of(bits & (element::STATE_EXPANDED | element::STATE_COLLAPSED | element::STATE_CHECKED | element::STATE_UNCHECKED)); }

// Clearing expanded that was set sets collapsed and the reverse, unless both
// are cleared together.
void clear_with_pair_rule(uint64_t& state, uint64_t bits) {
    constexpr uint64_t pair = element::STATE_EXPANDED | element::STATE_COLLAPSED;
    const uint64_t removed = state & bits & pair;
    state &= ~bits;
    if ((bits & pair) != pair && removed) state |= pair & ~removed;
}

// Rules that select on the changed bits restyle the element (its parent when
// its rules look at siblings) through the update queue.
void restyle_for(view& v, element& el, uint64_t changed) {
    if (!(el.state_dependencies & changed)) return;
    element* scope = &el;
    if ((el.flags & element::SIBLING_DEPENDENT) && el.parent_element()) scope = el.parent_element();
    v.refresh(scope, recti());
    v.add_to_update(scope, CHANGE_STYLE_RESET);
}

// Offers a current or checked change to the behaviors of the element's
// owners, nearest first; true when one applied it.
template <typename F> bool offer_to_owners(element* el, F offer) {
    for (tool::handle<element> level(el); level; level = level->owner_or_parent())
        if (ask_behaviors(level->behavior.get(), [&](ctl& c) { return offer(c, level.get()); })) return true;
    return false;
}

} // namespace

bool element::state_on(view& v, ui_state requested) {
    const uint64_t bits = requested & SETTABLE_STATES;
    // Only the bits not set yet change: hover and active on a hovered
    // element still sets active.
    const uint64_t fresh = bits & ~state;
    if (!fresh) return true;
    tool::handle<element> self(this);
    if (fresh & (STATE_EXPANDED | STATE_COLLAPSED)) enqueue_style_change(&v, CHANGE_MODEL);
    if (fresh & STATE_CURRENT) {
        v.reset_current_in(owner_or_parent());
        v.post_behavior_event(event_behavior(this, this, EVENT_CURRENT_STATE_CHANGE, 0), false);
    }
    if ((fresh & STATE_DISABLED) && owner_or_parent()) {
        element* focus = v.focus_element.ptr();
        if (focus && focus->belongs_to(this, true)) v.post_set_focus(owner_or_parent(), 0, false);
    }
    add_exclusive(state, fresh);
    if (!is_connected()) return false;
    restyle_for(v, *this, changed_mask(fresh));
    if (fresh & STATE_DISABLED) notify_disabled_status_change(v, true);
    if (fresh & STATE_READONLY) notify_readonly_status_change(v, true);
    return true;
}

bool element::state_off(view& v, ui_state requested) {
    uint64_t bits = requested & SETTABLE_STATES;
    if (!is_connected()) {
        clear_with_pair_rule(state, bits);
        return false;
    }
    if ((bits & STATE_OWNS_FOCUS) && is_document() && v.root() == this && v.is_active()) bits &= ~STATE_OWNS_FOCUS;
    if ((bits & STATE_OWNS_POPUP) && v.popup_of_anchor(this)) bits &= ~STATE_OWNS_POPUP;
    if (!(state & bits)) return true;
    tool::handle<element> self(this);
    if ((state & STATE_POPUP) && (bits & STATE_POPUP)) {
        v.close_popup(this, false);
        if (bits == STATE_POPUP) return true;
    }
    restyle_for(v, *this, changed_mask(bits));
    clear_with_pair_rule(state, bits);
    if (bits & STATE_DISABLED) notify_disabled_status_change(v, false);
    if (bits & STATE_READONLY) notify_readonly_status_change(v, false);
    return true;
}

bool element::set_state(ui_state requested, view* v) {
    uint64_t bits = requested;
    if (!bits) return false;
    if (!v) {
        add_exclusive(state, bits & SETTABLE_STATES);
        return false;
    }
    if (bits & STATE_FOCUS) {
        bits &= ~STATE_FOCUS;
        v->set_focus(this, 0, false);
    }
    if (bits & (STATE_CURRENT | STATE_CHECKED))
        if (offer_to_owners(this, [&](ctl& c, element* level) { return c.set_child_state(*v, level, this, bits); }))
            return true;
    return state_on(*v, bits);
}

bool element::reset_state(ui_state requested, view* v) {
    uint64_t bits = requested;
    if (!bits) return false;
    if (!v) {
        clear_with_pair_rule(state, bits & SETTABLE_STATES);
        return false;
    }
    if (bits & (STATE_CURRENT | STATE_CHECKED))
        if (offer_to_owners(this, [&](ctl& c, element* level) { return c.reset_child_state(*v, level, this, bits); }))
            return true;
    return state_off(*v, bits);
}

bool element::state_focus_on(view& v, bool by_keyboard) {
    const uint64_t bits = STATE_FOCUS | (by_keyboard ? uint64_t(STATE_TAB_FOCUS) : uint64_t(0));
    const uint64_t fresh = bits & ~state;
    state |= bits;
    if (!is_connected()) return false;
    restyle_for(v, *this, fresh);
    return true;
}

bool element::state_focus_off(view& v) {
    const uint64_t had = state & (STATE_FOCUS | STATE_TAB_FOCUS | STATE_ACTIVE);
    // A detached element keeps no focus look either: it may come back.
    state &= ~had;
    if (!is_connected()) return false;
    restyle_for(v, *this, had);
    return true;
}

namespace {

constexpr int EVENT_DISABLED_STATE_CHANGE = 0x12, EVENT_READONLY_STATE_CHANGE = 0x1B;

// The element and its descendants in document order each lose their style
// (what ancestors' states select changed) and get the event, whose target
// stays the element that changed.
void notify_subtree(view& v, element* el, int code, bool on) {
    tool::handle<element> hold(el);
    el->clear_style();
    event_behavior e(el, el, code, on ? 1 : 0);
    el->on(v, e);
    for (tool::handle<element> d(next_element_in_tree(el, el)); d; d = next_element_in_tree(d, el)) {
        d->clear_style();
        d->on(v, e);
    }
    v.add_to_update(el, CHANGE_STYLE_RESET);
}

} // namespace

void element::notify_disabled_status_change(view& v, bool on) {
    refresh(&v);
    tool::handle<view> hv(&v);
    tool::handle<element> self(this);
    v.post_function([hv, self, on] { notify_subtree(*hv, self, EVENT_DISABLED_STATE_CHANGE, on); },
                    tool::async::waiting::no);
    if (iwindow* w = v.get_iwindow_of(this)) w->set_enabled(!on);
}

void element::notify_readonly_status_change(view& v, bool on) {
    notify_subtree(v, this, EVENT_READONLY_STATE_CHANGE, on);
}

bool is_disabled_by_style(const element* el) {
    if (!el || !el->style) return false;
    static const unsigned name = gool::name::symbol("-disabled");
    tool::value val;
    if (!el->style->variables.get(name, val)) return false;
    if (val.type() == tool::value::T_BOOL) return val.get_bool();
    // An identifier comes as its text.
    return !(val.is_string() && val.get(u"") == u"false");
}

} // namespace html
