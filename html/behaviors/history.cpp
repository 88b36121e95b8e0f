#include "html/behaviors/history.h"
#include "sdk/eom_passport.h"
#include <algorithm>
#include <new>
#include "html/behaviors/passport.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/view/key_names.h"
#include "html/view/view.h"

namespace html::behavior {

tool::handle<history_ctl_factory> _history_ctl_factory;

const char* history_ctl::behavior_name() const { return factory_name(_history_ctl_factory, "history"); }

bool history_ctl::attach(view& v, element* el) {
    self = el;
    return true;
}

void history_ctl::detach(view& v, element* el) {
    for (int i = int(records.size()) - 1; i >= 0; --i) {
        history_record& r = records[i];
        if (r.doc && !r.doc->parent.ptr()) r.doc->stray(&v);
        r.doc = nullptr;
        if (r.frame && !r.frame->parent.ptr()) r.frame->stray(&v);
        r.frame = nullptr;
    }
    records.clear();
    position = 0;
}

void history_ctl::state_changed(view& v) {
    element* el = self.ptr();
    if (el) v.post_behavior_event(event_behavior(el, el, HISTORY_STATE_CHANGE, 0), false);
}

bool history_ctl::exchange(view& v, history_record& r) {
    if (!r.frame) return false;
    frame_state_params p;
    p.doc = r.doc;
    p.focus = r.focus;
    p.scroll_x = r.scroll_x;
    p.scroll_y = r.scroll_y;
    p.width = r.width;
    p.height = r.height;
    tool::handle<element> frame = r.frame;
    if (!frame->call_behavior_method(v, p)) return false;
    r.doc = p.doc;
    r.focus = p.focus;
    r.scroll_x = p.scroll_x;
    r.scroll_y = p.scroll_y;
    r.width = p.width;
    r.height = p.height;
    return true;
}

bool history_ctl::back(view& v) {
    if (position <= 0 || !exchange(v, records[position - 1])) return false;
    --position;
    state_changed(v);
    return true;
}

bool history_ctl::forward(view& v) {
    if (position >= int(records.size()) || !exchange(v, records[position])) return false;
    ++position;
    state_changed(v);
    return true;
}

bool history_ctl::go(view& v, int delta) {
    const int target = std::clamp(position + delta, 0, int(records.size()));
    const int start = position;
    // Single steps keep every state stored once, in back / forward order.
    while (position > target && exchange(v, records[position - 1])) --position;
    while (position < target && exchange(v, records[position])) ++position;
    if (position == start) return false;
    state_changed(v);
    return true;
}

bool history_ctl::on(view& v, element* el, event_behavior& e) {
    if (e.is_sinking()) return false;
    switch (e.event_code()) {
    case HISTORY_PUSH: {
        records.size(position);
        history_record r;
        r.frame = e.target.get();
        if (r.frame) {
            const sizei dim = r.frame->dim();
            r.width = dim.x;
            r.height = dim.y;
        }
        r.doc = e.source() ? e.source()->doc() : nullptr;
        if (r.doc) {
            const pointi pos = r.doc->scroll_pos();
            r.scroll_x = pos.x;
            r.scroll_y = pos.y;
        }
        element* focus = v.focus_element.ptr();
        if (focus && focus->belongs_to(el, false)) r.focus = focus;
        records.push(r);
        position = int(records.size());
        state_changed(v);
        return true;
    }
    case HISTORY_DROP:
        if (records.is_empty()) return false;
        records.remove(int(records.size()) - 1);
        position = int(records.size());
        state_changed(v);
        return true;
    case HISTORY_BACK: return back(v);
    case HISTORY_FORWARD: return forward(v);
    default: return false;
    }
}

bool history_ctl::on(view& v, element* el, event_key& e) {
    if (e.cmd != KEY_DOWN || (e.alts != 4 && e.alts != 36)) return false;
    if (e.code != KEY_LEFT && e.code != KEY_RIGHT) return false;
    v.post_behavior_event(event_behavior(el, el, e.code == KEY_LEFT ? HISTORY_BACK : HISTORY_FORWARD, 0), false);
    return true;
}

namespace {

history_ctl* history_of(eom_asset_t* a) { return static_cast<history_ctl*>(ctl::from_asset(a)); }
// The view of the history element; null when it is gone or outside a view.
view* view_of(history_ctl* h) {
    element* el = h->self.ptr();
    return el ? el->pview() : nullptr;
}

bool m_back(eom_asset_t* a, UINT, VALUE*, VALUE* out) {
    view* v = view_of(history_of(a));
    passport_value(out) = tool::value(v && history_of(a)->back(*v));
    return true;
}
bool m_forward(eom_asset_t* a, UINT, VALUE*, VALUE* out) {
    view* v = view_of(history_of(a));
    passport_value(out) = tool::value(v && history_of(a)->forward(*v));
    return true;
}
bool m_go(eom_asset_t* a, UINT argc, VALUE* argv, VALUE* out) {
    view* v = view_of(history_of(a));
    const int delta = argc ? passport_value(argv).get_int(0) : 0;
    passport_value(out) = tool::value(v && history_of(a)->go(*v, delta));
    return true;
}
bool get_length(eom_asset_t* a, VALUE* out) {
    passport_value(out) = tool::value(view_of(history_of(a)) ? history_of(a)->length() : 0);
    return true;
}
bool get_forward_length(eom_asset_t* a, VALUE* out) {
    passport_value(out) = tool::value(view_of(history_of(a)) ? history_of(a)->forward_length() : 0);
    return true;
}

} // namespace

eom_passport_t* history_ctl::asset_get_passport() {
    static const passport_property props[] = {
        {"length", &get_length, nullptr},
        {"forwardLength", &get_forward_length, nullptr},
    };
    static const passport_method methods[] = {{"back", 0, &m_back}, {"forward", 0, &m_forward}, {"go", 1, &m_go}};
    static static_passport<std::size(props), std::size(methods)> passport;
    return passport.get("history", props, methods);
}

void init_history() {
    _history_ctl_factory = new history_ctl_factory();
    ctl_factory::add(_history_ctl_factory.get());
}

} // namespace html::behavior
