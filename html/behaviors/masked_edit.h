#pragma once
// "masked-edit": a one-line field cut into typed groups (numbers, letters,
// free text, a choice from a list) with fixed literal text between them: a
// phone number, a part number, the day, month and year of a date. Each group
// is a SPAN child whose first text node shows it; the literals are plain text
// children. The groups come from the "mask" attribute ("(###) ###-####") or
// from a definition array given to the "mask" method or property. Typing
// fills the current group and moves on; the arrows, Home, End and the wheel
// step it, first asking the containing control through the step request.
#include <vector>
#include "html/behaviors/buttons.h"
#include "html/behaviors/char_filter.h"
#include "tool/weak.h"

namespace html::behavior {

// The step request a masked edit sends before it steps a group: reason
// (kind << 16) | group index, kind +1 up, -1 down, +2 to the end, -2 to the
// start; data the control's value. A handler that answers it leaves the new
// value in the data.
constexpr int MASKED_STEP_REQUEST = 0x14;

class masked_edit_ctl : public ctl {
public:
    enum group_kind : unsigned { TEXT = 1, LETTERS = 2, NUMBER = 3, ZERO_NUMBER = 4, LIST = 5 };
    static constexpr int UNSET = int(0x80000000);

    struct group_def {
        unsigned start = 0, width = 1, type = TEXT;
        tool::ustring filter;
        int max = UNSET, min = UNSET, step = UNSET;
        tool::array<tool::ustring> items;
        int item_index = -1;
        // Set when the group becomes current: the first digit typed then
        // starts a new number instead of joining the one shown, so that a
        // "9" over a selected "9" is nine, not ninety-nine held at the bound.
        bool fresh = false;
        tool::weak_handle<element> span;
        mutable char_filter allowed; // `filter` compiled

        // The span's text as shown.
        tool::ustring text() const;
        void set_text(view& v, element* owner, tool::wchars t);
        void select(view& v, element* owner, char16_t fill);
        void deselect(view& v, element* owner, char16_t fill);
        void constraint_value(view& v, element* owner, char16_t fill);
        bool is_valid(char16_t fill) const;
        bool is_valid_char(uint32_t c) const;
        bool is_empty(char16_t fill) const;
        bool is_full() const;
        bool handle_char(view& v, element* owner, uint32_t c);
        bool drop_char(view& v, element* owner);
        bool increment(view& v, element* owner, int kind);
        tool::value get_value(char16_t fill) const;
        bool set_value(view& v, element* owner, const tool::value& val, char16_t fill);
        void update(view& v, element* owner);
        bool is_number() const { return type == NUMBER || type == ZERO_NUMBER; }
        // The bounds used by stepping and constraining.
        int upper() const;
        int lower() const;
    };

    masked_edit_ctl() { subscription = HANDLE_ALL_BUT_SIZE; }
    using ctl::on;
    eom_passport_t* asset_get_passport() override;
    const char* behavior_name() const override;
    int get_type() const override { return 2; }
    bool attach(view& v, element* el) override;
    void detach(view& v, element* el) override { groups.clear(); }
    bool on_x_method_call(view& v, element* el, tool::chars name, const tool::value* argv, size_t argc,
                          tool::value& retval) override;
    bool get_auto_width(view& v, element* el, int& out) override {
        out = 100;
        return true;
    }
    bool focusable(const element* el) const override;
    bool set_value(view& v, element* el, const tool::value& val) override;
    bool get_value(view& v, element* el, tool::value& out) override;
    bool wants_keyboard(element* el, tool::string* out) override;

    bool on(view& v, element* el, event_mouse& e) override;
    bool on(view& v, element* el, event_key& e) override;
    bool on(view& v, element* el, event_focus& e) override;
    bool on(view& v, element* el, event_command& e) override;

    const tool::ustring& mask_template(view& v, element* el);
    bool parse_groups(view& v, element* el, const tool::value& def);
    bool apply_text(view& v, element* el, tool::wchars text);
    void clear(view& v, element* el) { apply_text(v, el, tool::wchars()); }
    void set_current_group(view& v, element* el, int index);
    bool check_valid() const;
    // Literals and groups as shown; undefined without a template.
    tool::value get_text(view& v, element* el);
    bool copy(view& v, element* el);
    bool cut(view& v, element* el);
    bool paste(view& v, element* el);
    bool delete_back(view& v, element* el);
    bool step(view& v, element* el, unsigned key, bool command, bool shift);
    bool notify_changed(view& v, element* el, int reason);
    bool notify_changing(view& v, element* el, int reason, tool::ustring& text);
    // The "mask" method with one argument.
    bool set_mask(view& v, element* el, const tool::value& mask);
    // Sets every group from a list of as many items; undefined clears.
    bool set_group_values(view& v, element* el, const tool::value& val);

    element* element_ = nullptr;
    std::vector<group_def> groups;
    tool::ustring templ;
    tool::value mask_def;
    char16_t fill_char = u' ';
    bool structured = false;
    int current = -1;

private:
    void build_from_template(view& v, element* el);
    void remeasure(view& v, element* el);
    bool on_key_down(view& v, element* el, event_key& e);
};

OSTREL_CTL_FACTORY(masked_edit_ctl, masked_edit_ctl_factory, "masked-edit");

// A list value's length and items: arrays and array-like script objects.
bool list_length(const tool::value& v, int& n);
tool::value list_item(const tool::value& v, int i);

} // namespace html::behavior
