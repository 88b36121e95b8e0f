#pragma once
// "edit" and "password": the single-line text inputs. Both are the text
// area with one text node and no lines: Enter is left to the form around
// them, line breaks are dropped from whatever goes in, and focus by Tab or an
// access key selects the whole text. The password keeps its secret apart and
// shows one mask character per character; its text never leaves the control.
#include "html/behaviors/textarea.h"

namespace html::behavior {

class edit_ctl : public textarea_ctl {
public:
    const char* behavior_name() const override;
    int get_type() const override { return 2; }
    eom_passport_t* asset_get_passport() override;
    bool attach(view& v, element* el) override;
    // "size" digit-zero widths (18 without it); "size" 0 gives 150 pixels.
    bool get_auto_width(view& v, element* el, int& out) override;
    // The line height when set, else the font's ascent plus descent.
    bool get_auto_height(view& v, element* el, int& out) override;
    // The text alone while the field has no focus, the selection too while it has.
    bool draw_content(view& v, element* el, gool::graphics* g, gool::geom::point_t<int> origin) override;
    bool is_standalone() const override { return standalone; }
    bool is_multiline() const override { return false; }
    // The first text node's characters (one text node, no trailing line break).
    tool::array<char16_t>* edit_buffer(view& v, element* el) override;
    // Only where "spellcheck" asks for it.
    bool can_spell_check(view& v) override;
    using textarea_ctl::on;
    // A press on the element's icon clears the text as one undoable deletion.
    bool on(view& v, element* el, event_mouse& e) override;

    // Whether Up and Down, which never move a single line's caret, are still
    // consumed; otherwise they bubble to the element's ancestors.
    bool standalone = false;

protected:
    // Attaches under the class's white-space message.
    bool attach_edit(view& v, element* el, const char* message);
};

class password_ctl : public edit_ctl {
public:
    const char* behavior_name() const override;
    int get_type() const override { return 13; }
    bool attach(view& v, element* el) override;
    // The mask character once per UTF-16 unit of the secret.
    bool a11y_get_value(view& v, element* el, tool::ustring& out) override;
    // The secret as a string whose units say so (units 2).
    bool get_value(view& v, element* el, tool::value& out) override;
    tool::array<char16_t>* edit_buffer(view& v, element* el) override;
    // Shows the mask text of the secret, then lays out as the text area does.
    void update(view& v, element* el) override;
    bool allows_copy() const override { return false; }
    bool can_spell_check(view& v) override { return false; }
    tool::wchars chars() const override { return secret.items(); }
    int to_shown(int offset) const override;
    int to_buffer(int shown) const override;

    // The first unit of the "password-char" setting; U+25CF without one.
    char16_t mask_char() const;

private:
    tool::array<char16_t> secret;
};

} // namespace html::behavior
