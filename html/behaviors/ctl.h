#pragma once
// html::ctl: a behavior attached to an element or to a view. The base answers
// "not handled" everywhere; a behavior receives only the event groups its
// `subscription` word names (EVENT_GROUPS of html/view/event.h).
//
// An element's behaviors form a list in attachment order (element::behavior,
// then each behavior's `next`); the view's own behaviors likewise
// (view::view_behaviors).
#include <cstdint>
#include "gool/geom.h"
#include "html/behaviors/method_params.h"
#include "html/dom/types.h"
#include "tool/array.h"
#include "tool/resource.h"
#include "tool/string.h"
#include "tool/value.h"

namespace gool {
class graphics;
class image;
} // namespace gool

namespace html {

class request;
class image_ref;
class selection_ctx;
struct scroll_data;
struct ui_state;
enum EVENT_SOURCE : int;

class ctl : public tool::resource {
public:
    // Scrolling the element: each answers true when the behavior took it
    // (the element's own handling then does not run).
    // May rewrite the scroll data the element filled in.
    virtual bool get_scroll_data(view& v, element* el, scroll_data& d) { return false; }
    // May change the overscroll bits (element::is_scroll_over).
    virtual bool is_scroll_over(view& v, element* el, unsigned& bits) { return false; }
    virtual bool set_scroll_pos(view& v, element* el, gool::geom::point_t<int> pos, bool animated) {
        return false;
    }
    virtual bool start_scroll_animation(view& v, element* el, gool::geom::size_t<float> delta,
                                        EVENT_SOURCE source) {
        return false;
    }
    // Scrolls by the pixel delta itself (a virtual list); the wheel and pan
    // gestures offer it before moving the element.
    virtual bool scroll_by(view& v, element* el, gool::geom::size_t<int> delta) { return false; }

    // Caret and selection places in view coordinates: true when the behavior filled `r`.
    virtual bool get_caret_place(view& v, element* el, gool::geom::rect_t<int>& r) { return false; }
    virtual bool get_selection_place(view& v, element* el, gool::geom::rect_t<int>& r) { return false; }
    // Whether the element wants keyboard input through this behavior; `out`
    // (may be null) names the kind of input.
    virtual bool wants_keyboard(element* el, tool::string* out) { return false; }
    // The behavior's selection, or null.
    virtual selection_ctx* get_selection_ctx() { return nullptr; }

    // Text requests: true when the behavior handled them.
    virtual bool set_text(view& v, element& el, tool::wchars text) { return false; }
    virtual bool get_text(view& v, element& el, tool::ustring& out) { return false; }
    virtual bool set_html(view& v, element& el, tool::bytes html) { return false; }

    // Accessibility: true when the behavior answered for the element (the
    // element asks its behaviors in order; the first answer wins).
    virtual bool a11y_get_focus(view& v, element* el, tool::handle<element>& out) { return false; }
    virtual bool a11y_get_children(element* el, tool::array<tool::handle<node>>& out) { return false; }
    virtual bool a11y_get_state(view& v, element* el, ui_state& st) { return false; }
    virtual bool a11y_is_atomic(view& v, element* el) { return false; }
    virtual bool a11y_get_value(view& v, element* el, tool::ustring& out) { return false; }

    // --- Life. `el` is the document for a behavior of the view itself.
    virtual const char* behavior_name() const { return ""; }
    // False: the behavior refuses the element (the element detaches it again).
    virtual bool attach(view& v, element* el) { return true; }
    // The control type reported to hosts (element::ctl_type). Every real
    // behavior answers its own code; 1 means "no particular type", so the
    // element asks its next behavior. The base answers 1: a behavior that
    // names no type never decides the element's.
    virtual int get_type() const { return 1; }
    // An auxiliary behavior attached by name follows the element's primary
    // behavior instead of becoming the first.
    virtual bool is_auxiliary() const { return false; }
    // Whether the element takes the focus through this behavior.
    virtual bool focusable(const element* el) const { return false; }
    // Whether the element is one unit in content it sits in that is edited
    // (the caret steps over it whole).
    virtual bool is_atomic() const { return false; }
    virtual void detach(view& v, element* el) {}
    // The element's behavior list changed.
    virtual void on_behavior_changed(view& v, element* el) {}
    // A style change that drops the behavior's name leaves it attached.
    virtual bool keep_attached() const { return false; }

    // --- Notices about the element.
    // An attribute was set or removed (name: the attribute id).
    virtual void on_attr_change(view& v, element* el, unsigned name) {}
    virtual void on_lang_change(view& v, element* el) {}
    virtual void on_theme_change(view& v, element* el) {}
    // The text direction may have changed (text editors re-shape).
    virtual void on_dir_change(view& v, element* el) {}
    // The element's style changed with the STYLE_CHANGE_TYPE kind; only for
    // behaviors subscribed to the style-change group (2048).
    virtual void on_style_change(view& v, element* el, unsigned kind) {}

    // --- Events, each answering handled.
    virtual bool on(view& v, element* el, event_mouse& e) { return false; }
    virtual bool on(view& v, element* el, event_key& e) { return false; }
    virtual bool on(view& v, element* el, event_focus& e) { return false; }
    virtual bool on(view& v, element* el, event_command& e) { return false; }
    virtual bool on(view& v, element* el, event_scroll& e) { return false; }
    virtual bool on(view& v, element* el, event_behavior& e) { return false; }
    virtual bool on(view& v, element* el, event_exchange& e) { return false; }
    virtual bool on(view& v, element* el, event_gesture& e) { return false; }
    // A child's current or checked state is about to change (the element is
    // the behavior's, `child` lies inside it): true when the behavior applied
    // the change itself (a radio group unchecks the others).
    virtual bool set_child_state(view& v, element* el, element* child, uint64_t bits) { return false; }
    virtual bool reset_child_state(view& v, element* el, element* child, uint64_t bits) { return false; }
    // A timer of the element expired; true consumes it.
    virtual bool on_timer(view& v, element* el, uint64_t id, unsigned kind) { return false; }

    // --- Values and sizes.
    virtual bool get_value(view& v, element* el, tool::value& out) { return false; }
    virtual bool set_value(view& v, element* el, const tool::value& val) { return false; }
    // True when the behavior answered; `empty` then says whether the element has no value.
    virtual bool is_empty(view& v, element* el, bool& empty) { return false; }
    virtual void on_size_changed(view& v, element* el) {}

    // --- Data of the element's requests (subscription 0x80): true when the
    // behavior answered the request / consumed its data.
    virtual bool on_data_request(view& v, element* el, request* rq) { return false; }
    virtual bool on_data_arrived(view& v, element* el, request* rq) { return false; }
    // An image of the element's document arrived.
    virtual void accept_image(view& v, element* el, const image_ref& ref) {}

    // --- Painting. The image the foreground layer shows in place of the
    // style's (the behavior keeps it), or null; then the layers, each
    // answering true when the behavior painted it (the element's own
    // painter is skipped).
    virtual gool::image* provide_fore_image(view& v, element* el) { return nullptr; }
    virtual bool draw_foreground(view& v, element* el, gool::graphics* g, gool::geom::point_t<int> origin) {
        return false;
    }
    virtual bool draw_background(view& v, element* el, gool::graphics* g, gool::geom::point_t<int> origin) {
        return false;
    }
    virtual bool draw_content(view& v, element* el, gool::graphics* g, gool::geom::point_t<int> origin) {
        return false;
    }
    virtual bool draw_outline(view& v, element* el, gool::graphics* g, gool::geom::point_t<int> origin) {
        return false;
    }

    // --- Script calls: true when the method was handled.
    virtual bool on_x_method_call(view& v, element* el, tool::chars name, const tool::value* argv, size_t argc,
                                  tool::value& retval) {
        return false;
    }
    // Method calls (subscription 0x200) by record: true when handled.
    virtual bool on_method_call(view& v, element* el, method_params& p) { return false; }
    // A call by name goes to on_x_method_call first; every other record,
    // and a name that was not handled, to on_method_call.
    virtual bool handle_method_call(view& v, element* el, method_params& p) {
        if (p.method_id == method_params::SCRIPT_CALL_METHOD) {
            auto& s = static_cast<script_method_params&>(p);
            if (on_x_method_call(v, el, tool::chars(s.name), s.argv, s.argc, s.result)) return true;
        }
        return on_method_call(v, el, p);
    }

    uint32_t subscription = 0;
    tool::handle<ctl> next;
};

// Offers a request to a behavior list (an element's, from its first
// behavior) in attachment order; true when one of them handled it.
template <typename F> bool ask_behaviors(ctl* first, F ask) {
    for (tool::handle<ctl> b(first); b; b = b->next)
        if (ask(*b)) return true;
    return false;
}

} // namespace html
