// The element's default key and focus handling: editing shortcuts become
// named editing commands, focus events keep the focus states in step.
#include "html/dom/document_commands.h"
#include "html/dom/element.h"
#include "html/view/event.h"
#include "html/view/key_names.h"
#include "html/view/view.h"

namespace html {

namespace {

// The editing command of a key down, or null. Control stands where other
// desktops use Command; Super keeps the line-wise deletions.
const char16_t* editing_command(uint32_t key, uint32_t alts) {
    const bool control = alts & ALT_CONTROL, shift = alts & ALT_SHIFT, super = alts & ALT_COMMAND;
    const bool only_control = alts == ALT_CONTROL;
    const bool only_alt = alts == ALT_OPTION || alts == (ALT_OPTION | 0x20);
    switch (key) {
    case 'A': return only_control ? u"edit:selectall" : nullptr;
    case 'C': return only_control ? u"edit:copy" : nullptr;
    case 'V': return control && shift ? u"edit:paste-text" : only_control ? u"edit:paste" : nullptr;
    case 'X': return only_control ? u"edit:cut" : nullptr;
    case 'Y': return only_control ? u"edit:redo" : nullptr;
    case 'Z': return control && shift ? u"edit:redo" : only_control ? u"edit:undo" : nullptr;
    case KEY_BACKSPACE:
        if (control || only_alt) return u"edit:delete-word-prev";
        return super ? u"edit:delete-line-start" : u"edit:delete-prev";
    case KEY_INSERT: return shift ? u"edit:paste" : only_control ? u"edit:copy" : nullptr;
    case KEY_DELETE:
        if (shift) return u"edit:cut";
        if (only_control || only_alt) return u"edit:delete-word-next";
        return super ? u"edit:delete-line-end" : u"edit:delete-next";
    default: return nullptr;
    }
}

} // namespace

bool element::on(view& v, event_key& e) {
    tool::handle<element> self(this);
    if (v.on_element_event(this, e)) return true;
    // Only the target's own bubbling key down, untouched so far.
    if (e.cmd != 0 || e.target.get() != this) return false;
    const char16_t* name = editing_command(e.code, e.alts);
    return name && exec_command(v, this, this, tool::wchars(name), tool::value());
}

bool element::on(view& v, event_focus& e) {
    tool::handle<element> self(this);
    switch (e.is_sinking() ? -1 : (e.cmd & ~HANDLED)) {
    case 0:
        if (state & STATE_OWNS_FOCUS) state_off(v, STATE_OWNS_FOCUS);
        break;
    case 1:
        if (!(state & STATE_OWNS_FOCUS)) state_on(v, STATE_OWNS_FOCUS);
        break;
    case 2:
        if (v.focus_element.ptr() == this) state_focus_on(v, e.cause == 2 || e.cause == 3);
        break;
    case 3:
        if (v.focus_element.ptr() == this) state_focus_off(v);
        break;
    default: break;
    }
    return v.on_element_event(this, e);
}

} // namespace html
