#pragma once
// html::ctl: a behavior attached to an element or to a view. The base answers
// "not handled" everywhere; a behavior receives only the event groups its
// `subscription` word names (EVENT_GROUPS of html/view/event.h). Drawing,
// attribute changes and script property lookups reach every behavior.
//
// An element's behaviors form a list in attachment order (element::behavior,
// then each behavior's `next`); the view's own behaviors likewise
// (view::view_behaviors).
//
// A behavior is also the asset hosts and scripts hold: its eom_asset_t header
// counts on the behavior's one reference count, so a host's reference keeps it
// alive exactly like an engine handle.
#include <cstdint>
#include "gool/geom.h"
#include "html/behaviors/event_handler.h"
#include "html/behaviors/method_params.h"
#include "html/css/states.h"
#include "html/dom/types.h"
#include "sdk/eom_asset.h"
#include "tool/array.h"
#include "tool/resource.h"
#include "tool/string.h"
#include "tool/value.h"

namespace gool {
class graphics;
class image;
} // namespace gool

namespace qjs {
class xcontext;
class hvalue;
} // namespace qjs

struct eom_passport_t;

namespace html {

class request;
class image_ref;
class selection_ctx;
struct scroll_data;
enum EVENT_SOURCE : int;
enum SIDE : int;

// The subscription most behaviors start with: every event group but size
// changes (HANDLE_SIZE, 0x20).
constexpr uint32_t HANDLE_ALL_BUT_SIZE = 0xFFFFFFDFu;

class ctl : public eom_asset_t, public event_handler, public virtual tool::resource {
public:
    ctl();
    ~ctl() override;

    // --- The asset hosts and scripts see.
    virtual long asset_add_ref() { return long(add_ref()); }
    virtual long asset_release() { return long(release()); }
    // True only for asset_interface_id: then one more reference and, when
    // `out` is given, the asset in it. Any other name leaves `out` alone.
    virtual bool asset_query_interface(const char* name, void** out);
    // The behavior's own script methods and properties; none in the base.
    virtual eom_passport_t* asset_get_passport() { return nullptr; }
    // The last reference is gone: deletes the behavior.
    virtual void asset_finalize() { delete this; }
    virtual eom_asset_t* as_asset() { return this; }
    // The behavior behind an asset header made by as_asset().
    static ctl* from_asset(eom_asset_t* a) { return a ? static_cast<ctl*>(a) : nullptr; }

    // --- Identity.
    // The name of the factory that made the behavior.
    virtual const char* behavior_name() const { return ""; }
    // The control type reported to hosts (element::ctl_type). Every real
    // behavior answers its own code; 1 means "no particular type", so the
    // element asks its next behavior.
    virtual int get_type() const { return 1; }
    // A style change that drops the behavior's name leaves it attached.
    virtual bool is_permanent() const { return false; }
    // Forwards to a host's element procedure: attached by name, it follows the
    // element's first behavior instead of becoming the first.
    virtual bool is_external() const { return false; }
    // In content being edited the element is one unit (the caret steps over
    // it whole); asked of the first behavior.
    virtual bool is_atomic_box() const { return true; }
    // An object whose properties the element's script object shows; false for none.
    virtual bool get_script_interface(qjs::xcontext& ctx, qjs::hvalue& out) { return false; }

    // --- Life. `el` is the document for a behavior of the view itself.
    // False: the behavior refuses the element (the element detaches it again).
    virtual bool attach(view& v, element* el) { return true; }
    virtual void detach(view& v, element* el) {}
    // The element's behavior list changed.
    virtual void on_behavior_changed(view& v, element* el) {}
    // A timer of the element expired (TIMER_KIND); true keeps it running.
    virtual bool on_timer(view& v, element* el, uint64_t id, unsigned kind) { return false; }
    // The element dropped its style; asked of the first behavior.
    virtual void clear_styling() {}

    // --- Scrolling: each answers true when the behavior took it (the
    // element's own handling then does not run).
    virtual bool start_scroll_animation(view& v, element* el, gool::geom::size_t<float> delta,
                                        EVENT_SOURCE source) {
        return false;
    }
    // May change the overscroll side bits (element::is_scroll_over).
    virtual bool is_scroll_over(view& v, element* el, unsigned& bits) { return false; }
    // Asked before the element scrolls itself by the wheel; may change the delta.
    virtual bool on_wheel_scroll(view& v, element* el, gool::geom::point_t<int>& delta) { return false; }
    // Scrolls by the pixel delta itself (a virtual list); the wheel and pan
    // gestures offer it before moving the element.
    virtual bool scroll_by(view& v, element* el, gool::geom::size_t<int> delta) { return false; }
    virtual bool set_scroll_pos(view& v, element* el, gool::geom::point_t<int> pos, bool animated) {
        return false;
    }
    // May rewrite the scroll data the element filled in.
    virtual bool get_scroll_data(view& v, element* el, scroll_data& d) { return false; }
    // A script is about to read boxes of the element: content the behavior
    // takes in slices is made whole first.
    virtual bool complete_content(view& v, element* el) { return false; }
    // The element's scrollbars were updated; the first true ends the walk.
    virtual bool on_scrollbars_update(view& v, element* el) { return false; }

    // An image the element uses arrived.
    virtual void accept_image(view& v, element* el, const image_ref& ref) {}

    // --- Accessibility: true when the behavior answered for the element (the
    // element asks its behaviors in order; the first answer wins).
    virtual bool a11y_get_focus(view& v, element* el, tool::handle<element>& out) { return false; }
    virtual bool a11y_get_children(element* el, tool::array<tool::handle<node>>& out) { return false; }
    virtual bool a11y_get_state(view& v, element* el, ui_state& st) { return false; }
    virtual bool a11y_is_atomic(view& v, element* el) { return false; }
    // The text of get_value's defined value.
    virtual bool a11y_get_value(view& v, element* el, tool::ustring& out);

    // --- Method calls (subscription 0x200) by record: true when handled.
    // A call by name goes to on_x_method_call first; every other record,
    // and a name that was not handled, to on_method_call.
    virtual bool handle_method_call(view& v, element* el, method_params& p);
    virtual bool on_method_call(view& v, element* el, method_params& p) { return false; }
    virtual bool on_x_method_call(view& v, element* el, tool::chars name, const tool::value* argv, size_t argc,
                                  tool::value& retval) {
        return false;
    }

    // --- Data of the element's requests (subscription 0x80): true when the
    // behavior answered the request / consumed its data.
    virtual bool on_data_arrived(view& v, element* el, request* rq) { return false; }
    virtual bool on_data_request(view& v, element* el, request* rq) { return false; }

    // --- Notices about the element.
    virtual void on_size_changed(view& v, element* el) {}
    // The element's style changed with the STYLE_CHANGE_TYPE kind; only for
    // behaviors subscribed to the style-change group (2048).
    virtual void on_style_changed(view& v, element* el, unsigned kind) {}
    // An attribute was set or removed (name: the attribute symbol). The base
    // passes a new "value" attribute to set_value as a string.
    virtual void on_attr_change(view& v, element* el, unsigned name);

    // --- Sizes: true when the behavior gave the element's intrinsic size.
    virtual bool get_auto_width(view& v, element* el, int& out) { return false; }
    virtual bool get_auto_height(view& v, element* el, int& out) { return false; }

    // --- Painting. The image the foreground layer shows in place of the
    // style's (the behavior keeps it), or null; then the layers, each
    // answering true when the behavior painted it (the element's own
    // painter is skipped).
    virtual gool::image* get_fore_image(view& v, element* el) { return nullptr; }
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
    // The layer drawn over the element's children and foreground.
    virtual bool draw_overlay(view& v, element* el, gool::graphics* g, gool::geom::point_t<int> origin) {
        return false;
    }

    // --- Values and text: true when the behavior handled them.
    // Whether the element takes the focus through this behavior.
    virtual bool focusable(const element* el) const { return false; }
    virtual bool set_value(view& v, element* el, const tool::value& val) { return false; }
    virtual bool get_value(view& v, element* el, tool::value& out) { return false; }
    virtual bool set_text(view& v, element& el, tool::wchars text) { return false; }
    virtual bool get_text(view& v, element& el, tool::ustring& out) { return false; }
    virtual bool set_html(view& v, element& el, tool::bytes html) { return false; }
    // Caret and selection places in view coordinates: true when the behavior filled `r`.
    virtual bool get_caret_place(view& v, element* el, gool::geom::rect_t<int>& r) { return false; }
    virtual bool get_selection_place(view& v, element* el, gool::geom::rect_t<int>& r) { return false; }

    // A child's state bits are about to go on (off) (the element is the
    // behavior's, `child` lies inside it): true when the behavior applied the
    // change itself (a radio group unchecks the others); false lets the
    // child's own state change as asked.
    virtual bool set_child_state(view& v, element* el, element* child, const ui_state& bits) { return false; }
    virtual bool reset_child_state(view& v, element* el, element* child, const ui_state& bits) { return false; }
    // The element holding the options scripts see as "options"; asked of the first behavior.
    virtual element* get_options_element(element* el) { return nullptr; }
    // The element that stands for the control (a drop-down's pop-up list
    // answers its drop-down); null when the behavior does not say.
    virtual element* get_control_element(view& v, element* el) { return nullptr; }
    virtual bool is_readonly(const element* el) const;
    virtual bool is_disabled(const element* el) const;
    virtual bool is_editable(element* el) { return !is_disabled(el) && !is_readonly(el); }
    // Whether the element wants keyboard input through this behavior; `out`
    // (may be null) names the kind of input.
    virtual bool wants_keyboard(element* el, tool::string* out) { return false; }
    // True when the behavior answered; `empty` then says whether the element has no value.
    virtual bool is_empty(view& v, element* el, bool& empty) { return false; }
    virtual void on_lang_change(view& v, element* el) {}
    virtual void on_theme_change(view& v, element* el) {}
    // The text direction may have changed (text editors re-shape).
    virtual void on_dir_change(view& v, element* el) {}
    // The behavior's selection, or null.
    virtual selection_ctx* get_selection_ctx() { return nullptr; }
    // The element scripts reconcile in place of el; asked of the first behavior.
    virtual element* get_reconciliation_target(element* el) { return nullptr; }
    // The element whose children scripts read and change (null: none);
    // asked of the first behavior.
    virtual element* get_content_element(element* el) { return el; }

    // --- Input method.
    virtual tool::ustring ime_text_before_caret(view& v, element* el, int count) { return {}; }
    virtual tool::ustring ime_text_after_caret(view& v, element* el, int count) { return {}; }
    virtual tool::ustring ime_get_selected_text(view& v, element* el) { return {}; }
    virtual bool ime_delete_surrounding_text(view& v, element* el, int before, int after) { return false; }
    virtual bool ime_set_composing_range(view& v, element* el, int start, int end) { return false; }
    virtual bool ime_set_selection(view& v, element* el, int start, int end) { return false; }
    virtual bool ime_finish_composition(view& v, element* el) { return false; }

    // --- Settings: the element's attribute `name`, else its style variable
    // of that name. A variable attr(n) reads the setting n of the element
    // (its owner for ::before, ::after and ::marker), parent-attr(n) that of
    // the parent; otherwise the variable's own value is the setting.
    // Absent: empty text or the default. An empty attribute is absent for
    // the number forms.
    tool::ustring get_attr(const element* el, const char* name) const;
    int get_attr(const element* el, const char* name, int def) const;
    double get_attr(const element* el, const char* name, double def) const;

    // The groups the behavior receives; every one unless narrowed.
    uint32_t subscription = 0xFFFFFFFF;
    tool::handle<ctl> next;
    // On an element's first behavior: the signal its value is bound to (the
    // script layer's), kept alive by the binding.
    tool::handle<tool::resource> value_signal;

protected:
    // Deletes through asset_finalize, so hosts and handles share one ending.
    void finalize() override;
};

// Offers a request to a behavior list (an element's, from its first
// behavior) in attachment order; true when one of them handled it.
template <typename F> bool ask_behaviors(ctl* first, F ask) {
    for (tool::handle<ctl> b(first); b; b = b->next)
        if (ask(*b)) return true;
    return false;
}

} // namespace html
