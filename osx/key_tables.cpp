// Native key codes to engine key codes. A native key code is the X11 hardware
// key code (the evdev code + 8), so an engine code names a physical key
// whatever the keyboard layout: printable keys carry their unshifted US
// character (letters upper case), the others codes of 256 and up, and the
// extra key of ISO keyboards 161.
#include "osx/key_tables.h"
#include "html/dom/element.h"
#include "html/view/event.h"
#include "platform/desktop/backend.h"

namespace osx {

namespace {

struct key_entry {
    uint16_t native;
    int16_t engine;
};

constexpr key_entry table[] = {
    {9, 256},   // Escape
    {10, 49},   {11, 50},  {12, 51},  {13, 52},  {14, 53}, {15, 54}, {16, 55}, {17, 56}, {18, 57}, {19, 48},
    {20, 45},   // Minus
    {21, 61},   // Equal
    {22, 259},  // Backspace
    {23, 258},  // Tab
    {24, 81},   {25, 87},  {26, 69},  {27, 82},  {28, 84}, {29, 89}, {30, 85}, {31, 73}, {32, 79}, {33, 80},
    {34, 91},   // BracketLeft
    {35, 93},   // BracketRight
    {36, 257},  // Enter
    {37, 341},  // ControlLeft
    {38, 65},   {39, 83},  {40, 68},  {41, 70},  {42, 71}, {43, 72}, {44, 74}, {45, 75}, {46, 76},
    {47, 59},   // Semicolon
    {48, 39},   // Quote
    {49, 96},   // Backquote
    {50, 340},  // ShiftLeft
    {51, 92},   // Backslash
    {52, 90},   {53, 88},  {54, 67},  {55, 86},  {56, 66}, {57, 78}, {58, 77},
    {59, 44},   // Comma
    {60, 46},   // Period
    {61, 47},   // Slash
    {62, 344},  // ShiftRight
    {63, 332},  // NumpadMultiply
    {64, 342},  // AltLeft
    {65, 32},   // Space
    {66, 280},  // CapsLock
    {67, 290},  {68, 291}, {69, 292}, {70, 293}, {71, 294}, {72, 295}, {73, 296}, {74, 297}, {75, 298}, {76, 299},
    {77, 282},  // NumLock
    {79, 327},  {80, 328}, {81, 329}, // Numpad7 to Numpad9
    {82, 333},  // NumpadSubtract
    {83, 324},  {84, 325}, {85, 326}, // Numpad4 to Numpad6
    {86, 334},  // NumpadAdd
    {87, 321},  {88, 322}, {89, 323}, // Numpad1 to Numpad3
    {90, 320},  // Numpad0
    {91, 330},  // NumpadDecimal
    {94, 161},  // the extra key of ISO keyboards
    {95, 300},  {96, 301}, // F11, F12
    {104, 335}, // NumpadEnter
    {105, 345}, // ControlRight
    {106, 331}, // NumpadDivide
    {108, 346}, // AltRight
    {110, 268}, // Home
    {111, 265}, // ArrowUp
    {112, 266}, // PageUp
    {113, 263}, // ArrowLeft
    {114, 262}, // ArrowRight
    {115, 269}, // End
    {116, 264}, // ArrowDown
    {117, 267}, // PageDown
    {118, 260}, // Insert
    {119, 261}, // Delete
    {125, 336}, // the keypad's equals key
    {133, 343}, // MetaLeft
    {134, 347}, // MetaRight
    {135, 348}, // the menu key
    {191, 302}, {192, 303}, {193, 304}, {194, 305}, {195, 306}, {196, 307}, {197, 308}, {198, 309}, // F13 to F20
};

bool key_down(unsigned native_key) { return desktop::is_key_down(native_key & 0xFFFF); }

} // namespace

void install_key_tables() {
    for (int16_t& c : html::event_key::keycodes) c = -1;
    for (const key_entry& k : table) html::event_key::keycodes[k.native] = k.engine;
    html::event::key_state = &key_down;
}

} // namespace osx
