#pragma once
// Drop-down selects: "dropdown-select" is a combo box of a caption showing
// the chosen option, a drop-down button and a pop-up list (a "select" list)
// that opens below it; "dropdown-multi-select" keeps several options checked
// in a "select-checkmarks" list and counts the further ones ("+2"). The list
// owns the selection and its keys; the drop-down arranges the parts, opens
// and closes the list, keeps the caption in step and reports changes:
// "currentstatechange" (29) while the open list moves, "input" (6) once the
// change is kept.
#include "html/behaviors/selects.h"

namespace html::behavior {

enum DROPDOWN_EVENT : int {
    POPUP_READY = 8,
    POPUP_DISMISSED = 9,
    CURRENT_STATE_CHANGE = 29,
    DROPDOWN_TOGGLE = 184,
};

// Tag `option`, or the role "option" by attribute or style.
bool is_select_option(view& v, element* el);
// The list's first checked option; without one (and unless only checked
// ones count) its first current option, else its first option.
element* get_selected_opt(view& v, element* list, bool only_checked);
// The "as" attribute's conversion of option text (string when absent).
value_converter_fn value_converter_for(const element* el);

class dd_select_ctl : public ctl {
public:
    dd_select_ctl() { subscription = HANDLE_ALL_BUT_SIZE; }
    using ctl::on;

    eom_passport_t* asset_get_passport() override;
    const char* behavior_name() const override;
    int get_type() const override { return 10; }
    bool attach(view& v, element* el) override;
    void detach(view& v, element* el) override;
    bool a11y_get_children(element* el, tool::array<tool::handle<node>>& out) override;
    bool a11y_get_state(view& v, element* el, ui_state& st) override;
    bool a11y_is_atomic(view& v, element* el) override { return true; }
    bool a11y_get_value(view& v, element* el, tool::ustring& out) override;
    bool on_x_method_call(view& v, element* el, tool::chars name, const tool::value* argv, size_t argc,
                          tool::value& retval) override;
    bool get_auto_width(view& v, element* el, int& out) override;
    bool get_auto_height(view& v, element* el, int& out) override { return false; }
    bool focusable(const element* el) const override;
    bool set_value(view& v, element* el, const tool::value& val) override;
    bool get_value(view& v, element* el, tool::value& out) override;
    element* get_options_element(element* el) override { return popup.ptr(); }
    bool is_editable(element* el) override;
    bool is_empty(view& v, element* el, bool& empty) override;
    element* get_reconciliation_target(element* el) override { return list_or(el); }
    element* get_content_element(element* el) override { return list_or(el); }

    virtual bool is_multiple() const { return false; }
    bool has_placeholder() const { return placeholder; }
    // Builds the parts attach does not find beyond caption, button and list.
    virtual void update_model(view& v, element* el) {}
    bool on(view& v, element* el, event_mouse& e) override;
    bool on(view& v, element* el, event_behavior& e) override;
    bool on(view& v, element* el, event_key& e) override;
    bool on(view& v, element* el, event_focus& e) override;
    bool on(view& v, element* el, event_command& e) override;
    // The target lies in the button or the caption: its press toggles the list.
    virtual bool is_dropdown_button(view& v, element* el, element* target);
    // Shows the chosen option in the caption; true when that option changed.
    virtual bool set_caption(view& v, element* el);

    // Opens the list (closes it when open); focus_list moves the focus into it.
    void show_popup(view& v, element* el, bool focus_list);
    void close_popup(view& v, element* el, bool restore_focus);
    bool owns_popup_list(view& v, element* el);
    void notify_change(view& v, element* el, element* option, uint64_t reason);
    bool is_open() const;
    // Script entry points of the passport.
    bool api_show_popup(bool focus_list);
    bool api_hide_popup();

    element* self = nullptr;
    tool::handle<element> caption, button;
    tool::weak_handle<element> popup;
    tool::handle<element> current_option, option_at_open, highlighted_option;
    bool placeholder = false;
    // The view's ticks at the last dismissal; 0 while never dismissed or open.
    uint32_t closed_at = 0;
    // The list was dismissed at least once: only then does the reopen guard hold.
    bool dismissed = false;
    value_converter_fn value_converter = nullptr;

protected:
    element* list_or(element* el) const { return popup.ptr() ? popup.ptr() : el; }
    bool caption_is_editable() const;
    // The option's value, its text through the "as" conversion too.
    tool::value converted_value(view& v, element* opt);
    // The list's max-content width with the extras of list, button and caption.
    bool parts_width(view& v, int& out);
};

class dd_multi_select_ctl : public dd_select_ctl {
public:
    const char* behavior_name() const override;
    bool is_multiple() const override { return true; }
    bool is_editable(element* el) override { return false; }
    void update_model(view& v, element* el) override;
    bool is_dropdown_button(view& v, element* el, element* target) override;
    bool set_caption(view& v, element* el) override;
    bool get_value(view& v, element* el, tool::value& out) override;
    bool get_auto_width(view& v, element* el, int& out) override;

    // The generated VAR with the number of further checked options.
    tool::handle<element> counter;
};

OSTREL_CTL_FACTORY(dd_select_ctl, dd_select_ctl_factory, "dropdown-select");
OSTREL_CTL_FACTORY(dd_multi_select_ctl, dd_multi_select_ctl_factory, "dropdown-multi-select");

} // namespace html::behavior
