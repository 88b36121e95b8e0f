#pragma once
// Key names as documents write them in "accesskey" attributes: the standard
// `code` names of keyboard events ("KeyS", "Digit1", "F5") behind a prefix
// for the modifiers: "^" with Control, "!" without Control and Alt, nothing
// for Alt alone, then "_" with Shift. Several names are separated by spaces.
#include <cstdint>
#include "tool/string.h"

namespace html {

// Engine key codes the view itself acts on.
enum KEY_CODE : uint32_t {
    KEY_ESCAPE = 256,
    KEY_ENTER = 257,
    KEY_TAB = 258,
    KEY_BACKSPACE = 259,
    KEY_INSERT = 260,
    KEY_DELETE = 261,
    KEY_RIGHT = 262,
    KEY_LEFT = 263,
    KEY_DOWN_ARROW = 264,
    KEY_UP_ARROW = 265,
    KEY_PAGE_UP = 266,
    KEY_PAGE_DOWN = 267,
    KEY_HOME = 268,
    KEY_END = 269,
    KEY_NUMPAD_ENTER = 335,
    KEY_MENU = 348,
};

// Modifier bits of key and mouse events.
enum KEY_MODIFIER : uint32_t {
    ALT_CONTROL = 0x1,
    ALT_SHIFT = 0x2,
    ALT_OPTION = 0x4, // Alt
    ALT_COMMAND = 0x10, // Super
};

// The access-key name of the combination; empty for Shift alone, the menu
// key, a Super combination without Control and a key without a name.
tool::ustring get_key_name(uint32_t key, uint32_t alts);
// The engine key code of a name (ASCII case ignored), 0 when unknown.
uint32_t get_key_code_by_name(tool::chars name);
// A label for menus: "^KeyS" gives "Ctrl+S", "_Digit1" "Shift+1", "KeyF"
// "Alt+F", "!F5" "F5". Only the first prefix character is read.
tool::ustring format_accesskey(tool::wchars text);

} // namespace html
