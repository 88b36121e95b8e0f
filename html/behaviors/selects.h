#pragma once
// List boxes and trees. "select" makes an element an in-place list whose
// options (`option` or role "option") become current and selected by mouse,
// keys, type-ahead, script and the "set-current" command; "select-multiple"
// keeps a set with Ctrl and Shift; "select-checkmarks" checks options one by
// one; "tree", "tree-view" and "tree-checkmarks" make nested options an
// outline. An option's selection lives in its state bits (current 0x20,
// checked 0x40, anchor 0x4000): the list keeps two weak handles only.
#include "html/behaviors/buttons.h"
#include "tool/weak.h"

namespace html {
class event_command;
}

namespace html::behavior {

// Behavior event codes the lists send and receive.
enum SELECT_EVENT : int {
    SELECT_STATE_CHANGED = 5,     // "input": an option's checked bit moved
    SELECT_SELECTION_CHANGED = 6, // "input"
    SELECT_SELECTION_CHANGING = 12,
    POPUP_SELECTION_CHANGED = 14,
    CHECKMARK_CLICK = 0x16,       // "click" of a checkmark list
    SELECT_VALUE_CHANGED = 0x17,  // "change"
};

using option_filter_fn = bool (*)(view&, element*);
using value_converter_fn = tool::value (*)(const tool::ustring&);

// Tag `option` or role "option", not disabled.
bool is_option_filter(view& v, element* el);
// ... and visible: the options of a list.
bool is_select_option_filter(view& v, element* el);
// A visible leaf option, or the visible caption of a node: the options of a "tree".
bool is_select_leaf_filter(view& v, element* el);
// A visible `option`, node or leaf: the options of "tree-view".
bool is_visible_option(view& v, element* el);

// The option's value: its "value" attribute through the converter (empty
// stays ""), else its "key" as text, else its trimmed text.
tool::value option_value(view& v, value_converter_fn conv, element* opt);
// The conversion the "as" attribute names: "integer", "float", "numeric",
// "auto", else text.
value_converter_fn converter_for(const tool::ustring& as);
// A node option's caption is its first UI child element; any other option is its own.
element* get_option_caption(view& v, element* opt);
// Whether the option's content box lies inside the list's (an option taller
// than the list counts when it covers it).
bool is_option_visible(view& v, element* list, element* opt);

class select_ctl : public ctl {
public:
    enum SET_WHAT { SET_CURRENT = 0, SET_SELECTED = 1 };
    // Why a change happened, as notifications carry it.
    enum REASON : int { BY_MOUSE = 0, BY_KEY = 1, BY_ACTIVATION = 2, BY_MOUSE_ON_ICON = 3 };

    select_ctl() { subscription = HANDLE_ALL_BUT_SIZE; }
    using ctl::on;

    const char* behavior_name() const override;
    int get_type() const override { return 8; }
    eom_passport_t* asset_get_passport() override;
    bool attach(view& v, element* el) override;
    void detach(view& v, element* el) override;
    bool a11y_get_focus(view& v, element* el, tool::handle<element>& out) override;
    bool a11y_get_value(view& v, element* el, tool::ustring& out) override;
    bool on_method_call(view& v, element* el, method_params& p) override { return false; }
    bool get_auto_width(view& v, element* el, int& out) override;
    bool get_auto_height(view& v, element* el, int& out) override;
    bool focusable(const element*) const override { return true; }
    bool set_value(view& v, element* el, const tool::value& val) override;
    bool get_value(view& v, element* el, tool::value& out) override;
    element* get_options_element(element* el) override { return el; }
    element* get_control_element(view& v, element* el) override;
    element* get_reconciliation_target(element* el) override { return el; }

    // 0 single, 1 multiple, 2 checkmarks.
    virtual int selection_mode() const { return 0; }
    // An option (is_option_filter) inside the list or the list itself.
    virtual bool is_this_option(view& v, element* el);
    bool on(view& v, element* el, event_mouse& e) override;
    bool on(view& v, element* el, event_key& e) override;
    bool on(view& v, element* el, event_focus& e) override;
    bool on(view& v, element* el, event_behavior& e) override;
    bool on(view& v, element* el, event_command& e) override;
    // The mouse event reached an option.
    virtual bool on_option(view& v, element* list, event_mouse& e, element* option);
    // Makes the option current (and selected with SET_SELECTED); no notification.
    virtual bool select_option(view& v, element* list, element* option, uint32_t alts, SET_WHAT what);
    // Moves by a direction code (±1 step, ±2 page, ±3 ends, ±10/±11 grid
    // cells, 0 the "selected" one), selects and notifies; false when no target.
    virtual bool select_next_option(view& v, element* list, int direction, uint32_t alts, int reason);
    virtual uint64_t selected_state_bits() const { return 0x60; } // current and checked
    // Clears every option's selection (and anchor); true when one had some.
    virtual bool drop_selection(view& v, element* list, bool also_anchor);
    virtual void notify_change(view& v, element* list, element* option, int reason);
    virtual bool notify_changing(view& v, element* list, element* option, int reason);
    virtual void notify_state_changing(view& v, element* list, element* option, int reason);
    virtual void notify_state_change(view& v, element* list, element* option, int reason);
    virtual void set_option_state(view& v, element* list, element* option, uint64_t set_bits, uint64_t clear_bits);
    void clear_option_state(view& v, element* list, element* option, uint64_t bits) {
        set_option_state(v, list, option, 0, bits);
    }
    // Script entry points.
    virtual element* api_current_option();
    virtual bool api_set_current_option(element* option);
    element* api_option_by_value(const tool::value& val);

    element* get_first_option(view& v, element* list);
    element* get_last_option(view& v, element* list);
    // The nearest ancestor-or-self of el below the list that is an option.
    element* get_target_option(view& v, element* list, element* el);
    // Type-ahead: the next leaf option whose text starts with the letter.
    bool select_by_char(view& v, element* list, uint32_t ch);
    // The list is the pop-up list of a drop-down select.
    static bool is_dropdown_list(view& v, element* el);

    element* list_element = nullptr;
    tool::weak_handle<element> current_option;
    tool::weak_handle<element> selected_option;
    uint8_t quiet = 0;
    value_converter_fn value_converter = &tool::value::from_string;
    option_filter_fn option_filter = &is_select_option_filter;

protected:
    bool passes(view& v, element* el) const { return el && option_filter(v, el); }
    element* next_option(view& v, element* list, element* from);
    element* prev_option(view& v, element* list, element* from);
    bool belongs(element* opt) const;
    // Sets quiet for the scope's length, restoring the earlier value.
    struct quiet_scope {
        explicit quiet_scope(select_ctl& c) : c(c), was(c.quiet) { c.quiet = 1; }
        ~quiet_scope() { c.quiet = was; }
        select_ctl& c;
        uint8_t was;
    };
    // Attach of the multiple lists: options with "selected" become current and
    // checked (checkmarks: only the first current).
    void attach_multiple(view& v, element* list, bool first_only_current);
    bool set_value_multiple(view& v, element* list, const tool::value& val);
    bool get_value_multiple(view& v, element* list, tool::value& out);
    // Checks every option from a through b (in document order).
    void fill_selection_multiple(view& v, element* list, element* a, element* b);

private:
    element* cell_target(view& v, element* list, int direction, bool& refused);
};

class select_multiple_ctl : public select_ctl {
public:
    const char* behavior_name() const override;
    int get_type() const override { return 9; }
    int selection_mode() const override { return 1; }
    bool attach(view& v, element* el) override;
    bool set_value(view& v, element* el, const tool::value& val) override { return set_value_multiple(v, el, val); }
    bool get_value(view& v, element* el, tool::value& out) override { return get_value_multiple(v, el, out); }
    bool select_option(view& v, element* list, element* option, uint32_t alts, SET_WHAT what) override;
    element* api_current_option() override;
    bool api_set_current_option(element* option) override;
};

class select_checkmarks_ctl : public select_ctl {
public:
    const char* behavior_name() const override;
    int get_type() const override { return 9; }
    int selection_mode() const override { return 2; }
    using select_ctl::on;
    bool attach(view& v, element* el) override;
    bool set_value(view& v, element* el, const tool::value& val) override { return set_value_multiple(v, el, val); }
    bool get_value(view& v, element* el, tool::value& out) override { return get_value_multiple(v, el, out); }
    bool select_option(view& v, element* list, element* option, uint32_t alts, SET_WHAT what) override;
    bool on_option(view& v, element* list, event_mouse& e, element* option) override;
    bool on(view& v, element* el, event_key& e) override;
    void notify_change(view& v, element* list, element* option, int reason) override;
    element* api_current_option() override;
    bool api_set_current_option(element* option) override;
};

class tree_ctl : public select_ctl {
public:
    tree_ctl() { option_filter = &is_select_leaf_filter; }
    const char* behavior_name() const override;
    using select_ctl::on;
    bool on(view& v, element* el, event_mouse& e) override;
    bool on(view& v, element* el, event_key& e) override;
    bool on_option(view& v, element* list, event_mouse& e, element* option) override;
    // e: a caption or a leaf. With step the cursor moves as the keys do.
    bool collapse_node(view& v, element* list, element* e, bool step);
    bool expand_node(view& v, element* list, element* e, bool step);
    bool toggle_node(view& v, element* list, element* e, bool step);
};

class tree_view_ctl : public select_ctl {
public:
    tree_view_ctl() { option_filter = &is_visible_option; }
    const char* behavior_name() const override;
    using select_ctl::on;
    bool on(view& v, element* el, event_mouse& e) override;
    bool on(view& v, element* el, event_key& e) override;
    bool on_option(view& v, element* list, event_mouse& e, element* option) override;
    bool collapse_node(view& v, element* list, element* option, bool step);
    bool expand_node(view& v, element* list, element* option, bool step);
    bool toggle_node(view& v, element* list, element* option, bool step);
};

class tree_checkmarks_ctl : public tree_view_ctl {
public:
    // An option's checkmark: unchecked, checked or mixed (":incomplete").
    enum CHECKMARK { CHECK_OFF = 1, CHECK_ON = 2, CHECK_MIXED = 3 };
    const char* behavior_name() const override;
    int get_type() const override { return 9; }
    using tree_view_ctl::on;
    bool attach(view& v, element* el) override;
    bool set_value(view& v, element* el, const tool::value& val) override;
    bool get_value(view& v, element* el, tool::value& out) override { return get_value_multiple(v, el, out); }
    bool on(view& v, element* el, event_key& e) override;
    bool on(view& v, element* el, event_behavior& e) override;
    bool on_option(view& v, element* list, event_mouse& e, element* option) override;
    bool select_option(view& v, element* list, element* option, uint32_t alts, SET_WHAT what) override;
    void notify_change(view& v, element* list, element* option, int reason) override;
    bool notify_changing(view& v, element* list, element* option, int reason) override;
    element* api_current_option() override;
    bool api_set_current_option(element* option) override;

    static CHECKMARK checkmark_of(const element* opt);
    void set_checkmark(view& v, element* opt, CHECKMARK m);
    // Sets every node below root to the aggregate of its children; answers root's.
    CHECKMARK update_node_states(view& v, element* root);
    CHECKMARK update_from_descendants(view& v, element* node);
    // Checks (or unchecks, when fully checked) the option holding el, all
    // below it, and re-derives its ancestors; notifies.
    void toggle_checkmark(view& v, element* list, element* el, int reason);
};

OSTREL_CTL_FACTORY(select_ctl, select_ctl_factory, "select");
OSTREL_CTL_FACTORY(select_multiple_ctl, select_multiple_ctl_factory, "select-multiple");
OSTREL_CTL_FACTORY(select_checkmarks_ctl, select_checkmarks_ctl_factory, "select-checkmarks");
OSTREL_CTL_FACTORY(tree_ctl, tree_ctl_factory, "tree");
OSTREL_CTL_FACTORY(tree_view_ctl, tree_view_ctl_factory, "tree-view");
OSTREL_CTL_FACTORY(tree_checkmarks_ctl, tree_checkmarks_ctl_factory, "tree-checkmarks");

} // namespace html::behavior
