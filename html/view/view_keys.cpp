// Keyboard input of the view: the receiver of keys, the defaults for keys
// nobody handled (default and cancel buttons, Tab, access keys), key names
// and input-method text.
#include "html/behaviors/method_params.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/dom/selector_context.h"
#include "html/dom/trust.h"
#include "html/view/event.h"
#include "html/view/event_dispatch.h"
#include "html/view/key_names.h"
#include "html/view/scroll_ctx.h"
#include "html/view/view.h"

namespace html {

namespace {

struct key_name {
    uint32_t code;
    const char* name;
};

// The standard `code` names of keyboard events by engine key code; the first
// row of a code names it.
constexpr key_name key_names[] = {
    {49, "Digit1"}, {50, "Digit2"}, {51, "Digit3"}, {52, "Digit4"}, {53, "Digit5"}, {54, "Digit6"},
    {55, "Digit7"}, {56, "Digit8"}, {57, "Digit9"}, {48, "Digit0"}, {65, "KeyA"}, {83, "KeyS"},
    {68, "KeyD"}, {70, "KeyF"}, {72, "KeyH"}, {71, "KeyG"}, {90, "KeyZ"}, {88, "KeyX"},
    {67, "KeyC"}, {86, "KeyV"}, {66, "KeyB"}, {81, "KeyQ"}, {87, "KeyW"}, {69, "KeyE"},
    {82, "KeyR"}, {89, "KeyY"}, {84, "KeyT"}, {79, "KeyO"}, {85, "KeyU"}, {73, "KeyI"},
    {80, "KeyP"}, {76, "KeyL"}, {74, "KeyJ"}, {75, "KeyK"}, {78, "KeyN"}, {77, "KeyM"},
    {259, "Backspace"}, {257, "Enter"}, {258, "Tab"}, {256, "Escape"}, {280, "CapsLock"}, {282, "NumLock"},
    {281, "ScrollLock"}, {341, "ControlLeft"}, {345, "ControlRight"}, {340, "ShiftLeft"}, {344, "ShiftRight"},
    {342, "AltLeft"}, {346, "AltRight"}, {343, "MetaLeft"}, {347, "MetaRight"}, {32, "Space"},
    {267, "PageDown"}, {266, "PageUp"}, {269, "End"}, {268, "Home"}, {263, "ArrowLeft"}, {265, "ArrowUp"},
    {262, "ArrowRight"}, {264, "ArrowDown"}, {260, "Insert"}, {261, "Delete"}, {45, "Minus"}, {61, "Equal"},
    {93, "BracketRight"}, {91, "BracketLeft"}, {59, "Semicolon"}, {92, "Backslash"}, {44, "Comma"},
    {47, "Slash"}, {39, "Quote"}, {96, "Backquote"}, {46, "Period"}, {320, "Numpad0"}, {321, "Numpad1"},
    {322, "Numpad2"}, {323, "Numpad3"}, {324, "Numpad4"}, {325, "Numpad5"}, {326, "Numpad6"},
    {327, "Numpad7"}, {328, "Numpad8"}, {329, "Numpad9"}, {332, "NumpadMultiply"}, {334, "NumpadAdd"},
    {333, "NumpadSubtract"}, {330, "NumpadDecimal"}, {331, "NumpadDivide"}, {335, "NumpadEnter"},
    {283, "PrintScreen"}, {284, "Pause"}, {349, "ContextMenu"}, {290, "F1"}, {291, "F2"}, {292, "F3"},
    {293, "F4"}, {294, "F5"}, {295, "F6"}, {296, "F7"}, {297, "F8"}, {298, "F9"}, {299, "F10"},
    {300, "F11"}, {301, "F12"}, {302, "F13"}, {303, "F14"}, {304, "F15"}, {305, "F16"}, {306, "F17"},
    {307, "F18"}, {308, "F19"}, {309, "F20"}, {310, "F21"}, {311, "F22"}, {312, "F23"}, {313, "F24"},
    {314, "F25"},
};
static_assert(sizeof(key_names) / sizeof(key_names[0]) == 117);

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

constexpr int EVENT_ACCESS_KEY = 0x92;

// Clicks the first visible match of the selector; found tells whether one exists.
bool click_first(view& v, const char16_t* selector, bool& found) {
    tool::handle<element> b(find_first(&v, v.doc(), selector, true, false));
    found = b;
    if (!b) return false;
    method_params p(method_params::CLICK_METHOD);
    return b->call_behavior_method(v, p);
}

} // namespace

tool::ustring get_key_name(uint32_t key, uint32_t alts) {
    if (alts == ALT_SHIFT || key == KEY_MENU) return tool::ustring();
    // Super combinations belong to the desktop unless Control comes too.
    if ((alts & ALT_COMMAND) && !(alts & ALT_CONTROL)) return tool::ustring();
    for (const key_name& k : key_names) {
        if (k.code != key) continue;
        tool::ustring name;
        if (alts & ALT_CONTROL) name += u'^';
        else if (!(alts & ALT_OPTION)) name += u'!';
        if (alts & ALT_SHIFT) name += u'_';
        name += tool::ustring(tool::chars(k.name));
        return name;
    }
    return tool::ustring();
}

uint32_t get_key_code_by_name(tool::chars name) {
    for (const key_name& k : key_names) {
        tool::chars n(k.name);
        if (n.length != name.length) continue;
        size_t i = 0;
        while (i < n.length && lower(n[i]) == lower(name[i])) ++i;
        if (i == n.length) return k.code;
    }
    return 0;
}

tool::ustring format_accesskey(tool::wchars text) {
    const char16_t* symbol = u"Alt+";
    tool::wchars rest = text;
    if (text.length && (text[0] == u'!' || text[0] == u'^' || text[0] == u'_')) {
        symbol = text[0] == u'!' ? u"" : text[0] == u'^' ? u"Ctrl+" : u"Shift+";
        rest = tool::wchars(text.start + 1, text.length - 1);
    }
    if (rest.length > 2 && rest.starts_with(tool::wchars(u"Key"))) rest = tool::wchars(rest.start + 3, rest.length - 3);
    else if (rest.length >= 5 && rest.starts_with(tool::wchars(u"Digit")))
        rest = tool::wchars(rest.start + 5, rest.length - 5);
    tool::ustring label(symbol);
    label += rest;
    return label;
}

bool view::on_key(int cmd, int key, unsigned alts, int platform_code) {
    last_alts_keys_state = alts;
    if (cmd == KEY_DOWN && (key != KEY_TAB || alts & (ALT_SHIFT | ALT_CONTROL | ALT_OPTION))) focus_handed_to.reset();
    const bool with_alt = alts & ALT_OPTION;
    if (cmd == KEY_DOWN && with_alt) alt_keydown_handled = false;
    if (!doc() || !is_enabled() || (cmd == KEY_CHAR && key < 32)) return false;
    tool::handle<view> hold(this);
    view_update_scope scope(*this, view_update_scope::forced::yes);

    tool::handle<element> receiver(focus_element.ptr());
    bool handled = false;
    if (receiver && receiver->pview() != this) {
        focus_element.reset(); // it moved to another window
    } else {
        if (!receiver) receiver = doc();
        tool::handle<element> target(receiver);
        if (element* current = get_current(receiver))
            if (element* enabled = get_enabled(*this, current)) target = enabled;
        if (cmd == KEY_DOWN) note_gesture(target->doc());
        event_key e(target, cmd, uint32_t(key));
        e.native_code = platform_code;
        e.alts = alts;
        handled = propagate_key_event(*this, e);
    }
    if (!handled) handled = on_key_nothandled(cmd, key, alts);
    // A character an Alt combination makes after its handled key down is
    // handled too, so that the platform inserts no text for it.
    if (cmd == KEY_DOWN && with_alt) alt_keydown_handled = handled;
    else if (cmd == KEY_CHAR && with_alt) handled = handled || alt_keydown_handled;
    return handled;
}

bool view::on_key_nothandled(int cmd, int key, unsigned alts) {
    if (cmd != KEY_DOWN || !doc()) return false;
    tool::handle<view> hold(this);
    // The Menu key asks for the focus element's context menu.
    if (key == KEY_MENU) return on_context_menu(pointi(-1, -1));
    bool found = false;
    if (key == KEY_ESCAPE) {
        bool clicked = click_first(*this, u"[role='cancel-button']", found);
        if (found) return clicked;
    } else if (key == KEY_ENTER || key == KEY_NUMPAD_ENTER) {
        bool clicked = click_first(*this, u"[role='default-button']", found);
        if (found) return clicked;
    } else if (key == KEY_TAB) {
        if (alts & (ALT_CONTROL | ALT_OPTION)) return false;
        tool::handle<element> handed(focus_handed_to.ptr());
        focus_handed_to.reset();
        if (handed && handed.get() == focus_element.ptr() && !(alts & ALT_SHIFT)) return true;
        return set_focus_on(alts & ALT_SHIFT ? 1 : 0);
    }
    tool::ustring name = get_key_name(uint32_t(key), alts);
    if (name.is_empty()) return false;
    tool::ustring selector(u"[accesskey~='");
    selector += name;
    selector += u"']:not(:disabled)";
    tool::handle<element> match(find_first(this, doc(), selector.chars(), false, true));
    if (!match) return false;
    if (match->parent_element()) {
        // The document reads the same code as a request to scroll its target
        // into view and always claims it: the offer stops below the document,
        // or no access key would ever click or focus.
        event_behavior e(match, match, EVENT_ACCESS_KEY, 0);
        event_dispatch ctx(*this);
        if (ctx.send(match.get(), e, false, doc())) return true;
    }
    if (!match->is_visible(*this)) return false;
    method_params p(method_params::CLICK_METHOD);
    if (!match->call_behavior_method(*this, p)) {
        set_focus(match, 4, false);
        if (focus_element.ptr() != match.get()) ensure_visible(match, false, SCROLL_IMMEDIATE);
    }
    return true;
}

bool view::on_ime_chars(bool finished, tool::wchars text, int range_start, int range_end, int caret) {
    if (!doc()) return false;
    tool::handle<view> hold(this);
    view_update_scope scope(*this);
    tool::handle<element> target(focus_element.ptr());
    if (!target || target->pview() != this) target = doc();
    event_key e(target, finished ? KEY_COMPOSITION_END : KEY_COMPOSITION_START, 0);
    e.native_code = -1;
    e.alts = 0;
    e.ime_text = text;
    e.ime_range[0] = range_start;
    e.ime_range[1] = range_end;
    e.ime_caret = caret;
    return propagate_key_event(*this, e);
}

} // namespace html
