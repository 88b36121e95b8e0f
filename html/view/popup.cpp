#include "html/view/popup.h"
#include "html/dom/element.h"
#include "html/view/event.h"
#include "html/view/view.h"

namespace html {

namespace {

// The names a "mousehittest" handler may answer with; any other name is 0.
int hit_code_of(tool::wchars name) {
    static const struct {
        const char16_t* name;
        int code;
    } names[] = {{u"transparent", -1}, {u"nowhere", 0},   {u"client", 1},       {u"caption", 2},
                 {u"sysmenu", 3},      {u"minbutton", 8}, {u"maxbutton", 9},    {u"left", 10},
                 {u"right", 11},       {u"top", 12},      {u"topleft", 13},     {u"topright", 14},
                 {u"bottom", 15},      {u"bottomleft", 16}, {u"bottomright", 17}, {u"auto", 18},
                 {u"close", 20}};
    for (const auto& n : names)
        if (name == tool::wchars(n.name)) return n.code;
    return 0;
}

} // namespace

popup::popup() { window_type = POPUP_WINDOW; }

popup::~popup() = default;

element* popup::root() const { return root_element.get(); }

void popup::root(element* el) { root_element = el; }

element* popup::anchor() const { return anchor_element.get(); }

void popup::anchor(element* el) { anchor_element = el; }

element* popup::pfocus() const { return saved_focus.ptr(); }

void popup::pfocus(element* el) { saved_focus = el; }

recti popup::window_distance(view& v) const {
    element* r = root_element.get();
    if (!r) return recti();
    return border_box_only ? r->border_distance(v) : r->outline_distance(v);
}

int popup::hit_test(view& v, pointi p) {
    tool::handle<element> r(root_element);
    if (!r) return 0;
    last_hit = 0;
    const recti od = window_distance(v);
    const sizei sz = client_dim();
    const pointi local(p.x - od.s.x, p.y - od.s.y);
    element* target = r->find_element(v, local, FIND_INPUT, false);
    event_mouse e(target ? target : r.get(), 0xFFE, local, 0);
    e.pos_local = local;
    if (!r->on(v, e)) return 0;
    tool::value data = e.get_data();
    int code = 0;
    if (data.is_string()) code = hit_code_of(data.get_chars());
    else if (data.is_undefined() || data.is_null()) return 0;
    else code = data.get_int(0);
    if (code == 18) {
        const int w = sz.x - (od.e.x + od.s.x), h = sz.y - (od.s.y + od.e.y);
        const int col = local.x < 0 ? 0 : local.x > w ? 2 : 1;
        if (local.y < 0) code = col == 0 ? 13 : col == 1 ? 12 : 14;
        else if (local.y > h) code = col == 0 ? 16 : col == 1 ? 15 : 17;
        else code = col == 0 ? 10 : col == 2 ? 11 : 1;
    }
    last_hit = code;
    return code;
}

void popup::on_start_ui_replacement() {
    element* r = root_element.get();
    if (!r) return;
    replacing = true;
    if (view* v = r->pview()) {
        event_behavior e(tool::wchars(u"replacementstart"), r);
        e.src = r;
        e.set_data(tool::value(tool::ustring(last_hit == 2 ? u"move" : u"size")));
        v->post_behavior_event(e, false);
    }
}

void popup::on_end_ui_replacement() {
    element* r = root_element.get();
    if (!r) return;
    replacing = false;
    if (view* v = r->pview()) {
        event_behavior e(tool::wchars(u"replacementend"), r);
        e.src = r;
        e.set_data(tool::value(tool::ustring(last_hit == 2 ? u"move" : u"size")));
        v->post_behavior_event(e, false);
    }
}

bool popup::set_blurbehind(uint32_t code) {
    if (code == blur_behind) return false;
    if ((code & 0xF) == 0) code = 0;
    else if (!(code & 0xF00)) code |= window_type == FRAME_WINDOW ? 0x200 : 0x100;
    blur_behind = code;
    notify_media_change();
    if (element* r = root_element.get())
        if (view* v = r->pview()) v->drop_styles(r);
    return true;
}

} // namespace html
